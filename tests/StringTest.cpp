// Counted strings, the name order and the display case conversions.

#include "Ansi.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>

TEST(CString, OperationsTheProgramUses)
{
    const CString s("[-c-]  DATA");
    EXPECT_EQ(s.GetLength(), 11);
    EXPECT_EQ(s.Mid(2), "c-]  DATA");
    EXPECT_EQ(s.Mid(2, 1), "c");
    EXPECT_EQ(s.Mid(2).SpanExcluding("-"), "c");
    EXPECT_EQ(s.Right(4), "DATA");
    EXPECT_EQ(s.Right(40), s);
    EXPECT_EQ(s.Mid(40), "");
    EXPECT_EQ(s.Find("DATA"), 7);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(CString("abc").SpanExcluding("xyz"), "abc");

    CString t("a");
    t += t;
    t += '\n';
    EXPECT_EQ(t, "aa\n");
    CString f;
    f.Format("%d found out of %d scanned", 12, 345);
    EXPECT_EQ(f, "12 found out of 345 scanned");
}

TEST(CString, CopiesShareOneBufferUntilChanged)
{
    const CString dir("c:\\windows\\");
    CString a = dir;
    const CString b = dir;
    EXPECT_TRUE(a.SharesBufferWith(b));
    a += "system\\";
    EXPECT_FALSE(a.SharesBufferWith(b));
    EXPECT_EQ(b, "c:\\windows\\");
    EXPECT_EQ(a, "c:\\windows\\system\\");

    // A name given to a string again keeps its buffer where no copy shares it; a copy that
    // shares it keeps the bytes it had.
    CString name("longer-name.txt");
    const char* pBuffer = name.GetString();
    name.SetString("a.txt", 5);
    EXPECT_EQ(name, "a.txt");
    EXPECT_EQ(name.GetString(), pBuffer);
    const CString kept = name;
    name.SetString("b.txt", 5);
    EXPECT_EQ(kept, "a.txt");
    EXPECT_EQ(name, "b.txt");
    name.SetString(name.GetString() + 2, 3); // from its own bytes
    EXPECT_EQ(name, "txt");

    // In its owner's storage: shared by copies, never written through one, never freed.
    alignas(8) char storage[64];
    {
        const CString owned = CString::InStorage(storage, "dup.txt");
        CString copy = owned;
        EXPECT_TRUE(copy.SharesBufferWith(owned));
        copy.SetString("other", 5);
        AnsiUpper(copy);
        EXPECT_EQ(owned, "dup.txt");
        EXPECT_EQ(copy, "OTHER");
        CString last = owned;
        AnsiUpper(last);
        EXPECT_EQ(owned, "dup.txt");
    } // the last release frees nothing (the storage is on this stack: a sanitized run would tell)
}

TEST(CString, HoldsAnyBytes)
{
    const char bytes[] = {'a', '\0', 'b'};
    const CString s(bytes, 3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.View(), std::string_view(bytes, 3));
}

TEST(Ansi, LstrcmpIsBytewiseAndCaseSensitive)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "abc", 0},   {"abc", "abd", -1},  {"ABC", "abc", -1}, // upper case sorts first
        {"abc", "ab", 1},    {"ab", "abc", -1},   // a leading part sorts first
        {"\xc3\xa9", "z", 1},                     // bytes compare unsigned
        {"", "", 0},         {"", "a", -1},
    };
    for (const Case& c : cases) {
        const int r = lstrcmp(CString(c.a), CString(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Ansi, CaseConversionKeepsWhatIsNotALetter)
{
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"ReadMe.TXT", "README.TXT", "readme.txt"},
        {"c:\\Dos\\", "C:\\DOS\\", "c:\\dos\\"},
        {"\xc3\xa4pfel", "\xc3\x84PFEL", "\xc3\xa4pfel"},           // a valid UTF-8 letter converts
        {"x\xff\xfey", "X\xff\xfeY", "x\xff\xfey"},                 // bytes that are not UTF-8 stay
        {"\xc3", "\xc3", "\xc3"},                                   // a cut sequence stays
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CString up(c.in);
        AnsiUpper(up);
        EXPECT_EQ(up, c.upper) << c.in;
        CString low(c.in);
        AnsiLower(low);
        EXPECT_EQ(low, c.lower) << c.in;
    }
}

namespace {

std::string Shown(const std::string& bytes)
{
    CString s(bytes);
    AnsiEscapeControls(s);
    return std::string(s.View());
}

// Whether text is valid UTF-8 holding nothing that breaks a line, joins or reorders text, or
// shows nothing: what an escape must never leave in place.
bool Tame(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || i + len > text.size())
            return false;
        for (const char* bad : {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\x8b", "\xe2\x80\x8f", "\xe2\x80\xae",
                                "\xe2\x81\xa6", "\xef\xbb\xbf", "\xc2\xa0"})
            if (text.compare(i, len, bad) == 0)
                return false;
        i += len;
    }
    return true;
}

} // namespace

