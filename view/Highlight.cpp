/*
 * Turns keys, clicks and hovering into scrolling, line marks and tooltips for the list of
 * duplicates. A click and an accessible default action both end in ToggleHighlight, which changes
 * an entry's mark and the document's count together. Points are converted to logical units and
 * divided by the line height to find their line.
 */
#include "LineTexts.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

void CTwinlistView::OnKeyDown(UINT nChar, UINT, UINT)
{
    UINT nCode = SB_ENDSCROLL;
    switch (nChar) {
    case VK_PRIOR: nCode = SB_PAGEUP; break;
    case VK_NEXT: nCode = SB_PAGEDOWN; break;
    case VK_END: nCode = SB_BOTTOM; break;
    case VK_HOME: nCode = SB_TOP; break;
    case VK_UP: nCode = SB_LINEUP; break;
    case VK_DOWN: nCode = SB_LINEDOWN; break;
    default: break;
    }
    // SB_ENDSCROLL stands for a key that does not scroll. The high byte is the vertical code and
    // 0xFF in the low byte means no horizontal one: VK_DOWN gives 0x01FF.
    if (nCode != SB_ENDSCROLL)
        OnScroll((nCode << 8) | 0xFF, 0);
    Default();
}

void CTwinlistView::OnLButtonDown(UINT, CPoint point)
{
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);
    // Before any paint has measured the font there is no line height: the click toggles nothing.
    ToggleHighlight(m_tm.tmHeight > 0 && point.y >= 0 ? point.y / m_tm.tmHeight : -1);
    Default();
}

void CTwinlistView::OnAccDoDefaultAction(int nItem) { ToggleHighlight(nItem); }

void CTwinlistView::ToggleHighlight(int nIndex)
{
    CTwinlistDoc* pDoc = GetDocument();
    if (nIndex >= 0 && nIndex < pDoc->m_duplicates.GetCount() && LinesMayChange()) {
        CFileEntry* pEntry = pDoc->m_duplicates.GetAt(pDoc->m_duplicates.FindIndex(nIndex));
        // The complement swaps 0 and 0xFF.
        pEntry->m_bMark = static_cast<BYTE>(~pEntry->m_bMark);
        if (pEntry->m_bMark)
            ++pDoc->m_nMarked;
        else
            --pDoc->m_nMarked;
    }
    Invalidate(TRUE);
}

CString CTwinlistView::GetToolTipText(CPoint point)
{
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);
    CFileEntryList& list = GetDocument()->m_duplicates;
    if (m_tm.tmHeight <= 0 || point.y < 0 || point.x >= m_layout.cxName || point.y / m_tm.tmHeight >= list.GetCount())
        return {};
    const POSITION pos = list.FindIndex(point.y / m_tm.tmHeight);
    const CString strShown = ShownName(list.GetAt(pos)->m_strName);
    return m_columns.FittedName(list, pos, strShown, m_layout) == strShown ? CString() : strShown;
}
