/*
 * Keeps a document's path, title and contents and its link to one view. Opening probes the path
 * under a time limit first, and only then replaces the contents through DeleteContents and
 * Serialize.
 */
#include "CDocument.h"

#include "Ansi.h"
#include "BoundedCall.h"
#include "CView.h"
#include "Message.h"
#include "MessageBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // The view may outlive the document, so its pointer back is cleared.
    if (m_pView)
        m_pView->m_pDocument = nullptr;
}

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* lpszPathName)
{
    // Opened without waiting, where a drive that stopped answering cannot hold the window: a
    // pipe, a device or a socket would wait for some other program. Only a regular file is read.
    const auto opened = CallBounded<int>(
        [path = std::string(lpszPathName)] {
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            struct stat st;
            // Worked out before close, which could overwrite errno. Zero means a regular file that
            // opened.
            const int nError = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
            if (fd >= 0)
                close(fd);
            return nError;
        },
        std::chrono::milliseconds(3000), AfxPumpWhileWaiting);
    // An empty result means the time ran out. Either failure returns before DeleteContents, so the
    // present contents stay.
    if (!opened || *opened != 0) {
        CString strPath = lpszPathName;
        AnsiEscapeHostPath(strPath);
        const char* why = !opened ? "the drive did not answer" : *opened == EINVAL ? "it is not a regular file" : std::strerror(*opened);
        AfxMessageBox(CString("Cannot open the file ") + strPath + ": " + why + ".", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CArchive ar(CString(lpszPathName), CArchive::load);
    DeleteContents();
    Serialize(ar);
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::SetTitle(const CString& title) { m_strTitle = title; }

void CDocument::SetPathName(const char* lpszPathName)
{
    m_strPathName = CString(lpszPathName);
    // For "/tmp/a.txt" the last slash is at 4 and the title becomes "a.txt"; without a slash, -1 +
    // 1 = 0 keeps the whole name.
    const int nSlash = m_strPathName.View().rfind('/') == std::string_view::npos
                           ? -1
                           : static_cast<int>(m_strPathName.View().rfind('/'));
    SetTitle(m_strPathName.Mid(nSlash + 1));
}

void CDocument::RemoveView(CView* pView)
{
    // A view that is not the current one changes nothing.
    if (m_pView == pView)
        m_pView = nullptr;
}
