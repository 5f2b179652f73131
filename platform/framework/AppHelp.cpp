// The help commands: the help file's topics shown in the help window.

#include "CWinApp.h"

#include "AfxIds.h"
#include "CFrameWnd.h"
#include "HelpWindow.h"
#include "MessageBox.h"
#include "PlatformAccess.h"
#include "StringTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>


namespace {

// Context-help mode: takes the next click or Esc for itself; the click shows the topic of what
// it fell on: a button, a bar, a menu command (menus still open to be chosen from), the window.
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
        // Input reaches the window of a widget first, then the widget: only the widget tells
        // what the click is about.
        if (!pWatched->isWidgetType())
            return QObject::eventFilter(pWatched, e);
        const bool bClick = e->type() == QEvent::MouseButtonPress;
        const bool bEsc = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
        if (!bClick && !bEsc)
            return QObject::eventFilter(pWatched, e);
        if (bClick && qobject_cast<QMenuBar*>(pWatched))
            return false; // the menu opens, and the command chosen from it is the one asked about
        DWORD dwContext = AfxHelpContextOf(pWatched);
        if (auto* pMenu = qobject_cast<QMenu*>(pWatched); pMenu && bClick) {
            const QAction* pAction = pMenu->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            if (!pAction || pAction->isSeparator())
                return true;
            dwContext = AfxHelpContextOf(pAction);
            while (QWidget* pPopup = QApplication::activePopupWidget())
                pPopup->close();
        }
        Leave();
        if (bClick)
            if (CWinApp* pApp = AfxGetApp())
                pApp->WinHelp(dwContext);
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

void CWinApp::WinHelp(DWORD dwData, UINT nCmd)
{
    const QString file = QString::fromUtf8(m_pszHelpFilePath.GetString(), m_pszHelpFilePath.GetLength());
    switch (AfxShowHelp(file, nCmd == HELP_CONTEXT ? dwData : 0)) {
    case CHelpShown::Shown:
        break;
    case CHelpShown::Missing:
        AfxMessageBox(CString("Cannot find the help file ") + m_pszHelpFilePath + ".", MB_OK | MB_ICONEXCLAMATION);
        break;
    case CHelpShown::TooLarge:
        AfxMessageBox(CString("The help file ") + m_pszHelpFilePath + " is too large to show.",
                      MB_OK | MB_ICONEXCLAMATION);
        break;
    }
}

void CWinApp::OnHelp()
{
    const QWidget* pFocus = QApplication::focusWidget();
    if (!pFocus && m_pMainWnd)
        pFocus = m_pMainWnd->GetWidget(AfxPlatformKey());
    WinHelp(AfxHelpContextOf(pFocus));
}

void CWinApp::OnHelpIndex() { WinHelp(0, HELP_CONTENTS); }
void CWinApp::OnHelpUsing() { WinHelp(0, HELP_CONTENTS); }
void CWinApp::OnContextHelp()
{
    if (!m_pHelpMode)
        m_pHelpMode = std::make_unique<CHelpMode>();
    static_cast<CHelpMode*>(m_pHelpMode.get())->Enter();
}
