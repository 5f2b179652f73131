#pragma once
// The program's entry and the Qt session under the framework.

#include "Types.h"

#include <memory>

class QApplication;
class QObject;

// The Qt application under the framework; one per process. Gives Qt only the program's name,
// so words on the command line change nothing. A lock key pressed or released anywhere wakes the
// message loop, so the lock panes show the key's new state at once.
class CGuiSession {
public:
    explicit CGuiSession(const char* lpszArgv0);
    CGuiSession(const CGuiSession&) = delete;
    CGuiSession& operator=(const CGuiSession&) = delete;
    ~CGuiSession();

private:
    int m_argc = 1;
    char* m_argv[2];
    std::unique_ptr<QApplication> m_pApp;
    std::unique_ptr<QObject> m_pLockKeyWatch;
};

// Tells, in one line on standard error, when no window can be opened; FALSE then.
BOOL AfxCheckDisplay();

class CWinApp;

// Runs an application object: InitInstance, then the main loop. Status 1, once the failure has
// been told, when no main window could be made: there is nothing to wait for.
int AfxRunInstance(CWinApp* pApp);

// The program's entry: the Qt session, then AfxRunInstance for the application object.
int AfxWinMain(int argc, char** argv);
