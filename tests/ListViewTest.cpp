// The duplicate list view: what a paint draws, scrolling by keys, highlighting by clicks.

#include "Ansi.h"
#include "AppFixture.h"
#include "CDC.h"
#include "PaintRecorder.h"
#include "PlatformAccess.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Fills the document's duplicate list, paints the view under a recorder and checks the recorded
// texts, which come four to a line: name, date with time, size, directory. Keys, clicks and wheel
// turns go in as posted messages, and the tests then read the scroll position, the marks or
// another paint. The line height and the scroll range come from painting a list that has entries,
// so a test that depends on them fills and paints before it sends input. googletest builds a new
// fixture for each test, so no list or scroll position carries over.
class ListView : public testing::Test {
protected:
    // Puts n entries into the duplicate list directly: names n0000, n0001, ...
    void Fill(int n, std::uint64_t size = 0, WORD wTime = 0, WORD wDate = 0)
    {
        char name[16];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "n%04d", i);
            app.Doc()->m_duplicates.Append(
                std::make_unique<CFileEntry>(CString(name), wTime, wDate, size, CString("C:\\Dir\\"), 0),
                static_cast<std::uint32_t>(i));
        }
    }
    // The recorder has to exist before UpdateWindow, as it collects the texts while the view
    // draws; the copy returned outlives it.
    std::vector<CDC::CTextRecord> Paint()
    {
        CPaintRecorder r;
        app.View()->UpdateWindow();
        return r.texts;
    }
    // PostMessage only queues the key. Pump lets the view handle it, so the caller can check the
    // result at once.
    void Key(UINT vk)
    {
        app.View()->PostMessage(WM_KEYDOWN, vk, 1);
        app.Pump();
    }
    // y is in client coordinates, without the scroll offset; x stays at 5, inside the name column.
    void Click(int y)
    {
        app.View()->PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM32(5, y));
        app.Pump();
    }
    int ScrollY() const { return app.View()->GetScrollPosition().y; }
    // Zero until a paint of a list with entries has measured the font, so callers paint first and
    // several assert that it is positive.
    int LineHeight() const { return app.View()->m_tm.tmHeight; }

    CAppFixture app;
};

} // namespace

TEST_F(ListView, ColumnFormats)
{
    struct Case {
        std::uint64_t size;
        WORD wTime;
        WORD wDate;
        const char* written;
        const char* kb;
    };
    // Times pack the hour from bit 11 and the minute from bit 5; dates pack years since 1980 from
    // bit 9, the month from bit 5 and the day below. So (1 << 9) | (2 << 5) | 3 reads 1981.02.03.
    // Sizes are divided by 1024 and shown to three places: 64 bytes are 0.0625, shown as 0.063.
    const Case cases[] = {
        {0, 0, 0, "1980.00.00  00:00", "  0.000KB"},
        {1, 59 << 5, (1 << 9) | (2 << 5) | 3, "1981.02.03  00:59", "  0.001KB"},
        {64, (23 << 11) | (7 << 5), 0, "1980.00.00  23:07", "  0.063KB"}, // halves round up
        {1048576, 0, 0, "1980.00.00  00:00", "1024.000KB"},
        {2147483648ULL, 0, 0, "1980.00.00  00:00", "2097152.000KB"},
        {5368709120ULL, 0, 0, "1980.00.00  00:00", "5242880.000KB"}, // over 4 GiB keeps its size
    };
    for (const Case& c : cases) {
        // Leaves one entry per case, so that the four texts below belong to it alone.
        app.Doc()->m_duplicates.DeleteAll();
        Fill(1, c.size, c.wTime, c.wDate);
        const auto texts = Paint();
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0].text, "N0000");
        EXPECT_EQ(texts[1].text, c.written);
        EXPECT_EQ(texts[2].text, c.kb);
        EXPECT_EQ(texts[3].text, "c:\\dir\\"); // shown lower case, kept as found
    }
    // Reads the entry of the last case, to show that painting changed the case of a copy and not
    // of the stored directory.
    EXPECT_EQ(app.Doc()->m_duplicates.GetAt(app.Doc()->m_duplicates.GetHeadPosition())->m_strDir, "C:\\Dir\\");
}

