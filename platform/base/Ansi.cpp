#include "Ansi.h"

#include "HexDigit.h"

#include <QChar>
#include <QString>

#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The lead and end of an escape: "‹0A›" is a line feed, "‹200B›" a zero-width space, "‹xFF›" a
// byte that is not UTF-8. A lead in a name is escaped itself, so every lead starts an escape.
constexpr char32_t kLead = 0x2039;
constexpr char32_t kEnd = 0x203A;

// Whether a character shows as an escape: controls (C0, DEL, C1), line and paragraph separators,
// format characters (zero-width and bidirectional controls, the soft hyphen, ...), spaces other
// than the plain one, and what has no glyph of its own (unassigned, private use): each of them
// shows nothing, or what another name shows, or changes how the text around it reads.
bool IsEscaped(char32_t cp)
{
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == kLead)
        return true;
    if (cp < 0xA0)
        return false;
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return true;
    default:
        return false;
    }
}

void AppendEscape(std::string& out, const char* format, unsigned value)
{
    char buffer[16];
    EncodeUtf8(kLead, out);
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
    EncodeUtf8(kEnd, out);
}

// Whether the blank at i would not show: at the start or end of a name (a path's component, up to
// the separator chSep), or beside another blank (two read as one).
bool HiddenBlank(const unsigned char* p, std::size_t n, std::size_t i, char chSep)
{
    const auto sep = static_cast<unsigned char>(chSep);
    return p[i] == ' ' &&
           (i == 0 || p[i - 1] == sep || p[i - 1] == ' ' || i + 1 == n || p[i + 1] == sep || p[i + 1] == ' ');
}

// Whether a character is a look-alike of a separator, '\\' or '/', by Unicode's confusable data
// (ICU's spoof checker): a directory named "photos╱2023" must not read as two.
bool LooksLikeSeparator(char32_t cp)
{
    struct CCloseChecker {
        void operator()(USpoofChecker* p) const { uspoof_close(p); }
    };
    static const std::unique_ptr<USpoofChecker, CCloseChecker> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, CCloseChecker> p(uspoof_open(&status));
        return U_SUCCESS(status) ? std::move(p) : nullptr;
    }();
    if (!checker || cp < 0x80)
        return false;
    // Asked once a character: a search measures every name as it arrives.
    static std::mutex mutex;
    static std::unordered_map<char32_t, bool> known;
    const std::lock_guard lock(mutex);
    if (const auto it = known.find(cp); it != known.end())
        return it->second;
    UChar in[2];
    int32_t nIn = 0;
    U16_APPEND_UNSAFE(in, nIn, static_cast<UChar32>(cp));
    UChar skeleton[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uspoof_getSkeleton(checker.get(), 0, in, nIn, skeleton, 8, &status);
    return known[cp] = U_SUCCESS(status) && n == 1 && (skeleton[0] == u'\\' || skeleton[0] == u'/');
}

// The fonts' own word on which characters they can draw; none until the framework runs.
std::atomic<CGlyphTest> s_glyphTest{nullptr};

bool WithoutGlyph(char32_t cp)
{
    const CGlyphTest test = s_glyphTest.load(std::memory_order_relaxed);
    return cp >= 0xA0 && test && !test(cp);
}

// Whether a name is not in Unicode's composed form (NFC): two names that differ only so are
// drawn alike unless its combining marks show.
bool NotComposed(std::string_view name)
{
    // Below U+0300 (its first byte in UTF-8 is 0xCC) every text is composed already.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0xCC; }))
        return false;
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return text != text.normalized(QString::NormalizationForm_C);
}

bool IsMark(char32_t cp)
{
    const QChar::Category category = QChar::category(cp);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Whether text holds a letter written right to left (Hebrew, Arabic and the like).
bool HasRightToLeft(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = p[i];
        const int len = p[i] < 0x80 ? 1 : DecodeUtf8(p + i, text.size() - i, cp);
        if (len == 0)
            return false; // escaped text is valid UTF-8
        const QChar::Direction dir = QChar::direction(cp);
        if (dir == QChar::DirR || dir == QChar::DirAL)
            return true;
        i += static_cast<std::size_t>(len);
    }
    return false;
}

