#pragma once
// The About box: icon, name and version, OK.

#include "CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
