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

// The program's entry: runs the application object's InitInstance and Run.
int AfxWinMain(int argc, char** argv);
