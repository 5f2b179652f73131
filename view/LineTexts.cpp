#include "LineTexts.h"

#include "Ansi.h"

#include <charconv>

namespace {

char* TwoDigits(char* p, unsigned n)
{
    *p++ = static_cast<char>('0' + n / 10 % 10);
    *p++ = static_cast<char>('0' + n % 10);
    return p;
}

} // namespace

// Last-write date and time: year.month.day, two blanks, hour:minute, values as stored (each
// field's bits fit its digits: a year up to 2107, the others up to 63).
std::string_view WrittenText(WORD wDate, WORD wTime, CTextBuffer& buffer)
{
    char* p = buffer.data();
    const unsigned nYear = (wDate >> 9) + 1980u;
    p = TwoDigits(TwoDigits(p, nYear / 100), nYear % 100);
    *p++ = '.';
    p = TwoDigits(p, (wDate >> 5) & 0x0Fu);
    *p++ = '.';
    p = TwoDigits(p, wDate & 0x1Fu);
    *p++ = ' ';
    *p++ = ' ';
    p = TwoDigits(p, wTime >> 11);
    *p++ = ':';
    p = TwoDigits(p, (wTime >> 5) & 0x3Fu);
    return {buffer.data(), static_cast<std::size_t>(p - buffer.data())};
}

// Kilobytes with three decimals, the whole part at least three wide, halves rounded up; the
// whole 64-bit size, so large files keep their true size.
std::string_view SizeText(std::uint64_t lSize, CTextBuffer& buffer)
{
    const auto thousandths = static_cast<unsigned long long>((static_cast<unsigned __int128>(lSize) * 1000 + 512) / 1024);
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, thousandths / 1000).ptr;
    const auto nDigits = static_cast<int>(end - digits);
    char* p = buffer.data();
    for (int i = nDigits; i < 3; ++i)
        *p++ = ' ';
    for (const char* d = digits; d != end; ++d)
        *p++ = *d;
    *p++ = '.';
    const unsigned nFraction = static_cast<unsigned>(thousandths % 1000);
    *p++ = static_cast<char>('0' + nFraction / 100);
    p = TwoDigits(p, nFraction % 100);
    *p++ = 'K';
    *p++ = 'B';
    return {buffer.data(), static_cast<std::size_t>(p - buffer.data())};
}

CString ShownName(const CString& strName)
{
    CString s = strName;
    AnsiUpper(s);
    AnsiEscapeControls(s);
    return s;
}

CLineTexts MakeLineTexts(const CFileEntry& entry)
{
    CTextBuffer written;
    CTextBuffer size;
    const std::string_view w = WrittenText(entry.m_wDate, entry.m_wTime, written);
    const std::string_view s = SizeText(entry.m_lSize, size);
    CLineTexts t{ShownName(entry.m_strName), CString(w.data(), static_cast<int>(w.size())),
                 CString(s.data(), static_cast<int>(s.size())), entry.m_strDir};
    AnsiLower(t.strDir);
    AnsiEscapeControls(t.strDir);
    return t;
}
