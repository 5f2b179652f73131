#include "CCmdUI.h"
#include "FileSystem.h"
#include "MessageBox.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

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

        // The exact path: on Linux a lower-cased copy can name another file.
        const CString strPath = pEntry->m_strDir + pEntry->m_strName;
        const int nAnswer = AfxMessageBox("Delete File:\n" + strPath, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (nAnswer == IDCANCEL)
            break;
        if (nAnswer != IDYES)
            continue;

        // Only while it is still the file its line describes.
        const CFileExpectation expected{pEntry->m_id, pEntry->m_lSize};
        if (AfxGetFileSystem().Delete(strPath, &expected) != 0) {
            AfxMessageBox("This is a read-only file or file not found:\n" + strPath, MB_OK | MB_ICONINFORMATION);
            continue;
        }
        pDoc->m_duplicates.RemoveAt(posEntry);
        --pDoc->m_nMarked;
    }
    Invalidate(TRUE);
}
