#pragma once
// The single-document template: one document, one frame, one view, for the life of the program.

#include "CCmdTarget.h"
#include "CObject.h"
#include "CString.h"

#include <memory>

class CDocument;
class CFrameWnd;

class CSingleDocTemplate : public CCmdTarget {
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    // With no path: the first call creates document, frame and view; later calls renew the
    // document. With a path: the document is opened from the file. Null on failure.
    CDocument* OpenDocumentFile(const char* lpszPathName);
    // Destroys the frame (with its view and bars), then the document.
    void CloseAllDocuments();

    CDocument* GetDocument() const { return m_pDocument.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }
    // Part n of the document string (string nIDResource, parts separated by "\n").
    CString GetDocString(int nIndex) const;

private:
    BOOL CreateDocumentAndFrame();
    void InitialUpdate();

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::unique_ptr<CDocument> m_pDocument;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
