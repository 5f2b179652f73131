/*
 * Draws the lines of the duplicate list that the client area shows, marked ones with text and
 * background colors exchanged. Each paint first measures the font and columns, then sets the
 * scroll range from them, and only then converts the client corners to list positions. The stored
 * metrics and layout also serve clicks and tooltips.
 */
#include "LineTexts.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

namespace {

// SetBkColor returns the background it replaces, which becomes the text color, so a second call
// restores both.
void SwapColors(CDC* pDC)
{
    const COLORREF crText = pDC->GetTextColor();
    pDC->SetTextColor(pDC->SetBkColor(crText));
}

} // namespace

void CTwinlistView::OnInitialUpdate()
{
    GetDocument()->m_pWatch = &m_columns;
    SetScrollSizes(MM_TEXT, GetDocument()->m_sizeDoc);
}

void CTwinlistView::OnDraw(CDC* pDC)
{
    CTwinlistDoc* pDoc = GetDocument();
    if (pDoc->m_duplicates.IsEmpty())
        return;

    CRect rcClient;
    GetClientRect(&rcClient);
    pDC->GetTextMetrics(&m_tm);
    const int nHeight = m_tm.tmHeight;
    if (nHeight <= 0)
        return; // no font to measure: nothing can be placed
    const CColumns::CLayout layout = m_layout = m_columns.Layout(*pDC, m_tm, pDoc->m_duplicates);
    pDoc->m_sizeDoc = CSize{0, nHeight * (pDoc->m_duplicates.GetCount() + 1)};
    SetScrollSizes(MM_TEXT, pDoc->m_sizeDoc, CSize{rcClient.right, rcClient.bottom}, CSize{0, nHeight});

    CPoint ptTop{0, 0};
    pDC->DPtoLP(&ptTop);
    int nIndex = ptTop.y / nHeight;
    POSITION pos = pDoc->m_duplicates.FindIndex(nIndex);
    CPoint ptBottom{rcClient.right, rcClient.bottom};
    pDC->DPtoLP(&ptBottom);

    while (pos && nIndex * nHeight < ptBottom.y) {
        // GetNext moves pos on, while FittedName needs this entry's own position.
        const POSITION posEntry = pos;
        const CFileEntry* pEntry = pDoc->m_duplicates.GetNext(pos);
        const int y = nIndex * nHeight;
        if (pEntry->m_bMark)
            SwapColors(pDC);

        const CLineTexts t = MakeLineTexts(*pEntry);
        pDC->TextOutClipped(0, y, m_columns.FittedName(pDoc->m_duplicates, posEntry, t.strName, layout), layout.cxName);
        pDC->TextOut(layout.xWritten, y, t.strWritten);
        pDC->TextOut(layout.xSizeEnd - pDC->GetTextExtent(t.strSize).cx, y, t.strSize);
        pDC->TextOut(layout.xDir, y, t.strDir);

        if (pEntry->m_bMark)
            SwapColors(pDC);
        ++nIndex;
    }
}