TEST_F(ListView, LayoutAndHighlight)
{
    Fill(3);
    // Sets the mark on the entry itself, without a click, so the colours checked below follow from
    // m_bMark alone.
    app.Doc()->m_duplicates.GetAt(app.Doc()->m_duplicates.FindIndex(1))->m_bMark = 0xFF;
    const auto texts = Paint();
    ASSERT_EQ(texts.size(), 12u);
    const TEXTMETRIC& tm = app.View()->m_tm;
    CClientDC dc(app.View());
    for (int line = 0; line < 3; ++line) {
        const auto* t = &texts[line * 4];
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(t[col].y, line * tm.tmHeight);
        EXPECT_EQ(t[0].x, 0);
        EXPECT_EQ(t[1].x, 20 * tm.tmAveCharWidth);
        // Sizes are right-aligned: the start varies with the text, but the right edge stays at 49
        // average widths, one short of the directory column at 50.
        EXPECT_EQ(t[2].x + dc.GetTextExtent(t[2].text).cx, 49 * tm.tmAveCharWidth);
        EXPECT_EQ(t[3].x, 50 * tm.tmAveCharWidth);
        const bool bHighlighted = line == 1;
        for (int col = 0; col < 4; ++col) {
            EXPECT_EQ(t[col].nBkMode, OPAQUE);
            EXPECT_EQ(t[col].crText, bHighlighted ? RGB(255, 255, 255) : RGB(0, 0, 0));
            EXPECT_EQ(t[col].crBk, bHighlighted ? RGB(0, 0, 0) : RGB(255, 255, 255));
        }
    }
    // Three entries give a height of four lines, the fourth being the empty one at the end. The
    // width of 0 leaves nothing to scroll sideways.
    EXPECT_EQ(app.Doc()->m_sizeDoc, (CSize{0, 4 * tm.tmHeight}));
}

TEST_F(ListView, ScrollingKeys)
{
    Fill(200);
    Paint();
    const int h = LineHeight();
    ASSERT_GT(h, 0);
    CRect rc;
    app.View()->GetClientRect(&rc);
    const int nLimit = 201 * h - rc.Height(); // n entries scroll over n + 1 lines
    struct Step {
        UINT vk;
        int y;
    };
    // The steps build on each other, each starting where the one before it stopped. After VK_PRIOR
    // the first VK_NEXT returns to nLimit - h; the second has only h left to go and stops at
    // nLimit instead of moving a full page.
    const Step steps[] = {
        {VK_UP, 0},                       // at the top nothing changes
        {VK_DOWN, h},   {VK_DOWN, 2 * h}, {VK_HOME, 0},
        {VK_END, nLimit}, {VK_DOWN, nLimit}, // at the end nothing changes
        {VK_UP, nLimit - h},
        {VK_LEFT, nLimit - h}, {VK_RIGHT, nLimit - h},
        {VK_PRIOR, nLimit - h - rc.Height()}, {VK_NEXT, nLimit - h}, {VK_NEXT, nLimit},
    };
    for (const Step& s : steps) {
        Key(s.vk);
        EXPECT_EQ(ScrollY(), s.y) << "key " << s.vk;
    }
    // Scrolled to the end, the last entry is drawn and an empty line below it.
    const auto texts = Paint();
    ASSERT_FALSE(texts.empty());
    // Recorded positions count from the top of the list and not of the window, so entry 199 is at
    // 199 * h however far the view is scrolled.
    EXPECT_EQ(texts.back().y, 199 * h);
}

