// Counted strings, the name order and the display case conversions.

#include "Ansi.h"
#include "CString.h"

#include <gtest/gtest.h>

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