// Each component of a path between first-strong isolate and pop directional isolate, so that a
// right-to-left name reorders only inside itself and the path reads left to right, component
// after component ("c:\ש\שששש.txt" must not be drawn as "c:\שששש\ש.txt").
std::string IsolateComponents(const std::string& text, char chSep)
{
    static const std::string kFirstStrongIsolate = "\xE2\x81\xA8"; // U+2068
    static const std::string kPopIsolate = "\xE2\x81\xA9";         // U+2069
    std::string out;
    std::size_t nStart = 0;
    for (;;) {
        const std::size_t nEnd = text.find(chSep, nStart);
        const std::string_view part = std::string_view(text).substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        if (!part.empty())
            out += kFirstStrongIsolate + std::string(part) + kPopIsolate;
        if (nEnd == std::string::npos)
            return out;
        out += chSep;
        nStart = nEnd + 1;
    }
}

// Escapes s in place. A drive path (bDrivePath) has '\\' as its separator and "/XX" for a byte of
// the host name; a host path has '/' as its separator, and a '\\' in it is an escape.
void EscapeShown(CString& s, bool bDrivePath)
{
    const char chSep = bDrivePath ? '\\' : '/';
    const char chOther = bDrivePath ? '/' : '\\';
    const auto* p = reinterpret_cast<const unsigned char*>(s.GetString());
    const auto n = static_cast<std::size_t>(s.GetLength());
    std::size_t i = 0;
    while (i < n && p[i] >= 0x20 && p[i] < 0x7F && p[i] != chOther && !HiddenBlank(p, n, i, chSep))
        ++i;
    if (i == n)
        return; // the common case: plain ASCII, nothing copied
    std::string out(s.GetString(), i);
    const std::string_view text(s.GetString(), n);
    std::size_t nNextComponent = 0; // where the component after the one being escaped starts
    bool bNotComposed = false;      // the component being escaped is not in composed form
    while (i < n) {
        if (i >= nNextComponent) {
            const std::size_t nStart = i == 0 ? 0 : text.rfind(chSep, i - 1) + 1; // npos + 1 is 0
            const std::size_t nEnd = std::min(text.find(chSep, i), n);
            bNotComposed = NotComposed(text.substr(nStart, nEnd - nStart));
            nNextComponent = nEnd + 1;
        }
        // A drive path's "/XX" is a byte of the host name that drive paths use themselves.
        if (const int nByte = bDrivePath && p[i] == '/' && i + 2 < n ? HexByteValue(p[i + 1], p[i + 2]) : -1;
            nByte >= 0) {
            const auto byte = static_cast<unsigned char>(nByte);
            if (byte == '*' || byte == '?')
                out += static_cast<char>(byte);
            else
                AppendEscape(out, "%02X", byte); // a backslash must not read as a separator
            i += 3;
            continue;
        }
        char32_t cp = p[i];
        const int len = p[i] < 0x80 ? 1 : DecodeUtf8(p + i, n - i, cp);
        if (len == 0) {
            AppendEscape(out, "x%02X", p[i]);
            ++i;
        } else if (IsEscaped(cp) || HiddenBlank(p, n, i, chSep) || (bNotComposed && IsMark(cp)) ||
                   LooksLikeSeparator(cp) || WithoutGlyph(cp) || (!bDrivePath && cp == '\\')) {
            AppendEscape(out, "%02X", static_cast<unsigned>(cp));
            i += static_cast<std::size_t>(len);
        } else {
            out.append(reinterpret_cast<const char*>(p + i), static_cast<std::size_t>(len));
            i += static_cast<std::size_t>(len);
        }
    }
    if (HasRightToLeft(out))
        out = IsolateComponents(out, chSep);
    s = CString(std::string_view(out));
}

} // namespace

void AnsiEscapeControls(CString& s) { EscapeShown(s, true); }

void AnsiEscapeHostPath(CString& s) { EscapeShown(s, false); }

void AfxSetGlyphTest(CGlyphTest test) { s_glyphTest.store(test, std::memory_order_relaxed); }