TEST_F(ListView, TheWheelScrollsThreeLinesANotch)
{
    Fill(200);
    Paint();
    const int h = LineHeight();
    ASSERT_GT(h, 0);
    struct Turn {
        short delta; // a notch is 120; touchpads turn in smaller steps that add up
        int y;
    };
    // Positions add up over the turns: -240 is two notches, six lines from 3 * h to 9 * h. The
    // first -60 is half a notch and moves nothing; the second completes it and gives 12 * h.
    const Turn turns[] = {{120, 0}, {-120, 3 * h}, {-240, 9 * h}, {-60, 9 * h}, {-60, 12 * h}, {120, 9 * h}};
    for (const Turn& t : turns) {
        // The delta travels in the high word. Going through uint16_t first keeps the sign of a
        // negative delta from spreading above it: -120 becomes 0xFF88, then 0xFF880000.
        app.View()->PostMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(t.delta)) << 16,
                                MAKELPARAM32(5, 5));
        app.Pump();
        EXPECT_EQ(ScrollY(), t.y) << "turn " << t.delta;
    }
}

TEST_F(ListView, ClicksToggleTheLineUnderThePointer)
{
    Paint(); // an empty list measures nothing
    Fill(100);
    Click(5); // before any paint measured the font: nothing toggles
    EXPECT_EQ(app.Doc()->m_nMarked, 0);
    Paint();
    const int h = LineHeight();
    // Two lines down put the top of the window at 2 * h, so a click at h / 2 falls at 2.5 * h,
    // inside entry 2.
    Key(VK_DOWN);
    Key(VK_DOWN);
    Click(h / 2); // the first visible line is entry 2
    auto& list = app.Doc()->m_duplicates;
    EXPECT_EQ(list.GetAt(list.FindIndex(2))->m_bMark, 0xFF);
    EXPECT_EQ(app.Doc()->m_nMarked, 1);
    Click(h / 2);
    EXPECT_EQ(list.GetAt(list.FindIndex(2))->m_bMark, 0);
    EXPECT_EQ(app.Doc()->m_nMarked, 0);
    Key(VK_END);
    CRect rc;
    app.View()->GetClientRect(&rc);
    Click(rc.bottom - 1); // on the empty line below the last entry
    EXPECT_EQ(app.Doc()->m_nMarked, 0);
}

TEST_F(ListView, TheScrollBarShowsOnlyWhenTheListScrolls)
{
    // The bar is not a child of the view's own widget, so the search starts from that widget's
    // parent.
    auto* pBar = app.View()->GetWidget(AfxPlatformKey())->parentWidget()->findChild<QScrollBar*>();
    ASSERT_NE(pBar, nullptr);
    EXPECT_FALSE(pBar->isVisible());
    Fill(3);
    Paint();
    EXPECT_FALSE(pBar->isVisible());
    Fill(300);
    Paint();
    EXPECT_TRUE(pBar->isVisible());
}

TEST_F(ListView, EmptyListKeepsTheLastScrollRange)
{
    Fill(300);
    Paint();
    const CSize total = app.View()->GetTotalSize();
    app.Doc()->m_duplicates.DeleteAll();
    // With no entries the paint draws nothing and leaves the total size of the 300 entries in
    // place.
    EXPECT_TRUE(Paint().empty());
    EXPECT_EQ(app.View()->GetTotalSize(), total);
}

TEST_F(ListView, LongListsBeyondSixteenBits)
{
    // Enough lines to pass 16-bit positions: at a line height of 14 the last entry is at 4999 * 14
    // = 69986, above 65535.
    Fill(5000);
    Paint();
    Key(VK_END);
    const int h = LineHeight();
    const auto texts = Paint();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().y, 4999 * h);
    CRect rc;
    app.View()->GetClientRect(&rc);
    // The list ends at 5001 * h, the window's bottom after VK_END. One and a half lines above that
    // is 4999.5 * h, the middle of the last entry.
    Click(rc.bottom - h - h / 2); // the last entry's line
    EXPECT_EQ(app.Doc()->m_duplicates.GetAt(app.Doc()->m_duplicates.GetTailPosition())->m_bMark, 0xFF);
}

namespace {

// Each text's span on its line, as drawn.
struct Span {
    int left;
    int right;
};

// Compares neighbours in drawing order, so it relies on the texts of a line being recorded from
// left to right. The comparison is strict: texts that merely touch fail too.
void ExpectNoOverlap(const std::vector<CDC::CTextRecord>& texts)
{
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i].y != texts[i + 1].y)
            continue;
        EXPECT_LT(texts[i].x + texts[i].cx, texts[i + 1].x)
            << "'" << texts[i].text.GetString() << "' reaches into '" << texts[i + 1].text.GetString() << "'";
    }
}

} // namespace