TEST(Ansi, EveryNameAndPathShowsAsATextOfItsOwn)
{
    // Random names built from the pieces that have made names look alike: escapes' own letters,
    // the lead, line breaks, invisible and reordering characters, bytes that are not UTF-8, a
    // drive path's '\', '*' and '?'. No two different names may show alike, and none may show a
    // separator, a line break or a change of direction.
    const char* const pieces[] = {"a", "A", "0A", "x", "F", "5C", "\n", "\r", "\x7f", "\xc2\x85", "\xe2\x80\xb9",
                                  "\xe2\x80\xba", "\xe2\x80\xa8", "\xe2\x80\x8b", "\xe2\x80\x8f", "\xe2\x80\xae",
                                  "\xc2\xa0", "\xff", "\xe2\x80", "\xc3\xa9", " ", "/5C", "/3F", "/2A", "n"};
    std::mt19937 random(20261217);
    std::unordered_map<std::string, std::string> nameOf; // shown text -> name
    constexpr int kNames = 300000;
    int nCollisions = 0;
    int nUntamed = 0;
    for (int i = 0; i < kNames; ++i) {
        std::string name;
        for (int n = static_cast<int>(random() % 7); n > 0; --n)
            name += pieces[random() % std::size(pieces)];
        const std::string shown = Shown(name);
        const auto [it, bNew] = nameOf.emplace(shown, name);
        nCollisions += !bNew && it->second != name;
        nUntamed += !Tame(shown) || shown.find('\\') != std::string::npos;
    }
    std::printf("escapes: %d names tried, %zu distinct shown texts\n", kNames, nameOf.size());
    EXPECT_EQ(nCollisions, 0);
    EXPECT_EQ(nUntamed, 0);

    // A path shows exactly its own separators: each component's text stands between them.
    for (int i = 0; i < 20000; ++i) {
        std::string path = "c:";
        std::size_t nParts = 1 + random() % 4;
        for (std::size_t p = 0; p < nParts; ++p) {
            path += '\\';
            for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
                path += pieces[random() % std::size(pieces)];
        }
        const std::string shown = Shown(path);
        ASSERT_EQ(static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\\')), nParts) << shown;
    }
}

TEST(Ansi, EscapesAsShown)
{
    const std::pair<std::string, std::string> cases[] = {
        {"bad\nname", "bad‹0A›name"},       // not the directory "bad" holding "nname"
        {"bad\\nname", "bad\\nname"},       // that one, as a path
        {"Why/3F", "Why?"},                 // a drive path's '?', '*' and '\'
        {"st/2Aar", "st*ar"},
        {"back/5Cslash", "back‹5C›slash"},
        {"a\xe2\x80\xa8z", "a‹2028›z"},
        {"\xe2\x80\x8f(1)", "‹200F›(1)"},
        {"\xe2\x80\xb9", "‹2039›"},
        {"ok \xc3\xa9\xe2\x80\xba", "ok \xc3\xa9\xe2\x80\xba"}, // an end without a lead stays
        {"\xe2\x80", "‹xE2›‹x80›"},
        {"plain", "plain"},
        {"dup.txt ", "dup.txt‹20›"},        // blanks at the ends of a name, and runs of them
        {" dup.txt", "‹20›dup.txt"},
        {"c:\\my dir \\a  b.txt", "c:\\my dir‹20›\\a‹20›‹20›b.txt"},
        // Look-alikes of the separators, by Unicode's confusable data.
        {"photos\xe2\x95\xb1" "2023", "photos‹2571›2023"},
        {"a\xe2\xa7\xb5" "b\xef\xb9\xa8" "c\xef\xbc\xbc" "d\xe2\x88\x96" "e", "a‹29F5›b‹FE68›c‹FF3C›d‹2216›e"},
        {"x\xe2\x88\x95y", "x‹2215›y"},
        // Names that differ only in composition: a name not in composed form shows its marks.
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"cafe\xcc\x81", "cafe‹301›"},
        {"c:\\cafe\xcc\x81\\caf\xc3\xa9", "c:\\cafe‹301›\\caf\xc3\xa9"},
        // Right-to-left names: each component isolated, so that the path reads left to right.
        {"c:\\\xd7\xa9\\\xd7\xa9\xd7\xa9.txt", "\u2068c:\u2069\\\u2068\xd7\xa9\u2069\\\u2068\xd7\xa9\xd7\xa9.txt\u2069"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(Shown(name), shown) << name;

    // Host paths and labels: '/' separates, nothing is decoded, a backslash is a character.
    const std::pair<std::string, std::string> hostCases[] = {
        {"/home/me/adv5/d/f142.txt", "/home/me/adv5/d/f142.txt"}, // not "‹AD›v5", "‹F1›42"
        {"/5C/2A/3F/41", "/5C/2A/3F/41"},
        {"/ lead/trail /x", "/‹20›lead/trail‹20›/x"},
        {"/\xff", "/‹xFF›"},
        {"/back\\slash", "/back‹5C›slash"},
        {"/my dir /a  b", "/my dir‹20›/a‹20›‹20›b"},
        {"/bad\nname", "/bad‹0A›name"},
        {"/\xd7\xa9/x", "/\u2068\xd7\xa9\u2069/\u2068x\u2069"},
        {"OLD LABEL", "OLD LABEL"},
    };
    for (const auto& [path, shown] : hostCases) {
        CString s(path);
        AnsiEscapeHostPath(s);
        EXPECT_EQ(s.View(), shown) << path;
    }
}
