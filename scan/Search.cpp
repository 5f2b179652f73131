#include "AfxIds.h"
#include "Ansi.h"
#include "CCmdUI.h"
#include "CStatusBar.h"
#include "CWinApp.h"
#include "EnteredDirectories.h"
#include "FileSystem.h"
#include "Message.h"
#include "ScopedOverride.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

#include <exception>
#include <string_view>

namespace {

constexpr std::size_t kLinesPerPiece = 32768;

// The part of strDrives from nPos up to, not including, the next "\n"; empty at or past the end.
CString DrivePiece(const CString& strDrives, int nPos)
{
    if (nPos >= strDrives.GetLength())
        return {};
    const CString rest = strDrives.Mid(nPos);
    const int nNewline = rest.Find('\n');
    return nNewline < 0 ? rest : rest.Left(nNewline);
}

// Hands at most one queued message to its window.
void PumpOneMessage()
{
    MSG msg;
    if (::PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

void ShowText(CStatusBar* pStatusBar, const CString& text)
{
    if (pStatusBar)
        pStatusBar->SetPaneText(0, text, TRUE);
}

// Running out of memory leaves the search through an exception that only the main loop takes:
// the search still ends as a cancelled one, so that Search is enabled again. Nothing allocates
// while that exception unwinds: the text is made beforehand and only set, and the main loop
// ends the wait cursor and repaints once the exception has arrived there.
class CSearchUnwinding {
public:
    CSearchUnwinding(CTwinlistDoc* pDoc, CStatusBar* pStatusBar)
        : m_pDoc(pDoc), m_pStatusBar(pStatusBar), m_strEarly("Scan terminated early"),
          m_nExceptions(std::uncaught_exceptions())
    {
    }
    ~CSearchUnwinding()
    {
        if (std::uncaught_exceptions() == m_nExceptions)
            return;
        m_pDoc->m_bSearching = FALSE;
        if (m_pStatusBar)
            m_pStatusBar->SetPaneText(0, m_strEarly, FALSE);
    }

private:
    CTwinlistDoc* m_pDoc;
    CStatusBar* m_pStatusBar;
    const CString m_strEarly;
    int m_nExceptions;
};

// The file service for the length of one search: while a directory is being read the window
// keeps answering (one message at a time, as at a directory's start and end; Cancel Search ends
// the wait), and when the search ends, however it ends, no descriptor into a drive stays open.
class CSearchFiles {
public:
    explicit CSearchFiles(CTwinlistDoc* pDoc)
        : m_files(AfxGetFileSystem()), m_pumping(m_files.pump, [pDoc] {
              PumpOneMessage();
              return pDoc->m_bSearching == TRUE;
          })
    {
    }
    CSearchFiles(const CSearchFiles&) = delete;
    CSearchFiles& operator=(const CSearchFiles&) = delete;
    ~CSearchFiles() { m_files.ReleaseDirectories(); }

private:
    CFileSystem& m_files;
    CScopedOverride<CPumpHook> m_pumping;
};

} // namespace

void CTwinlistView::OnSearch()
{
    CTwinlistDoc* pDoc = GetDocument();
    CWinApp* pApp = AfxGetApp();
    auto* pStatusBar = pApp && pApp->m_pMainWnd
                           ? dynamic_cast<CStatusBar*>(pApp->m_pMainWnd->GetDescendantWindow(AFX_IDW_STATUS_BAR))
                           : nullptr;

    // Files that an interrupted deletion hid are put back first, so that this search lists them.
    RestoreInterruptedDeletions();
    pDoc->EmptyLists();
    pDoc->m_nMarked = 0;

    BOOL bResult = TRUE;
    pDoc->m_bSearching = TRUE;
    BeginWaitCursor();
    const CSearchUnwinding unwinding(pDoc, pStatusBar);
    CEnteredDirectories entered;
    const CScopedOverride<CEnteredDirectories*> walking(m_pEntered, &entered);
    const CSearchFiles files(pDoc);
    // Idle processing does not run while the search holds the thread: refresh the bars now.
    if (pApp)
        pApp->OnIdle(0);

    int nPos = 0;
    CString strPiece = DrivePiece(pDoc->m_strDrives, nPos);
    while (!strPiece.IsEmpty() && bResult) {
        nPos += strPiece.GetLength() + 1;
        strPiece += ":\\*.*";
        bResult = SearchDirectory(strPiece, pDoc, pStatusBar);
        strPiece = DrivePiece(pDoc->m_strDrives, nPos); // the drive dialog may run meanwhile
    }

    // The lines found are merged into name order in pieces, the window answering between
    // them (a few milliseconds each; millions of lines take some hundreds).
    do
        PumpOneMessage();
    while (!pDoc->m_duplicates.MergeSome(kLinesPerPiece));

    EndWaitCursor();
    pDoc->m_bSearching = FALSE;

    CString strResult;
    if (bResult)
        strResult.Format("%d found out of %d scanned", pDoc->m_duplicates.GetCount(), pDoc->m_catalogue.GetCount());
    else
        strResult = "Scan terminated early";
    ShowText(pStatusBar, strResult);
    Invalidate(TRUE);
}

BOOL CTwinlistView::SearchDirectory(CString strPattern, CTwinlistDoc* pDoc, CStatusBar* pStatusBar)
{
    // File-system calls, stored directories and child patterns keep the exact bytes the file
    // system gave: on Linux a lower-cased path names another file. Only the shown text is
    // lower-cased.
    CString strShown = strPattern;
    AnsiLower(strShown);
    AnsiEscapeControls(strShown);
    const CString strStatus = "Searching " + strShown + "...";
    const int nStar = strPattern.Find('*');
    const CString strPrefix = nStar < 0 ? strPattern : strPattern.Left(nStar);

    ShowText(pStatusBar, strStatus);
    PumpOneMessage();

    CFindRecord record;
    int nFound = _dos_findfirst(strPattern, _A_SUBDIR, &record);
    if (nFound == 0 && m_pEntered && !m_pEntered->Enter(record.directory))
        nFound = -1; // entered before by another road: walked as an empty directory
    while (nFound == 0) {
        const std::string_view name = record.name.View();
        if (name != "." && name != "..") {
            if (record.attrib & _A_SUBDIR) {
                if (!SearchDirectory(strPrefix + record.name + "\\*.*", pDoc, pStatusBar)) {
                    ShowText(pStatusBar, strStatus);
                    PumpOneMessage();
                    return FALSE;
                }
            } else {
                pDoc->AddFile(record, strPrefix);
            }
            if (!pDoc->m_bSearching) {
                ShowText(pStatusBar, CString("Search cancelled"));
                return FALSE;
            }
        }
        nFound = _dos_findnext(&record);
    }
    if (nFound == FIND_INTERRUPTED) { // cancelled while the directory was being read
        ShowText(pStatusBar, CString("Search cancelled"));
        return FALSE;
    }
    ShowText(pStatusBar, strStatus);
    PumpOneMessage();
    return TRUE;
}