TEST_F(ListView, NoTextOfALineHidesAnother)
{
    const std::string longest(255, 'x');
    struct Row {
        std::string name;
        std::uint64_t size;
    };
    // The last two names have 255 characters each and differ only in the final one; the last size
    // is the largest 64 bits can hold.
    const Row rows[] = {
        {"IMG_20231224_153012.JPG", 1048576},
        {"IMG_20231224_153013.JPG", 5368709120ULL},
        {"a.txt", 999},
        {"Ein_sehr_langer_Dateiname_mit_Umlauten_\xc3\xa4\xc3\xb6\xc3\xbc_und_mehr_2023_Teil_07.pdf", 123456789},
        {longest + "", 0},
        {std::string(254, 'x') + "y", ~std::uint64_t{0}},
    };
    for (const Row& r : rows)
        app.Doc()->AddDuplicate(std::make_unique<CFileEntry>(CString(r.name.c_str()), (23 << 11) | (59 << 5),
                                                             (43 << 9) | (12 << 5) | 24, r.size,
                                                             CString("c:\\photos\\"), 0));
    const auto texts = Paint();
    ASSERT_EQ(texts.size(), 4 * std::size(rows));
    ExpectNoOverlap(texts);

    const int nAve = app.View()->m_tm.tmAveCharWidth;
    std::vector<std::string> shownNames;
    for (std::size_t i = 0; i < texts.size(); i += 4) {
        const std::string shown = texts[i].text.GetString();
        // Allows one average width beyond the 40 of the name column.
        EXPECT_LE(texts[i].cx, 40 * nAve + nAve) << shown;
        shownNames.push_back(shown);
    }
    // Long names keep their beginning and their end, so names that differ at the end still differ.
    std::sort(shownNames.begin(), shownNames.end());
    // Sorting puts equal names side by side, so finding no adjacent pair proves that all shown
    // names differ.
    EXPECT_EQ(std::adjacent_find(shownNames.begin(), shownNames.end()), shownNames.end());
    for (const std::string& s : shownNames) {
        // The three bytes are the UTF-8 ellipsis that stands for the part cut out; names without
        // it were shown whole.
        if (s.find("\xe2\x80\xa6") == std::string::npos)
            continue;
        EXPECT_TRUE(s.starts_with("X") || s.starts_with("EIN_")) << s;
        EXPECT_TRUE(s.ends_with("XX") || s.ends_with("XY") || s.ends_with(".PDF")) << s;
    }
    EXPECT_NE(std::find(shownNames.begin(), shownNames.end(), "IMG_20231224_153013.JPG"), shownNames.end());
}

