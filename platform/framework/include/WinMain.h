#pragma once
// The program's entry and the Qt session under the framework.

#include "Types.h"

#include <memory>

class QApplication;

// The Qt application under the framework; one per process. Gives Qt only the program's name,
// so words on the command line change nothing.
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
};

// Tells, in one line on standard error, when no window can be opened; FALSE then.
BOOL AfxCheckDisplay();

// The program's entry: runs the application object's InitInstance and Run.
int AfxWinMain(int argc, char** argv);
