#include "CWinApp.h"

#include "AfxIds.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CView.h"
#include "HelpWindow.h"
#include "MessageBox.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <new>

namespace {

CWinApp*& TheApp()
{
    static CWinApp* pApp = nullptr;
    return pApp;
}

} // namespace

CWinApp* AfxGetApp() { return TheApp(); }

CWnd* AfxGetMainWnd()
{
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->m_pMainWnd : nullptr;
}

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName), m_pszHelpFilePath(AfxDefaultHelpFilePath())
{
    TheApp() = this;
}

CWinApp::~CWinApp()
{
    m_templates.clear();
    if (TheApp() == this)
        TheApp() = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate) { m_templates.push_back(std::move(pTemplate)); }

void CWinApp::OnFileNew()
{
    if (CSingleDocTemplate* pTemplate = GetDocTemplate())
        pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    // Shortcuts belong to the main window: keys for it or for a window inside it.
    auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    for (CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd); pFrame && pWnd; pWnd = pWnd->GetParent())
        if (pWnd == pFrame)
            return pFrame->TranslateAccelerator(pMsg);
    return FALSE;
}

BOOL CWinApp::OnIdle(long)
{
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        pFrame->OnIdleUpdateCmdUI();
    return FALSE;
}

void CWinApp::DeferEnding(UINT message)
{
    if (m_nDeferredEnding != WM_QUIT)
        m_nDeferredEnding = message;
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        if (CView* pView = pFrame->GetActiveView())
            pView->OnCloseDuringCommand();
}

void CWinApp::DispatchOne(MSG& msg)
{
    try {
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    } catch (const std::bad_alloc&) {
        OnOutOfMemory();
    }
    if (m_nDeferredEnding && AfxGetDispatchDepth() == 0) {
        const UINT message = m_nDeferredEnding;
        m_nDeferredEnding = 0;
        if (message == WM_QUIT)
            PostQuitMessage(0);
        else if (m_pMainWnd)
            m_pMainWnd->PostMessage(WM_CLOSE);
    }
}

void CWinApp::OnOutOfMemory()
{
    // No handler catches running out of memory; the loop reports it and goes on. The reserve
    // gives the message box, the repaint and what comes next room to work; what the command
    // unwound from (a search ends as a cancelled one) left only flags and texts behind, so its
    // wait cursor ends here and the whole window is drawn again.
    m_reserve.Release();
    AfxMessageBox("Out of memory.", MB_OK | MB_ICONEXCLAMATION);
    if (AfxGetDispatchDepth() == 0)
        while (m_nWaitCursorCount > 0)
            DoWaitCursor(-1);
    if (m_pMainWnd)
        m_pMainWnd->InvalidateTree();
    m_reserve.Take();
}

BOOL CWinApp::PumpMessage()
{
    MSG msg;
    if (!GetMessage(&msg))
        return FALSE;
    DispatchOne(msg);
    return TRUE;
}

void CWinApp::PumpWaitingMessages()
{
    AfxProcessNativeEvents();
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchOne(msg);
    }
}

int CWinApp::Run()
{
    while (PumpMessage()) {
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    // Windows go while Qt is still there.
    m_templates.clear();
    m_pMainWnd = nullptr;
    return 0;
}

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText)
{
    m_clrDlgBk = clrCtlBk;
    m_clrDlgText = clrCtlText;
    m_bDialogColors = true;
}

void CWinApp::ApplyDialogColors(CPlatformKey, QWidget* pWidget) const
{
    // On a dark desktop the light grey asked for would be a light island among dark windows:
    // dialogs keep the desktop's palette there.
    const QPalette desktop = QApplication::palette();
    if (!m_bDialogColors || desktop.color(QPalette::Window).lightness() < desktop.color(QPalette::WindowText).lightness())
        return;
    QPalette pal = pWidget->palette();
    const QColor bk(GetRValue(m_clrDlgBk), GetGValue(m_clrDlgBk), GetBValue(m_clrDlgBk));
    const QColor text(GetRValue(m_clrDlgText), GetGValue(m_clrDlgText), GetBValue(m_clrDlgText));
    pal.setColor(QPalette::Window, bk);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::ButtonText, text);
    // Whatever the desktop's theme, the controls on that grey keep a ground their text reads
    // on: buttons the dialog's grey, list boxes white under dark text (black under light).
    pal.setColor(QPalette::Button, bk);
    pal.setColor(QPalette::Base, text.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    pWidget->setPalette(pal);
    pWidget->setAutoFillBackground(true);
}

