// The help commands: the help file is named after the executable, with ".HLP".

#include "CWinApp.h"

#include "AfxIds.h"
#include "CFrameWnd.h"
#include "MessageBox.h"
#include "StringTable.h"

#include <QApplication>
#include <QKeyEvent>

#include <filesystem>

namespace {

// Context-help mode: takes the next click or Esc for itself. There is no topic per object, so
// a click anywhere asks for the help file, as F1 does.
class CHelpMode : public QObject {
public:
    void Enter()
    {
        // Override cursors stack in Qt, so entering twice would push a second one that the single
        // restore in Leave() would not remove.
        if (m_bOn)
            return;
        m_bOn = true;
        SetPrompt(AFX_IDS_HELPMODEMESSAGE);
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        // A filter on the application object sees the events of all its widgets, so a click counts
        // wherever it lands.
        qApp->installEventFilter(this);
    }
    ~CHelpMode() override { Leave(); }

protected:
    bool eventFilter(QObject* pWatched, QEvent* e) override
    {
        const bool bClick = e->type() == QEvent::MouseButtonPress;
        const bool bEsc = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
        if (!bClick && !bEsc)
            return QObject::eventFilter(pWatched, e);
        // The mode ends before the help command is posted, so the filter and cursor are gone when
        // the message box opens.
        Leave();
        if (bClick)
            if (CWnd* pMainWnd = AfxGetMainWnd())
                pMainWnd->PostMessage(WM_COMMAND, ID_HELP);
        // Swallows the click or Esc, so the widget below does not act on it too.
        return true;
    }

private:
    static void SetPrompt(UINT nID)
    {
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
            pFrame->SetMessageText(AfxLoadString(nID));
    }
    void Leave()
    {
        // Runs from both the filter and the destructor; the flag keeps the cursor restore paired
        // with one Enter().
        if (!m_bOn)
            return;
        m_bOn = false;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        SetPrompt(AFX_IDS_IDLEMESSAGE);
    }
    bool m_bOn = false;
};

} // namespace

void CWinApp::OnHelp()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path help = exe.parent_path() / (exe.filename().string() + ".HLP");
    // The error is tested first, since a failed read leaves the path empty. An executable
    // /opt/app/PROG looks for /opt/app/PROG.HLP.
    if (ec || !std::filesystem::exists(help)) {
        AfxMessageBox(CString("Cannot find the help file ") + help.string().c_str() + ".", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AfxMessageBox(CString("The help file ") + help.string().c_str() + " is in a format this system cannot show.",
                  MB_OK | MB_ICONINFORMATION);
}

void CWinApp::OnHelpIndex() { OnHelp(); }
void CWinApp::OnHelpUsing() { OnHelp(); }
void CWinApp::OnContextHelp()
{
    if (!m_pHelpMode)
        m_pHelpMode = std::make_unique<CHelpMode>();
    // This method is what fills m_pHelpMode, always with a CHelpMode, so the cast holds.
    static_cast<CHelpMode*>(m_pHelpMode.get())->Enter();
}
