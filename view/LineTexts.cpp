#include "LineTexts.h"

#include "Ansi.h"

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

} // namespace

CLineTexts MakeLineTexts(const CFileEntry& entry)
{
    CLineTexts t{entry.m_strName, FormatWritten(entry.m_wDate, entry.m_wTime), FormatSize(entry.m_lSize),
                 entry.m_strDir};
    AnsiUpper(t.strName);
    AnsiEscapeControls(t.strName);
    AnsiLower(t.strDir);
    AnsiEscapeControls(t.strDir);
    return t;
}