TEST_F(ListView, ACutNameKeepsWhereItDiffersFromItsNeighbours)
{
    // Each pair is two groups (two lines each) whose names are too long for the column and differ
    // in one place only: the cut keeps that place, so the two groups never read alike.
    struct Pair {
        const char* what;
        std::string first;
        std::string second;
    };
    const std::string same(200, 'x');
    const std::vector<Pair> pairs = {
        {"in the middle", "Holiday photos 2023 - disc 1 of 3 - selected for the family album.zip",
         "Holiday photos 2023 - disc 2 of 3 - selected for the family album.zip"},
        {"near the end", "A report that goes on and on about the quarterly figures, version 1.pdf",
         "A report that goes on and on about the quarterly figures, version 2.pdf"},
        {"after two hundred equal characters", same + "1" + same + ".txt", same + "2" + same + ".txt"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        app.Doc()->m_duplicates.DeleteAll();
        for (const std::string* name : {&p.first, &p.first, &p.second, &p.second})
            app.Doc()->AddDuplicate(std::make_unique<CFileEntry>(CString(name->c_str()), 0, 0, 1, CString("c:\\d\\"), 0));
        const auto texts = Paint();
        ASSERT_EQ(texts.size(), 16u);
        const std::string a = texts[0].text.GetString(), b = texts[8].text.GetString();
        EXPECT_EQ(texts[4].text, texts[0].text); // one group reads as one name
        EXPECT_NE(a, b);
        for (const std::string& shown : {a, b}) {
            EXPECT_NE(shown.find("\xe2\x80\xa6"), std::string::npos) << shown; // cut...
            // Names show in upper case, so the pair that starts with a small x needs its expected
            // letter changed; the others already start with a capital.
            EXPECT_TRUE(shown.starts_with(p.first.substr(0, 1) == "x" ? "X" : p.first.substr(0, 1))) << shown;
            EXPECT_TRUE(shown.ends_with(".ZIP") || shown.ends_with(".PDF") || shown.ends_with(".TXT")) << shown;
        }
        EXPECT_LE(texts[0].cx, 40 * app.View()->m_tm.tmAveCharWidth);
        // Resting the pointer on a cut name shows it whole.
        const int y = LineHeight() * 2 + 1;
        CString whole(p.second);
        AnsiUpper(whole);
        EXPECT_EQ(app.View()->GetToolTipText(CPoint{5, y}), whole);
        QWidget* pCanvas = app.View()->GetWidget(AfxPlatformKey());
        QHelpEvent help(QEvent::ToolTip, QPoint(5, y), pCanvas->mapToGlobal(QPoint(5, y)));
        // sendEvent delivers the event before it returns, so the tooltip's text can be read right
        // after it.
        QCoreApplication::sendEvent(pCanvas, &help);
        EXPECT_EQ(QToolTip::text().toStdString(), std::string(whole.View()));
    }
    // A name that fits is never cut.
    app.Doc()->m_duplicates.DeleteAll();
    app.Doc()->AddDuplicate(std::make_unique<CFileEntry>(CString("short.txt"), 0, 0, 1, CString("c:\\d\\"), 0));
    EXPECT_EQ(Paint()[0].text, "SHORT.TXT");
    EXPECT_EQ(app.View()->GetToolTipText(CPoint{5, 1}), "");
}

TEST_F(ListView, BlanksShownAsEscapesWidenTheNameColumn)
{
    // Blanks at the end of a name show as escapes, far wider than blanks: the name column is
    // measured by what shows, so the date column starts after it.
    app.Doc()->AddDuplicate(std::make_unique<CFileEntry>(CString("abcdefghijklmno   "), 0, 0, 1, CString("c:\\"), 0));
    const auto texts = Paint();
    // Three blanks become three escapes of four characters, making 27 characters out of 18: the
    // name as stored would fit the usual 20 average widths, the name as shown does not.
    ASSERT_EQ(texts[0].text, "ABCDEFGHIJKLMNO‹20›‹20›‹20›");
    ExpectNoOverlap(texts);
}

TEST_F(ListView, ColumnsStayPutWhileScrollingAndWidenForWiderTexts)
{
    Fill(300);
    app.Doc()->AddDuplicate(std::make_unique<CFileEntry>(CString("a_name_wider_than_the_rest.dat"), 0, 0,
                                                         10737418240ULL, CString("c:\\"), 0));
    const auto top = Paint();
    ASSERT_EQ(top[0].text, "A_NAME_WIDER_THAN_THE_REST.DAT");
    ExpectNoOverlap(top);
    Key(VK_END);
    const auto bottom = Paint();
    ASSERT_GE(bottom.size(), 4u);
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(bottom[bottom.size() - 4 + col].x, top[4 + col].x + (col == 2 ? top[6].cx - bottom[bottom.size() - 2].cx : 0));
    // A new search starts from the home columns again.
    app.Doc()->EmptyLists();
    Fill(1);
    // Brings the view to the top, whatever offset the long list left.
    Key(VK_HOME);
    const auto fresh = Paint();
    ASSERT_EQ(fresh.size(), 4u);
    EXPECT_EQ(fresh[1].x, 20 * app.View()->m_tm.tmAveCharWidth);
}
