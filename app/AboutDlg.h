#pragma once
// The About box; its controls are kAboutItems in ResourceTables.cpp.

#include "CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
