/*
 * Runs the program from display check to exit: AfxWinMain starts Qt, lets the application object
 * initialise itself, and Run dispatches messages until the quit message arrives. Each message goes
 * through DispatchOne, whether from the main loop or from PumpWaitingMessages, which serves code
 * that is still busy. A request to end that comes during such nested work is kept in
 * m_nDeferredEnding until the outermost dispatch is done. The class also keeps the recent files
 * and settings, the wait cursor count and the dialog colours.
 */
#include "CWinApp.h"

#include "AfxIds.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CView.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "ProfileFile.h"
#include "StringTable.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QWidget>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace {

CWinApp*& TheApp()
{
    // A local static is set up at first use, so an application object that is itself a global can
    // register here whatever the order of initialisation.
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

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName) { TheApp() = this; }

CWinApp::~CWinApp()
{
    // The templates go while AfxGetApp still finds this object, for whatever their destruction
    // calls.
    m_templates.clear();
    if (TheApp() == this)
        TheApp() = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

void CWinApp::OnFileOpen()
{
    CString path;
    if (!AfxGetOpenFileName(path))
        return;
    CSingleDocTemplate* pTemplate = GetDocTemplate();
    if (pTemplate && pTemplate->OpenDocumentFile(path.GetString()))
        AddToRecentFileList(path.GetString());
}

void CWinApp::AddToRecentFileList(const char* lpszPathName)
{
    // Copied before the list changes, so the caller may pass text that belongs to one of its
    // entries. With room for four, opening c in a, b, c, d gives c, a, b, d; opening e then drops
    // d.
    const CString path(lpszPathName);
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = nMaxMRU;
    m_bProfileLoaded = true;
    const CProfileFile profile(AfxProfilePath());
    m_recentFiles.clear();
    for (UINT i = 1; i <= nMaxMRU; ++i) {
        const auto value = profile.Get("Recent File List", "File" + std::to_string(i));
        // The list ends at the first gap: without File3, a stored File4 is not read.
        if (!value || value->empty())
            break;
        m_recentFiles.emplace_back(*value);
    }
    const auto pages = profile.Get("Settings", "PreviewPages");
    m_nNumPreviewPages = pages ? std::atoi(pages->c_str()) : 0;
}

void CWinApp::SaveStdProfileSettings()
{
    // Nothing is written unless there is something to keep: no recent file, no key.
    if (!m_bProfileLoaded || (m_recentFiles.empty() && m_nNumPreviewPages == 0))
        return;
    CProfileFile profile(AfxProfilePath());
    for (std::size_t i = 0; i < m_recentFiles.size(); ++i)
        profile.Set("Recent File List", "File" + std::to_string(i + 1), std::string(m_recentFiles[i].View()));
    if (m_nNumPreviewPages != 0)
        profile.Set("Settings", "PreviewPages", std::to_string(m_nNumPreviewPages));
    profile.Save();
}

void CWinApp::OnHelp()
{
    std::error_code ec;
    // On failure exe is empty and ec is set, which the test below checks first. A program at
    // /usr/bin/app looks for /usr/bin/app.HLP.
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
    // Climbs from the target window through its parents. Where the frame is not among them, the
    // result is FALSE and DispatchOne delivers the message as usual.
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
    // A pending quit is never weakened to a close, while a pending close can still become a quit.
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
    // Only the outermost dispatch acts on a deferred ending. A command at depth 1 pumps messages,
    // a close arrives at depth 2 and is deferred; the inner call then sees depth 1 and leaves it,
    // and the outer one sees 0 and posts it.
    if (m_nDeferredEnding && AfxGetDispatchDepth() == 0) {
        const UINT message = m_nDeferredEnding;
        // Cleared before posting, so one request is posted once.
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
            // The quit message was meant for the main loop, so it is put back with its exit code.
            // Leaving the loop is essential, or it would fetch the same message again and again.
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
    // The application object can outlive its windows, so the pointer must not be left behind.
    m_pMainWnd = nullptr;
    return 0;
}

void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode > 0) {
        // Calls nest: of two requests and two releases, only the first request sets the cursor and
        // only the last release restores it. A release too many is ignored.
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
    // Qt child widgets do not paint their own background by default, so the Window colour would
    // not show without this.
    pWidget->setAutoFillBackground(true);
}

CGuiSession::CGuiSession(const char* lpszArgv0)
{
    m_argv[0] = const_cast<char*>(lpszArgv0 ? lpszArgv0 : "twinlist");
    m_argv[1] = nullptr;
    // QApplication keeps references to the argument count and array for its whole life, so both
    // are members rather than locals.
    m_pApp = std::make_unique<QApplication>(m_argc, m_argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

CGuiSession::~CGuiSession() = default;

BOOL AfxCheckDisplay()
{
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as not set.
        return v && *v;
    };
    // Only an X11 display is tried out below; with either of these set, the choice is left to Qt.
    if (set("QT_QPA_PLATFORM") || set("WAYLAND_DISPLAY"))
        return TRUE;
    if (!set("DISPLAY")) {
        std::fprintf(stderr, "twinlist: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return FALSE;
    }
    // Qt would abort on a display it cannot open; say so plainly instead.
    if (Display* pDisplay = XOpenDisplay(nullptr)) {
        XCloseDisplay(pDisplay);
        return TRUE;
    }
    std::fprintf(stderr, "twinlist: cannot open the display %s\n", std::getenv("DISPLAY"));
    return FALSE;
}

int AfxWinMain(int argc, char** argv)
{
    if (!AfxCheckDisplay())
        return 1;
    // The session is a local of this function, so Qt lives until Run or ExitInstance has returned
    // and the windows are gone.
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
