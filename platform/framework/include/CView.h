#pragma once
// A view: the window that shows a document and is the first target of commands.

#include "CWnd.h"

class CDC;
class CDocument;
class CFrameWnd;

class CView : public CWnd {
    friend class CDocument;

public:
    CView();
    ~CView() override;

    // Makes the window inside the frame and joins the document.
    virtual BOOL Create(CFrameWnd* pParent, UINT nID, CDocument* pDocument);

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnInitialUpdate() {}
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnPrepareDC(CDC* pDC) {}

    // Commands go to the view first, then to its document.
    BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
    void OnPaint() override;

    // The frame is closing while a command runs: the view stops what would keep it running.
    virtual void OnCloseDuringCommand() {}

protected:
    DECLARE_MESSAGE_MAP()
    // Makes the view's widgets under pParent: returns the outermost one and sets pCanvas to
    // the one that paints and takes input (a scroll view adds its scroll bar beside it).
    virtual QWidget* CreateWidgets(CPlatformKey, QWidget* pParent, QWidget*& pCanvas);

    CDocument* m_pDocument = nullptr;
};
