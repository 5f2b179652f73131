#include "CDocument.h"

#include "Ansi.h"
#include "CView.h"
#include "MessageBox.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

CDocument::CDocument() = default;

CDocument::~CDocument()
{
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
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(lpszPathName, "rb"), &std::fclose);
    if (!file) {
        CString strPath = lpszPathName;
        AnsiEscapeControls(strPath);
        AfxMessageBox(CString("Cannot open the file ") + strPath + ": " + std::strerror(errno) + ".",
                      MB_OK | MB_ICONEXCLAMATION);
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
    const int nSlash = m_strPathName.View().rfind('/') == std::string_view::npos
                           ? -1
                           : static_cast<int>(m_strPathName.View().rfind('/'));
    SetTitle(m_strPathName.Mid(nSlash + 1));
}

void CDocument::RemoveView(CView* pView)
{
    if (m_pView == pView)
        m_pView = nullptr;
}
