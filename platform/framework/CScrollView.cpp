/*
 * Scrolls a view vertically by one stored position, m_nPos, held between 0 and the part of the
 * total height that does not fit the client area. Bar, wheel and scroll codes all lead to
 * ScrollTo, which clamps the position, moves the bar and repaints; OnPrepareDC then shifts the
 * drawing by it. UpdateBars brings range and position back in line when the sizes change.
 */
#include "CScrollView.h"

#include "CDC.h"
#include "QtHost.h"

#include <QHBoxLayout>
#include <QScrollBar>

#include <algorithm>

const CSize CScrollView::sizeDefault{0, 0};

CScrollView::CScrollView() = default;
CScrollView::~CScrollView() = default;

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

QWidget* CScrollView::CreateWidgets(CPlatformKey, QWidget* pParent, QWidget*& pCanvas)
{
    auto* pOuter = new QWidget(pParent);
    auto* pLayout = new QHBoxLayout(pOuter);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pCanvas = new CQtCanvas(this, pOuter);
    m_pVScroll = new QScrollBar(Qt::Vertical, pOuter);
    pLayout->addWidget(pCanvas, 1);
    pLayout->addWidget(m_pVScroll);
    m_pVScroll->setRange(0, 0);
    m_pVScroll->hide();
    // Setting the range or value from code emits the same signal as a drag by the user; the flag
    // keeps such changes from scrolling again.
    QObject::connect(m_pVScroll, &QScrollBar::valueChanged, pOuter, [this](int nValue) {
        if (!m_bUpdatingBars)
            ScrollTo(nValue);
    });
    return pOuter;
}

void CScrollView::SetScrollSizes(int nMapMode, CSize sizeTotal, const CSize& sizePage, const CSize& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_pageDev = sizePage;
    // Zero asks for a default: a total height of 1000 gives a page of 100 and, from that, a line
    // of 10. The page must be settled before the line is derived from it.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalLog.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalLog.cy / 10;
    m_lineDev = sizeLine;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    UpdateBars();
}

int CScrollView::GetScrollLimit() const
{
    CRect rc;
    GetClientRect(&rc);
    return std::max(0, m_totalLog.cy - rc.Height());
}

void CScrollView::UpdateBars()
{
    const int nLimit = GetScrollLimit();
    if (m_nPos > nLimit) {
        // May run inside a paint: only schedule the repaint.
        m_nPos = nLimit;
        Invalidate();
    }
    if (!m_pVScroll)
        return;
    m_bUpdatingBars = true;
    m_pVScroll->setRange(0, nLimit);
    // The divisions in SetScrollSizes can come out as 0 for a small total, so the bar is given
    // steps of at least 1.
    m_pVScroll->setPageStep(std::max(1, m_pageDev.cy));
    m_pVScroll->setSingleStep(std::max(1, m_lineDev.cy));
    m_pVScroll->setValue(m_nPos);
    // Like the bars of the old scroll views: there only while there is something to scroll.
    m_pVScroll->setVisible(nLimit > 0);
    m_bUpdatingBars = false;
}

void CScrollView::ScrollTo(int nPos)
{
    nPos = std::clamp(nPos, 0, GetScrollLimit());
    if (nPos == m_nPos)
        return;
    m_nPos = nPos;
    if (m_pVScroll && !m_bUpdatingBars) {
        m_bUpdatingBars = true;
        m_pVScroll->setValue(m_nPos);
        m_bUpdatingBars = false;
    }
    Invalidate();
    UpdateWindow();
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT, BOOL bDoScroll)
{
    // The vertical code sits in the high byte: (SB_LINEDOWN << 8) | 0xFF yields SB_LINEDOWN, and
    // the low byte is not read.
    const UINT nCode = (nScrollCode >> 8) & 0xFF;
    const int nLimit = GetScrollLimit();
    if (nLimit <= 0)
        return FALSE;
    int nPos = m_nPos;
    switch (nCode) {
    case SB_TOP: nPos = 0; break;
    case SB_BOTTOM: nPos = nLimit; break;
    case SB_LINEUP: nPos -= m_lineDev.cy; break;
    case SB_LINEDOWN: nPos += m_lineDev.cy; break;
    case SB_PAGEUP: nPos -= m_pageDev.cy; break;
    case SB_PAGEDOWN: nPos += m_pageDev.cy; break;
    default: return FALSE;
    }
    nPos = std::clamp(nPos, 0, nLimit);
    // FALSE means that nothing would move, as at either end; with bDoScroll off the call only asks
    // whether it could.
    if (nPos == m_nPos)
        return FALSE;
    if (bDoScroll)
        ScrollTo(nPos);
    return TRUE;
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    constexpr int kLinesPerNotch = 3;
    // Small deltas add up until they make a notch. If WHEEL_DELTA is 120, a first delta of 300
    // uses two notches, six line steps in all, and leaves 60 for the next event.
    m_nWheel += zDelta;
    BOOL bScrolled = FALSE;
    for (; m_nWheel >= WHEEL_DELTA; m_nWheel -= WHEEL_DELTA)
        for (int i = 0; i < kLinesPerNotch; ++i)
            bScrolled |= OnScroll((SB_LINEUP << 8) | 0xFF, 0);
    for (; m_nWheel <= -WHEEL_DELTA; m_nWheel += WHEEL_DELTA)
        for (int i = 0; i < kLinesPerNotch; ++i)
            bScrolled |= OnScroll((SB_LINEDOWN << 8) | 0xFF, 0);
    return bScrolled;
}

void CScrollView::OnPrepareDC(CDC* pDC)
{
    pDC->SetMapMode(m_nMapMode ? m_nMapMode : MM_TEXT);
    // At position 40 the origin is -40, so content 40 pixels down is drawn at the top edge.
    pDC->SetViewportOrg(CPoint{0, -m_nPos});
}

// A taller window lowers the limit, which may pull the position back.
void CScrollView::OnSize() { UpdateBars(); }
