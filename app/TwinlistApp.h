#pragma once
// The application object.

#include "CWinApp.h"

class CTwinlistApp : public CWinApp {
public:
    CTwinlistApp();
    ~CTwinlistApp() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
