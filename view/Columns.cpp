#include "Columns.h"

#include "LineTexts.h"

#include <algorithm>

namespace {

bool SameFont(const TEXTMETRIC& a, const TEXTMETRIC& b)
{
    return a.tmHeight == b.tmHeight && a.tmAveCharWidth == b.tmAveCharWidth && a.tmMaxCharWidth == b.tmMaxCharWidth;
}

} // namespace

void CColumns::Measure(const CFileEntry& entry)
{
    const CLineTexts t = MakeLineTexts(entry);
    m_cxName = std::max(m_cxName, m_pWidths->Width(t.strName.View()));
    m_cxWritten = std::max(m_cxWritten, m_pWidths->Width(t.strWritten.View()));
    m_cxSize = std::max(m_cxSize, m_pWidths->Width(t.strSize.View()));
}

void CColumns::OnDuplicateAdded(const CFileEntry& entry)
{
    if (!m_pWidths) {
        const CClientDC dc(m_pWnd);
        dc.GetTextMetrics(&m_tmMeasured);
        m_pWidths = std::make_unique<CTextWidths>(dc);
    }
    Measure(entry);
}

void CColumns::OnListsEmptied()
{
    m_cxName = m_cxWritten = m_cxSize = 0;
}

CColumns::CLayout CColumns::Layout(const CDC& dc, const TEXTMETRIC& tm, const CFileEntryList& list)
{
    if (!m_pWidths || !SameFont(tm, m_tmMeasured)) {
        m_tmMeasured = tm;
        m_pWidths = std::make_unique<CTextWidths>(dc);
        OnListsEmptied();
        for (POSITION pos = list.GetHeadPosition(); pos;)
            Measure(*list.GetNext(pos));
    }
    const int nAve = tm.tmAveCharWidth;
    const int nGap = nAve / 2;
    CLayout l{};
    l.cxName = std::max(20 * nAve - nGap, std::min(m_cxName, 40 * nAve));
    l.xWritten = l.cxName + nGap;
    l.xSizeEnd = std::max(49 * nAve, l.xWritten + m_cxWritten + nGap + m_cxSize);
    l.xDir = std::max(50 * nAve, l.xSizeEnd + nAve);
    return l;
}
