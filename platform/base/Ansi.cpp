#include "Ansi.h"

#include <QChar>

#include <cstdio>
#include <cstring>
#include <string>

int lstrcmp(const CString& a, const CString& b)
{
    const int nA = a.GetLength();
    const int nB = b.GetLength();
    const int n = std::memcmp(a.GetString(), b.GetString(), static_cast<std::size_t>(nA < nB ? nA : nB));
    if (n != 0)
        return n < 0 ? -1 : 1;
    return nA < nB ? -1 : (nA > nB ? 1 : 0);
}

namespace {

// Length of the valid UTF-8 sequence at p (at most n bytes), or 0 when it is not valid.
int DecodeUtf8(const unsigned char* p, std::size_t n, char32_t& cp)
{
    const unsigned char c = p[0];
    int len;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n < static_cast<std::size_t>(len))
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void EncodeUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <bool Upper>
void Convert(CString& s)
{
    const int nLength = s.GetLength();
    const auto* p = reinterpret_cast<const unsigned char*>(s.GetString());
    bool bAscii = true;
    for (int i = 0; i < nLength && bAscii; ++i)
        bAscii = p[i] < 0x80;
    if (bAscii) {
        // The common case converts in place without decoding.
        char* pOut = s.GetBufferSetLength(nLength);
        for (int i = 0; i < nLength; ++i) {
            const char c = pOut[i];
            if (Upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z'))
                pOut[i] = static_cast<char>(c ^ 0x20);
        }
        return;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(nLength));
    for (std::size_t i = 0; i < static_cast<std::size_t>(nLength);) {
        char32_t cp;
        const int len = p[i] < 0x80 ? 1 : DecodeUtf8(p + i, static_cast<std::size_t>(nLength) - i, cp);
        if (len == 0) {
            out += static_cast<char>(p[i]);
            ++i;
            continue;
        }
        if (len == 1)
            cp = p[i];
        EncodeUtf8(Upper ? QChar::toUpper(cp) : QChar::toLower(cp), out);
        i += static_cast<std::size_t>(len);
    }
    s = CString(std::string_view(out));
}

} // namespace

void AnsiUpper(CString& s) { Convert<true>(s); }
void AnsiLower(CString& s) { Convert<false>(s); }

namespace {

// The code point of a bidirectional control at p (three bytes of UTF-8), or 0.
char32_t BidiControlAt(const unsigned char* p, std::size_t n)
{
    if (n < 3 || p[0] != 0xE2)
        return 0;
    if (p[1] == 0x80 && p[2] >= 0xAA && p[2] <= 0xAE)
        return 0x2000 + (p[2] - 0x80);
    if (p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9)
        return 0x2040 + (p[2] - 0x80);
    return 0;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

} // namespace

void AnsiEscapeControls(CString& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.GetString());
    const auto n = static_cast<std::size_t>(s.GetLength());
    std::size_t i = 0;
    while (i < n && !IsControl(p[i]) && !BidiControlAt(p + i, n - i))
        ++i;
    if (i == n)
        return; // the common case: nothing to escape, nothing copied
    std::string out(s.GetString(), i);
    char buffer[16];
    for (; i < n; ++i) {
        if (const char32_t cp = BidiControlAt(p + i, n - i)) {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(cp));
            out += buffer;
            i += 2;
        } else if (p[i] == '\n') {
            out += "\\n";
        } else if (p[i] == '\r') {
            out += "\\r";
        } else if (p[i] == '\t') {
            out += "\\t";
        } else if (IsControl(p[i])) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", p[i]);
            out += buffer;
        } else {
            out += static_cast<char>(p[i]);
        }
    }
    s = CString(std::string_view(out));
}
