#include "CWinApp.h"

#include "AfxIds.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CView.h"
#include "MessageBox.h"
#include "StringTable.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

CWinApp*& TheApp()
{
    static CWinApp* pApp = nullptr;
    return pApp;
}

} // namespace

CWinApp* AfxGetApp() { return TheApp(); }

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName) { TheApp() = this; }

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

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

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
        // No handler catches running out of memory; the loop reports it and goes on.
        AfxMessageBox("Out of memory.", MB_OK | MB_ICONEXCLAMATION);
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
    // Windows go while Qt is still there.
    m_templates.clear();
    m_pMainWnd = nullptr;
    return 0;
}

void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode > 0) {
        if (m_nWaitCursorCount++ == 0 && qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_nWaitCursorCount > 0) {
        if (--m_nWaitCursorCount == 0 && qApp)
            QApplication::restoreOverrideCursor();
    }
}

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText)
{
    m_clrDlgBk = clrCtlBk;
    m_clrDlgText = clrCtlText;
    m_bDialogColors = true;
}

void CWinApp::ApplyDialogColors(QWidget* pWidget) const
{
    if (!m_bDialogColors)
        return;
    QPalette pal = pWidget->palette();
    const QColor bk(GetRValue(m_clrDlgBk), GetGValue(m_clrDlgBk), GetBValue(m_clrDlgBk));
    const QColor text(GetRValue(m_clrDlgText), GetGValue(m_clrDlgText), GetBValue(m_clrDlgText));
    pal.setColor(QPalette::Window, bk);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::ButtonText, text);
    pWidget->setPalette(pal);
    pWidget->setAutoFillBackground(true);
}

CGuiSession::CGuiSession(const char* lpszArgv0)
{
    m_argv[0] = const_cast<char*>(lpszArgv0 ? lpszArgv0 : "twinlist");
    m_argv[1] = nullptr;
    m_pApp = std::make_unique<QApplication>(m_argc, m_argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

CGuiSession::~CGuiSession() = default;

BOOL AfxCheckDisplay()
{
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return TRUE;
    std::fprintf(stderr, "twinlist: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
    return FALSE;
}

int AfxWinMain(int argc, char** argv)
{
    if (!AfxCheckDisplay())
        return 1;
    CGuiSession session(argc > 0 ? argv[0] : nullptr);
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return 1;
    if (pApp->m_pszAppName.IsEmpty())
        pApp->m_pszAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    if (!pApp->InitInstance())
        return pApp->ExitInstance();
    return pApp->Run();
}
