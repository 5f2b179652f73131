#include "Ansi.h"
#include "CCmdUI.h"
#include "FileSystem.h"
#include "Message.h"
#include "ScopedOverride.h"
#include "MessageBox.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"
#include "WrapPath.h"

#include <algorithm>

namespace {

// Whether another line of the list names the same file as the line at posEntry (two roads to
// one file, such as a file moved during the search): deleting "the copy" would delete the file.
bool IsNamedTwice(CFileEntryList& list, POSITION posEntry)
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

// The paths of the other lines of the entry's name: the lines next to it that bear it.
std::vector<CString> OtherLines(const CFileEntryList& list, POSITION posEntry)
{
    const CString& strName = list.GetAt(posEntry)->m_strName;
    std::vector<CString> others;
    const auto collect = [&](auto step) {
        POSITION pos = posEntry;
        for ((list.*step)(pos); pos && lstrcmp(list.GetAt(pos)->m_strName, strName) == 0; (list.*step)(pos))
            others.push_back(list.GetAt(pos)->m_strDir + list.GetAt(pos)->m_strName);
    };
    collect(&CFileEntryList::GetPrev);
    collect(&CFileEntryList::GetNext);
    return others;
}

// Lines of 64 characters; a path near the system's limit takes longer lines, so that it stays
// within about 30 of them, on the screen.
CString Wrapped(const CString& strShown, char chSeparator)
{
    return WrapPath(strShown, std::max(64, strShown.GetLength() / 30), chSeparator);
}

// A drive path as the questions and messages show it: escaped, and on lines of its own where it
// is long (broken after separators, never cut).
CString Shown(const CString& strPath)
{
    CString strShown = strPath;
    AnsiEscapeControls(strShown);
    return Wrapped(strShown, '\\');
}

// A host path (/home/me/f.txt) as the messages show it: escaped as a host path, nothing in it
// read as a drive path's escape, on lines of its own where it is long.
CString ShownHostPath(const CString& strPath)
{
    CString strShown = strPath;
    AnsiEscapeHostPath(strShown);
    return Wrapped(strShown, '/');
}

// Why a file was left alone, in words a person can act on.
void ReportNotDeleted(const CDeleteOutcome& outcome, const CString& strShown)
{
    switch (outcome.result) {
    case CDeleteResult::Deleted:
        return;
    case CDeleteResult::Refused:
        AfxMessageBox("This is a read-only file or file not found:\n" + strShown, MB_OK | MB_ICONINFORMATION);
        return;
    case CDeleteResult::Changed:
        AfxMessageBox("This file has changed since the search, or is no longer the file that was found, and was not "
                      "deleted:\n" + strShown + "\nA new search shows it as it is now.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    case CDeleteResult::LastCopy:
        AfxMessageBox("This is the last copy of the file, so it was not deleted:\n" + strShown +
                          "\nNo other line of its name still leads to a copy of its own (a line may show this very file "
                          "through another mount).",
                      MB_OK | MB_ICONINFORMATION);
        return;
    case CDeleteResult::Unproven:
        AfxMessageBox("This file was not deleted, since no other copy of it is certain to remain:\n" + strShown +
                          "\nEvery other line of its name is on a network drive or a FUSE drive with no disk of its "
                          "own (bindfs, sshfs and the like), which may show this very file through another road, even "
                          "from a cache after it is gone.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    case CDeleteResult::LowerLayer:
        AfxMessageBox("This file lies in a read-only lower layer of an overlay, so deleting it would free no space; it "
                      "was not deleted:\n" + strShown,
                      MB_OK | MB_ICONINFORMATION);
        return;
    case CDeleteResult::NoAnswer:
        AfxMessageBox("The drive did not answer within a few seconds, so the deletion was given up:\n" + strShown +
                          "\nIf the drive answers later, the file stays, unless the drive was already removing it. "
                          "A new search shows what is there.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    case CDeleteResult::LeftAs:
        AfxMessageBox("This file was not deleted, and could not get its name back, since another file has taken the name "
                      "meanwhile or the drive cannot rename it without the risk of replacing one:\n" + strShown +
                          "\nIt is now named:\n" + Shown(outcome.strLeftAs) +
                          "\nRename it as you wish; nothing was lost. Twinlist tries again at its next start.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    case CDeleteResult::NoJournal:
        AfxMessageBox("This file was not deleted, since Twinlist could not first record the deletion in its journal "
                      "(in $XDG_STATE_HOME/twinlist or ~/.local/state/twinlist), which puts a file back should a "
                      "deletion be interrupted:\n" + strShown,
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
}

} // namespace

void CTwinlistView::OnUpdateDeleteFiles(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetDocument()->m_nMarked > 0 && !GetDocument()->m_bDeleting);
}

void CTwinlistView::OnUpdateFileNewOrOpen(CCmdUI* pCmdUI) { pCmdUI->Enable(!GetDocument()->m_bDeleting); }

void CTwinlistView::OnDeleteFiles()
{
    CTwinlistDoc* pDoc = GetDocument();
    // While a drive is waited for, the window keeps answering, but nothing may act on the lines:
    // every command whose update handler tests m_bDeleting is disabled, and clicks toggle nothing.
    // A close asks no further question.
    const CScopedOverride<BOOL> deleting(pDoc->m_bDeleting, TRUE);
    const CScopedOverride<CPumpHook> pumping(AfxGetFileSystem().pump, AfxPumpWhileWaiting);
    m_bStopDeleting = false;
    POSITION pos = pDoc->m_duplicates.GetHeadPosition();
    while (pos && !m_bStopDeleting) {
        // Step on first: removing this entry must not disturb the walk.
        const POSITION posEntry = pos;
        const CFileEntry* pEntry = pDoc->m_duplicates.GetNext(pos);
        if (pEntry->m_bMark == 0)
            continue;

        // The exact path: on Linux a lower-cased copy can name another file. It is shown with its
        // control characters escaped, so that no name reads as another path.
        const CString strPath = pEntry->m_strDir + pEntry->m_strName;
        const CString strShown = Shown(strPath);
        const int nAnswer = AfxMessageBox("Delete File:\n" + strShown, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (nAnswer == IDCANCEL)
            break;
        if (nAnswer != IDYES)
            continue;

        // Only while it is still the file its line describes, never as its own copy, and never
        // the last copy.
        const CFileExpectation expected{pEntry->m_id, pEntry->m_lSize, IsNamedTwice(pDoc->m_duplicates, posEntry),
                                        OtherLines(pDoc->m_duplicates, posEntry), pEntry->m_bReadOnly};
        const CDeleteOutcome outcome = AfxGetFileSystem().Delete(strPath, &expected);
        if (outcome.result != CDeleteResult::Deleted) {
            ReportNotDeleted(outcome, strShown);
            continue;
        }
        pDoc->m_duplicates.RemoveAt(posEntry);
        --pDoc->m_nMarked;
    }
    Invalidate(TRUE);
}

void CTwinlistView::RestoreInterruptedDeletions()
{
    const CScopedOverride<CPumpHook> pumping(AfxGetFileSystem().pump, AfxPumpWhileWaiting);
    const CRestoreReport report = AfxGetFileSystem().RestoreInterruptedDeletions();
    if (report.restored.empty() && report.kept.empty() && report.ignored.empty() && report.unusedJournal.IsEmpty())
        return;
    CString strText;
    if (!report.unusedJournal.IsEmpty())
        strText += "Twinlist does not use the directory of its journal of deletions, since it is not yours alone "
                   "(another user owns it, or others may write to it):\n" + ShownHostPath(report.unusedJournal) +
                   "\nNo file is deleted until it is your own and no one else may write to it.\n";
    if (!report.ignored.empty()) {
        strText += "The journal of deletions holds entries that Twinlist did not write, or whose file is not the one "
                   "recorded; nothing was renamed for them:\n";
        for (const CString& strPath : report.ignored)
            strText += ShownHostPath(strPath) + "\n";
    }
    if (!report.restored.empty()) {
        strText += "A deletion was interrupted (the program ended, or a drive stopped answering) while these files had a "
                   "private name; they have their own names back:\n";
        for (const CString& strPath : report.restored)
            strText += ShownHostPath(strPath) + "\n";
    }
    for (const auto& [strPath, strNow] : report.kept)
        strText += "\nAn interrupted deletion left this file under a private name, and it cannot have its own name back, "
                   "since another file has it now:\n" + ShownHostPath(strPath) + "\nIt is named:\n" + ShownHostPath(strNow) +
                   "\nRename it as you wish; nothing was lost.\n";
    const bool bWarn = !report.kept.empty() || !report.ignored.empty() || !report.unusedJournal.IsEmpty();
    AfxMessageBox(strText, MB_OK | (bWarn ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}
