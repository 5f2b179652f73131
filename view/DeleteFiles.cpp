#include "Ansi.h"
#include "CCmdUI.h"
#include "FileSystem.h"
#include "MessageBox.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

namespace {

// Whether another line of the list names the same file as the line at posEntry (two roads to
// one file, such as a file moved during the search): deleting "the copy" would delete the file.
bool IsNamedTwice(const CFileEntryList& list, POSITION posEntry)
{
    const CFileIdentity& id = list.GetAt(posEntry)->m_id;
    if (id.ino == 0)
        return false; // a file system that gives no identity
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION posOther = pos;
        const CFileEntry* pOther = list.GetNext(pos);
        if (posOther != posEntry && pOther->m_id.SameFile(id))
            return true;
    }
    return false;
}

} // namespace

void CTwinlistView::OnUpdateDeleteFiles(CCmdUI* pCmdUI) { pCmdUI->Enable(GetDocument()->m_nMarked > 0); }

void CTwinlistView::OnDeleteFiles()
{
    CTwinlistDoc* pDoc = GetDocument();
    POSITION pos = pDoc->m_duplicates.GetHeadPosition();
    while (pos) {
        // Step on first: removing this entry must not disturb the walk.
        const POSITION posEntry = pos;
        const CFileEntry* pEntry = pDoc->m_duplicates.GetNext(pos);
        if (pEntry->m_bMark == 0)
            continue;

        // The exact path: on Linux a lower-cased copy can name another file. It is shown with its
        // control characters escaped, so that no name reads as another path.
        const CString strPath = pEntry->m_strDir + pEntry->m_strName;
        CString strShown = strPath;
        AnsiEscapeControls(strShown);
        const int nAnswer = AfxMessageBox("Delete File:\n" + strShown, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (nAnswer == IDCANCEL)
            break;
        if (nAnswer != IDYES)
            continue;

        // Only while it is still the file its line describes, and never as its own copy.
        const CFileExpectation expected{pEntry->m_id, pEntry->m_lSize, IsNamedTwice(pDoc->m_duplicates, posEntry)};
        if (AfxGetFileSystem().Delete(strPath, &expected) != 0) {
            AfxMessageBox("This is a read-only file or file not found:\n" + strShown, MB_OK | MB_ICONINFORMATION);
            continue;
        }
        pDoc->m_duplicates.RemoveAt(posEntry);
        --pDoc->m_nMarked;
    }
    Invalidate(TRUE);
}
