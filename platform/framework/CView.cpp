/*
 * Connects a document to a Qt canvas inside a frame. Create builds the widgets, binds the window
 * to the canvas and registers with the document, and the destructor deregisters. Commands try the
 * view's own handlers before the document's, and painting runs from OnPaint through OnPrepareDC to
 * OnDraw.
 */
#include "CView.h"

#include "CDC.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "PlatformAccess.h"
#include "QtHost.h"

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BEGIN_MESSAGE_MAP(CView, CWnd)
END_MESSAGE_MAP()

QWidget* CView::CreateWidgets(CPlatformKey, QWidget* pParent, QWidget*& pCanvas)
{
    pCanvas = new CQtCanvas(this, pParent);
    return pCanvas;
}

BOOL CView::Create(CFrameWnd* pParent, UINT nID, CDocument* pDocument)
{
    QWidget* pCanvas = nullptr;
    QWidget* pOuter = CreateWidgets(AfxPlatformKey(), pParent->GetClientArea(AfxPlatformKey()), pCanvas);
    // The window is bound to the canvas, but the frame receives the outer widget; the two differ
    // when CreateWidgets returns a wrapper around the canvas.
    Attach(pCanvas, pParent, nID);
    pParent->SetViewWidget(AfxPlatformKey(), pOuter);
    m_pDocument = pDocument;
    if (pDocument)
        pDocument->AddView(this);
    return TRUE;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI)
{
    if (CWnd::OnCmdMsg(nID, nCode, pCmdUI))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pCmdUI);
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}
