/*
 * Builds the main window and holds it together: a Qt frame with a vertical layout of top bars,
 * view and bottom bars. LoadFrame attaches the widget and sends WM_CREATE, whose handler makes the
 * view from the context's class. Afterwards the frame passes commands on to the view and the
 * application, refreshes its bars when idle, and decides whether a close may happen now or must
 * wait.
 */
#include "CFrameWnd.h"

#include "AfxIds.h"
#include "CControlBar.h"
#include "CDocument.h"
#include "CStatusBar.h"
#include "CView.h"
#include "CWinApp.h"
#include "QtHost.h"
#include "StringTable.h"

#include <QVBoxLayout>

#include <algorithm>

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The view's widget lives inside ours: the view goes first.
    m_pView.reset();
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    auto* pFrame = new CQtFrame(this);
    auto* pClient = new QWidget(pFrame);
    m_pLayout = new QVBoxLayout(pClient);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    pFrame->setCentralWidget(pClient);
    pFrame->resize(800, 500);
    Attach(pFrame, nullptr, 0);
    // OnCreate reads the context through this member, which is set only while WM_CREATE is being
    // handled because the caller owns the context.
    m_pContext = pContext;
    CREATESTRUCT cs{nullptr};
    const LRESULT nResult = SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    m_pContext = nullptr;
    if (nResult == -1)
        return FALSE;
    OnUpdateFrameTitle();
    return TRUE;
}

QWidget* CFrameWnd::GetClientArea() const
{
    auto* pFrame = static_cast<CQtFrame*>(GetWidget());
    return pFrame ? pFrame->centralWidget() : nullptr;
}

void CFrameWnd::AddControlBar(CControlBar* pBar, bool bBottom)
{
    m_controlBars.push_back(pBar);
    if (!m_pLayout)
        return;
    if (bBottom) {
        m_pLayout->addWidget(pBar->GetWidget());
    } else {
        // Top bars keep their order and stay above the view: with two of them the view is at index
        // 2, and a third bar goes in at 2 and pushes it to 3.
        m_pLayout->insertWidget(m_nTopBars++, pBar->GetWidget());
    }
}

void CFrameWnd::SetViewWidget(QWidget* pWidget)
{
    if (m_pLayout)
        m_pLayout->insertWidget(m_nTopBars, pWidget, 1);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT)
{
    if (!m_pContext || !m_pContext->m_pNewViewClass)
        return 0;
    std::unique_ptr<CObject> pObject(m_pContext->m_pNewViewClass->CreateObject());
    auto* pView = dynamic_cast<CView*>(pObject.get());
    if (!pView)
        return -1;
    // Ownership moves only once the cast has succeeded; an object of another class is destroyed by
    // pObject.
    pObject.release();
    m_pView.reset(pView);
    if (!m_pView->Create(this, AFX_IDW_PANE_FIRST, m_pContext->m_pCurrentDoc))
        return -1;
    m_pView->GetWidget()->setFocus();
    return 0;
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

void CFrameWnd::OnUpdateFrameTitle()
{
    const CString title = AfxLoadString(m_nIDResource).SpanExcluding("\n");
    const CDocument* pDoc = GetActiveDocument();
    SetWindowText(pDoc ? title + " - " + pDoc->GetTitle() : title);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI)
{
    // The first to handle the command ends the search: view, then frame, then application.
    if (m_pView && m_pView->OnCmdMsg(nID, nCode, pCmdUI))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pCmdUI))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pCmdUI);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (CControlBar* pBar : m_controlBars)
        pBar->OnUpdateCmdUI(this);
}

void CFrameWnd::SetMessageText(const CString& text)
{
    if (auto* pBar = dynamic_cast<CStatusBar*>(GetDescendantWindow(AFX_IDW_STATUS_BAR)))
        pBar->SetPaneText(0, text);
}

void CFrameWnd::OnClose()
{
    // Above 1, an earlier message's handler is still running beneath this one and may yet use the
    // window. The application keeps the close and posts it again when that handler has returned.
    if (AfxGetDispatchDepth() > 1) {
        if (CWinApp* pApp = AfxGetApp())
            pApp->DeferEnding(WM_CLOSE);
        return;
    }
    DestroyWindow();
}

void CFrameWnd::DestroyWindow()
{
    CWnd::DestroyWindow();
    CWinApp* pApp = AfxGetApp();
    // Closing the last window does not end the program by itself, since CGuiSession turns that off
    // in Qt; the quit message does.
    if (pApp && pApp->m_pMainWnd == this)
        PostQuitMessage(0);
}
