// The help commands: the help file is named after the executable, with ".HLP".

#include "CWinApp.h"

#include "MessageBox.h"

#include <filesystem>

void CWinApp::OnHelp()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path help = exe.parent_path() / (exe.filename().string() + ".HLP");
    if (ec || !std::filesystem::exists(help)) {
        AfxMessageBox(CString("Cannot find the help file ") + help.string().c_str() + ".", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AfxMessageBox(CString("The help file ") + help.string().c_str() + " is in a format this system cannot show.",
                  MB_OK | MB_ICONINFORMATION);
}

void CWinApp::OnHelpIndex() { OnHelp(); }
void CWinApp::OnHelpUsing() { OnHelp(); }
void CWinApp::OnContextHelp() { OnHelp(); }
