#pragma once
// The application: start-up, the main message loop with idle processing, and the commands the
// framework handles itself.

#include "AfxIds.h"
#include "CCmdTarget.h"
#include "CString.h"
#include "MemoryReserve.h"
#include "Message.h"
#include "PlatformKey.h"
#include "Types.h"

#include <memory>
#include <vector>

class CSingleDocTemplate;
class CWnd;
class QObject;
class QWidget;

class CWinApp : public CCmdTarget {
public:
    // Without a name, the name is string AFX_IDS_APP_TITLE, read at start.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    // The main loop: until WM_QUIT, each message goes through PreTranslateMessage (shortcuts),
    // then TranslateMessage and DispatchMessage; an empty queue gives idle processing.
    virtual int Run();
    // One message of the main loop, waiting for it; FALSE on WM_QUIT.
    BOOL PumpMessage();
    // Dispatches, as the main loop would, every message waiting now, without waiting (tests).
    void PumpWaitingMessages();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Idle processing: the frame's bars take their enabling. Count 0 refreshes at once.
    virtual BOOL OnIdle(long lCount);
    virtual int ExitInstance();

    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate);
    CSingleDocTemplate* GetDocTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    // Shows the topic of a help context (HELP_CONTEXT) or the contents (HELP_CONTENTS) of the
    // help file in the help window; "Cannot find the help file ..." when it cannot be read.
    void WinHelp(DWORD dwData, UINT nCmd = HELP_CONTEXT);
    // F1: the topic of the window that has the focus (its dialog, bar or frame).
    void OnHelp();
    void OnHelpIndex();
    void OnHelpUsing();
    // Context help: the question-mark pointer and the help-mode prompt until the next click,
    // which asks for help, or Esc, which leaves quietly.
    void OnContextHelp();

    // The profile settings: up to nMaxMRU recent files and "PreviewPages", read from the
    // profile file; written back on the way out.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    void AddToRecentFileList(const char* lpszPathName);
    const std::vector<CString>& GetRecentFiles() const { return m_recentFiles; }

    // A close (WM_CLOSE) or quit (WM_QUIT) that arrived while a handler runs: the view cancels
    // what it runs, and the main loop repeats the request once the handler has returned.
    void DeferEnding(UINT message);

    // Counted: the wait cursor shows while the count is above 0.
    void DoWaitCursor(int nCode);

    void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0));
    // Gives a dialog or message box the colours set above, where the desktop's palette is light;
    // on a dark one they keep the desktop's.
    void ApplyDialogColors(CPlatformKey, QWidget* pWidget) const;

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;
    // The help file, named after the program: NAME.html in share/NAME/ beside the bin directory
    // the program is installed in, else beside the program.
    CString m_pszHelpFilePath;

protected:
    DECLARE_MESSAGE_MAP()
    void DispatchOne(MSG& msg);
    // A handler ran out of memory: the "Out of memory." box, with the reserve given back first.
    void OnOutOfMemory();

private:
    // Released before the "Out of memory." box, taken again afterwards.
    CMemoryReserve m_reserve{8 << 20};

    std::vector<std::unique_ptr<CSingleDocTemplate>> m_templates;
    UINT m_nDeferredEnding = 0;
    int m_nWaitCursorCount = 0;
    COLORREF m_clrDlgBk = RGB(192, 192, 192);
    COLORREF m_clrDlgText = RGB(0, 0, 0);
    bool m_bDialogColors = false;
    std::vector<CString> m_recentFiles;
    std::unique_ptr<QObject> m_pHelpMode; // watches input while context help is on
    UINT m_nMaxMRU = 0;
    int m_nNumPreviewPages = 0;
    bool m_bProfileLoaded = false;
};

// The one application object.
CWinApp* AfxGetApp();
// The application's main window, or null: the owner of message boxes and dialogs.
CWnd* AfxGetMainWnd();
