/*
 * Declares the object that sets up the program's tables and first window.
 */
#pragma once
// The application object.

#include "CWinApp.h"

class CTwinlistApp : public CWinApp {
public:
    CTwinlistApp();
    ~CTwinlistApp() override;

    BOOL InitInstance() override;
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
