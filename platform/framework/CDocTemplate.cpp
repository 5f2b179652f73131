/*
 * Creates one document and one frame from run-time classes and keeps both for later opens, so a
 * second file is read into the same document object. OpenDocumentFile builds the pair if there is
 * no document yet, fills the document, and then InitialUpdate shows the frame and its view. The
 * template owns both objects; callers get plain pointers that end with CloseAllDocuments, which
 * the destructor also runs.
 */
#include "CDocTemplate.h"

#include "CDocument.h"
#include "CFrameWnd.h"
#include "CView.h"
#include "MessageBox.h"
#include "CWinApp.h"
#include "StringTable.h"

namespace {

// Ownership passes to the result only once the cast succeeds; a null class gives null, and an
// object of another type is deleted and gives null too.
template <class T>
std::unique_ptr<T> Create(const CRuntimeClass* pClass)
{
    std::unique_ptr<CObject> pObject(pClass ? pClass->CreateObject() : nullptr);
    if (auto* p = dynamic_cast<T*>(pObject.get())) {
        pObject.release();
        return std::unique_ptr<T>(p);
    }
    return nullptr;
}

} // namespace

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate() { CloseAllDocuments(); }

CString CSingleDocTemplate::GetDocString(int nIndex) const
{
    // Drops one newline-ended field per turn: for "Main\nUntitled\nText", index 1 cuts "Main" and
    // returns "Untitled", while index 3 runs out of newlines and returns an empty string.
    CString rest = AfxLoadString(m_nIDResource);
    for (int i = 0; i < nIndex; ++i) {
        const int n = rest.Find('\n');
        if (n < 0)
            return {};
        rest = rest.Mid(n + 1);
    }
    return rest.SpanExcluding("\n");
}

BOOL CSingleDocTemplate::CreateDocumentAndFrame()
{
    m_pDocument = Create<CDocument>(m_pDocClass);
    m_pFrame = Create<CFrameWnd>(m_pFrameClass);
    if (!m_pDocument || !m_pFrame)
        return FALSE;
    // The context lives on this function's stack, so the frame may use it only while LoadFrame
    // runs.
    CCreateContext context{m_pViewClass, m_pDocument.get()};
    if (!m_pFrame->LoadFrame(m_nIDResource, &context)) {
        m_pFrame.reset();
        return FALSE;
    }
    if (CWinApp* pApp = AfxGetApp(); pApp && !pApp->m_pMainWnd)
        pApp->m_pMainWnd = m_pFrame.get();
    return TRUE;
}

void CSingleDocTemplate::InitialUpdate()
{
    if (!m_pFrame)
        return;
    m_pFrame->OnUpdateFrameTitle();
    m_pFrame->ShowWindow(TRUE);
    if (CView* pView = m_pFrame->GetActiveView())
        pView->OnInitialUpdate();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName)
{
    const bool bCreated = !m_pDocument;
    if (bCreated && !CreateDocumentAndFrame()) {
        AfxMessageBox("Failed to create empty document.");
        return nullptr;
    }
    if (!lpszPathName) {
        m_pDocument->SetTitle(GetDocString(1));
        if (!m_pDocument->OnNewDocument())
            return nullptr;
    } else {
        if (!m_pDocument->OnOpenDocument(lpszPathName))
            return nullptr;
        m_pDocument->SetPathName(lpszPathName);
    }
    InitialUpdate();
    return m_pDocument.get();
}

void CSingleDocTemplate::CloseAllDocuments()
{
    if (CWinApp* pApp = AfxGetApp(); pApp && m_pFrame && pApp->m_pMainWnd == m_pFrame.get())
        pApp->m_pMainWnd = nullptr;
    // The frame owns the view, and the view points at the document, so the frame goes first.
    m_pFrame.reset();
    m_pDocument.reset();
}
