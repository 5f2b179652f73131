#include "Columns.h"

#include "Ansi.h"
#include "LineTexts.h"
#include "NameFit.h"

#include <algorithm>
#include <cmath>

namespace {

bool SameFont(const TEXTMETRIC& a, const TEXTMETRIC& b)
{
    return a.tmHeight == b.tmHeight && a.tmAveCharWidth == b.tmAveCharWidth && a.tmMaxCharWidth == b.tmMaxCharWidth;
}

} // namespace

void CColumns::MeasureFont(const CDC& dc)
{
    dc.GetTextMetrics(&m_tmMeasured);
    m_pWidths = std::make_unique<CTextWidths>(dc);
    // Each character as it shows inside a name (a blank at its ends shows as an escape).
    for (char c = ' '; c < 0x7F; ++c)
        m_shownAscii[static_cast<unsigned char>(c)] =
            m_pWidths->Advance(static_cast<unsigned char>(ShownName(CString("a") + CString(&c, 1) + "a").GetAt(1)));
}

// Most names are printable ASCII: summed byte by byte, without making the shown text.
int CColumns::NameWidth(const CString& strName)
{
    double w = 0;
    const std::string_view name = strName.View();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // '/' starts a drive path's escape; a blank at an end or beside another shows as one.
        const bool bBlankShown = c == ' ' && (i == 0 || i + 1 == name.size() || name[i - 1] == ' ' || name[i + 1] == ' ');
        if (c < 0x20 || c >= 0x7F || c == '/' || bBlankShown)
            return m_pWidths->Width(ShownName(strName).View());
        w += m_shownAscii[c];
    }
    return static_cast<int>(std::ceil(w));
}

void CColumns::Measure(const CFileEntry& entry)
{
    CTextBuffer buffer;
    m_cxName = std::max(m_cxName, NameWidth(entry.m_strName));
    if (!m_bMeasured || entry.m_wDate != m_wLastDate || entry.m_wTime != m_wLastTime)
        m_cxWritten = std::max(m_cxWritten, m_pWidths->Width(WrittenText(entry.m_wDate, entry.m_wTime, buffer)));
    if (!m_bMeasured || entry.m_lSize != m_lLastSize)
        m_cxSize = std::max(m_cxSize, m_pWidths->Width(SizeText(entry.m_lSize, buffer)));
    m_wLastDate = entry.m_wDate;
    m_wLastTime = entry.m_wTime;
    m_lLastSize = entry.m_lSize;
    m_bMeasured = true;
}

void CColumns::OnDuplicateAdded(const CFileEntry& entry)
{
    if (!m_pWidths)
        MeasureFont(CClientDC(m_pWnd));
    Measure(entry);
}

void CColumns::OnListsEmptied()
{
    m_cxName = m_cxWritten = m_cxSize = 0;
    m_bMeasured = false;
}

CColumns::CLayout CColumns::Layout(const CDC& dc, const TEXTMETRIC& tm, CFileEntryList& list)
{
    if (!m_pWidths || !SameFont(tm, m_tmMeasured)) {
        MeasureFont(dc);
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

namespace {

// The shown name of the nearest line from pos, stepping with step, whose name differs; empty where
// there is none.
template <class Step>
CString NeighbourName(const CFileEntryList& list, POSITION pos, Step step)
{
    const CString& strName = list.GetAt(pos)->m_strName;
    for ((list.*step)(pos); pos; (list.*step)(pos))
        if (lstrcmp(list.GetAt(pos)->m_strName, strName) != 0)
            return ShownName(list.GetAt(pos)->m_strName);
    return {};
}

} // namespace

CString CColumns::FittedName(const CFileEntryList& list, POSITION pos, const CString& shown, const CLayout& layout)
{
    // No name of the list is wider than the column (the common case): nothing to measure.
    if (m_cxName <= layout.cxName || m_pWidths->Width(shown.View()) <= layout.cxName)
        return shown;
    return FitName(shown, NeighbourName(list, pos, &CFileEntryList::GetPrev), NeighbourName(list, pos, &CFileEntryList::GetNext),
                   layout.cxName, [this](std::string_view text) { return m_pWidths->Width(text); });
}
