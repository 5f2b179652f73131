#include "Ansi.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

#include <cstdio>

namespace {

// Last-write date and time: year.month.day, two blanks, hour:minute, values as stored.
CString FormatWritten(WORD wDate, WORD wTime)
{
    CString s;
    s.Format("%4d.%02d.%02d  %02d:%02d", (wDate >> 9) + 1980, (wDate >> 5) & 0x0F, wDate & 0x1F, wTime >> 11,
             (wTime >> 5) & 0x3F);
    return s;
}

// Kilobytes with three decimals in a field of at least seven, halves rounded up; the whole
// 64-bit size, so large files keep their true size.
CString FormatSize(std::uint64_t lSize)
{
    const auto thousandths = static_cast<unsigned long long>((static_cast<unsigned __int128>(lSize) * 1000 + 512) / 1024);
    CString s;
    s.Format("%3llu.%03lluKB", thousandths / 1000, thousandths % 1000);
    return s;
}

void SwapColors(CDC* pDC)
{
    const COLORREF crText = pDC->GetTextColor();
    pDC->SetTextColor(pDC->SetBkColor(crText));
}

} // namespace

void CTwinlistView::OnInitialUpdate() { SetScrollSizes(MM_TEXT, GetDocument()->m_sizeDoc); }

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
    const int nAve = m_tm.tmAveCharWidth;
    pDoc->m_sizeDoc = CSize{0, nHeight * (pDoc->m_duplicates.GetCount() + 1)};
    SetScrollSizes(MM_TEXT, pDoc->m_sizeDoc, CSize{rcClient.right, rcClient.bottom}, CSize{0, nHeight});

    CPoint ptTop{0, 0};
    pDC->DPtoLP(&ptTop);
    int nIndex = ptTop.y / nHeight;
    POSITION pos = pDoc->m_duplicates.FindIndex(nIndex);
    CPoint ptBottom{rcClient.right, rcClient.bottom};
    pDC->DPtoLP(&ptBottom);

    while (pos && nIndex * nHeight < ptBottom.y) {
        const CFileEntry* pEntry = pDoc->m_duplicates.GetNext(pos);
        const int y = nIndex * nHeight;
        if (pEntry->m_bMark)
            SwapColors(pDC);

        CString strName = pEntry->m_strName;
        AnsiUpper(strName);
        AnsiEscapeControls(strName);
        // Long names end with an ellipsis before the date column instead of running under it.
        pDC->TextOutClipped(0, y, strName, 20 * nAve - nAve / 2);
        pDC->TextOut(20 * nAve, y, FormatWritten(pEntry->m_wDate, pEntry->m_wTime));
        const CString strSize = FormatSize(pEntry->m_lSize);
        pDC->TextOut(49 * nAve - pDC->GetTextExtent(strSize).cx, y, strSize);
        CString strDir = pEntry->m_strDir;
        AnsiLower(strDir);
        AnsiEscapeControls(strDir);
        pDC->TextOut(50 * nAve, y, strDir);

        if (pEntry->m_bMark)
            SwapColors(pDC);
        ++nIndex;
    }
}
