#pragma once
// The one view: draws the duplicate list and receives the program's commands. Its members live
// in the folders of what they do: searching in scan/, painting and deleting in view/, the
// drive dialog in dialogs/.

#include "CDC.h"
#include "CScrollView.h"
#include "CString.h"
#include "Columns.h"
#include "TwinlistDoc.h"

class CEnteredDirectories;
class CStatusBar;

// The program's commands.
constexpr UINT ID_FILE_SEARCH = 32768;
constexpr UINT ID_FILE_DRIVES = 32769;
constexpr UINT ID_FILE_CANCELSEARCH = 32770;
constexpr UINT ID_FILE_DELETEFILES = 32771;

class CTwinlistView : public CScrollView {
    DECLARE_DYNCREATE(CTwinlistView)

public:
    CTwinlistView();
    ~CTwinlistView() override;

    CTwinlistDoc* GetDocument() const { return static_cast<CTwinlistDoc*>(m_pDocument); }

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    // A close while a search runs cancels the search, as Cancel Search does.
    void OnCloseDuringCommand() override;

    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);

    // A screen reader reads the lines as drawn; its action on a line toggles the highlight as a
    // click on it does.
    int GetAccessibleItemCount() const override;
    CString GetAccessibleItemName(int nItem) const override;
    BOOL IsAccessibleItemSelected(int nItem) const override;
    void OnAccDoDefaultAction(int nItem);
    // Over a name that its column cuts: the whole name.
    CString GetToolTipText(CPoint point) override;

    // Walks the directory of strPattern (x:\dir\*.*) and everything below it; FALSE when the
    // search was cancelled inside it.
    BOOL SearchDirectory(CString strPattern, CTwinlistDoc* pDoc, CStatusBar* pStatusBar);

    void OnDrives();
    void OnUpdateDrives(CCmdUI* pCmdUI);
    void OnSearch();
    void OnCancelSearch();
    void OnUpdateSearch(CCmdUI* pCmdUI);
    void OnUpdateCancelSearch(CCmdUI* pCmdUI);
    void OnDeleteFiles();
    void OnUpdateDeleteFiles(CCmdUI* pCmdUI);
    // Puts back the files that interrupted deletions left under a private name, and tells what
    // it put back and what it could not.
    static void RestoreInterruptedDeletions();

    TEXTMETRIC m_tm; // the font's metrics, measured by each paint of a non-empty list
    CColumns::CLayout m_layout{}; // where the last paint put the columns

    DECLARE_MESSAGE_MAP()

private:
    // Inverts the highlight of line nIndex, when there is such a line, and repaints the view.
    void ToggleHighlight(int nIndex);

    // Whether a line may be toggled now: not while Delete Files waits for a drive.
    bool LinesMayChange() const { return !GetDocument()->m_bDeleting; }
    void OnUpdateFileNewOrOpen(CCmdUI* pCmdUI);

    CColumns m_columns{this};
    bool m_bStopDeleting = false; // the window was closed while Delete Files waited
    bool m_bInDrives = false;     // Select Drives is open, or reading its labels
    // The directories the walk on the stack has entered; null while no walk runs. No other
    // search starts until the walk has unwound, even once it is cancelled, or a file would be
    // listed once by each.
    CEnteredDirectories* m_pEntered = nullptr;
};
