// Search and Cancel Search through the real framework, over the in-memory file system.

#include "AppFixture.h"
#include "CStatusBar.h"
#include "MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Members are built in the order declared and destroyed in reverse. The override is therefore made
// after the file system it refers to, and is gone before that file system and the application are.
// With use above mem, it would get a reference to an object not yet constructed.
class Walker : public testing::Test {
protected:
    void Search(const char* drives) { app.Search(drives); }
    // The text pane 0 showed at each enumeration start.
    std::vector<std::string> texts;
    void RecordTexts()
    {
        mem.onFindFirst = [this](const CString&) { texts.push_back(app.Pane0()); };
    }

    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use{mem};
};

// GetNext returns the entry at pos and moves pos on; after the tail pos is null, which ends the
// loop. The directories come out with their closing backslash, as in c:\Sub\, and the expected
// values must carry it too.
std::vector<std::string> Dirs(CFileEntryList& list)
{
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.emplace_back(list.GetNext(pos)->m_strDir.View());
    return out;
}

} // namespace

TEST_F(Walker, DepthFirstInTheFileSystemsOrder)
{
    mem.AddFile("c:\\f");
    mem.AddFile("c:\\Sub\\f");
    mem.AddFile("c:\\Sub\\Deeper\\f");
    mem.AddFile("c:\\Sub\\f2");
    mem.AddFile("c:\\z\\f");
    mem.AddFile("c:\\f2");
    RecordTexts();
    Search("c\n");

    EXPECT_EQ(mem.patterns, (std::vector<CString>{"c:\\*.*", "c:\\Sub\\*.*", "c:\\Sub\\Deeper\\*.*", "c:\\z\\*.*"}));
    // Newest first: the reverse of the order in which files were met.
    EXPECT_EQ(Dirs(app.Doc()->m_duplicates),
              (std::vector<std::string>{"c:\\z\\", "c:\\Sub\\Deeper\\", "c:\\Sub\\", "c:\\", "c:\\", "c:\\Sub\\"}));
    EXPECT_EQ(CAppFixture::Names(app.Doc()->m_duplicates), (std::vector<std::string>{"f", "f", "f", "f", "f2", "f2"}));
    // Stored prefixes keep their case; only the shown text is lower case.
    EXPECT_EQ(texts, (std::vector<std::string>{"Searching c:\\*.*...", "Searching c:\\sub\\*.*...",
                                               "Searching c:\\sub\\deeper\\*.*...", "Searching c:\\z\\*.*..."}));
    // The first number counts lines of the duplicate list, the second counts different names: four
    // f and two f2 make 6 lines, out of the 2 names f and f2.
    EXPECT_EQ(app.Pane0(), "6 found out of 2 scanned");
    EXPECT_FALSE(app.Doc()->m_bSearching);
}

TEST_F(Walker, UnreadableDirectoriesCountAsEmpty)
{
    mem.AddFile("c:\\Locked\\a");
    mem.AddFile("c:\\a");
    mem.SetUnreadable("c:\\Locked");
    mem.AddFile("d:\\a");
    mem.SetUnreadable("d:\\"); // a drive without a medium
    mem.AddFile("e:\\a");
    Search("c\nd\ne\n");
    // Only c:\a and e:\a are met, one name on two lines. Neither the locked directory nor the
    // empty drive ends the search, or drive e would be missing here.
    EXPECT_EQ(app.Pane0(), "2 found out of 1 scanned");
    EXPECT_EQ(Dirs(app.Doc()->m_duplicates), (std::vector<std::string>{"e:\\", "c:\\"}));
}

TEST_F(Walker, DriveStrings)
{
    struct Case {
        const char* drives;
        std::vector<CString> patterns;
        const char* result;
    };
    // An empty line ends the drive string: of "c\n\nd\n" only c is walked, so x is met once and
    // repeats nothing. The last drive needs no line end, as "d" shows, and an empty string opens
    // no directory at all.
    const std::vector<Case> cases = {
        {"", {}, "0 found out of 0 scanned"},
        {"c\nd\n", {"c:\\*.*", "d:\\*.*"}, "2 found out of 1 scanned"},
        {"c\n\nd\n", {"c:\\*.*"}, "0 found out of 1 scanned"},
        {"d", {"d:\\*.*"}, "0 found out of 1 scanned"},
    };
    mem.AddFile("c:\\x");
    mem.AddFile("d:\\x");
    for (const Case& c : cases) {
        // The file system adds to this list over all searches, so each case has to start from an
        // empty one.
        mem.patterns.clear();
        Search(c.drives);
        EXPECT_EQ(mem.patterns, c.patterns) << c.drives;
        EXPECT_EQ(app.Pane0(), c.result) << c.drives;
    }
}

TEST_F(Walker, CancelBeforeTheFirstTestReachesOneFile)
{
    // "." and ".." come first in a subdirectory and lead to no test of the flag: the first file
    // below the first subdirectory still reaches the catalogue.
    mem.AddFile("c:\\Sub\\first");
    mem.AddFile("c:\\Sub\\second");
    mem.AddFile("c:\\after");
    mem.AddFile("d:\\later");
    RecordTexts();
    // The document is filled in by hand because both commands must be waiting before the search
    // begins. Search stays disabled until m_bDrivesChosen is set, as EnablingFollowsTheDocument
    // checks.
    app.Doc()->m_strDrives = "c\nd\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    app.PostCommand(ID_FILE_SEARCH);
    app.PostCommand(ID_FILE_CANCELSEARCH); // taken by the root's first pump
    app.Pump();
    EXPECT_EQ(CAppFixture::Names(app.Doc()->m_catalogue), (std::vector<std::string>{"first"}));
    // No pattern for d: appears, so the cancel ended the loop over the drives as well as the walk
    // of c:.
    EXPECT_EQ(mem.patterns, (std::vector<CString>{"c:\\*.*", "c:\\Sub\\*.*"}));
    EXPECT_EQ(app.Pane0(), "Scan terminated early");
    EXPECT_FALSE(app.Doc()->m_bSearching);
}

TEST_F(Walker, CancelTakenByTheLastPumpStillGivesTheCounts)
{
    mem.AddFile("c:\\a");
    mem.AddFile("c:\\b");
    // The hook runs once the root's first pump is past, so the cancel waits until the pump at the
    // directory's end. By then a and b are both taken and no test of the flag follows: two
    // different names, none repeated, give 0 out of 2.
    mem.onFindFirst = [this](const CString&) { app.PostCommand(ID_FILE_CANCELSEARCH); };
    Search("c\n");
    EXPECT_EQ(app.Pane0(), "0 found out of 2 scanned");
}

// Every line comes with its details, the file's own as found, read-only bit included; a cancel
// taken by the last drive's last pump keeps every line, the first-found one of a name with the
// one that repeats it, and gives the counts.
TEST_F(Walker, LinesComeWithTheirDetails)
{
    // After the path come the size, the time and the date. They differ from file to file, so a
    // line that took another file's details would show: 0x0101 and 0x2101 read back below as 257
    // and 8449.
    mem.AddFile("c:\\x\\dup", 11, 0x0101, 0x2101);
    mem.AddFile("c:\\x\\gone", 12, 0x0202, 0x2202);
    mem.AddFile("c:\\y\\dup", 21, 0x0303, 0x2303);
    mem.AddFile("c:\\y\\gone", 22, 0x0404, 0x2404, _A_ARCH | _A_RDONLY);
    const auto lines = [&] {
        std::vector<std::string> out;
        for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;) {
            const CFileEntry* e = app.Doc()->m_duplicates.GetNext(pos);
            out.push_back(std::string(e->m_strDir.View()) + std::string(e->m_strName.View()) + " " +
                          std::to_string(e->m_lSize) + " " + std::to_string(e->m_wTime) + " " + std::to_string(e->m_wDate) +
                          (e->m_bReadOnly ? " ro" : ""));
        }
        return out;
    };
    const std::vector<std::string> expected = {"c:\\y\\dup 21 771 8963", "c:\\x\\dup 11 257 8449",
                                               "c:\\y\\gone 22 1028 9220 ro", "c:\\x\\gone 12 514 8706"};
    Search("c\n");
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(app.Pane0(), "4 found out of 2 scanned");

    // The third dup adds one line to the four from c:, making 5, while the names stay the two dup
    // and gone. The cancel is posted only when d:, the last drive, is opened, so no file is left
    // whose test could see it.
    mem.AddFile("d:\\dup", 41);
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "d:\\*.*")
            app.PostCommand(ID_FILE_CANCELSEARCH);
    };
    Search("c\nd\n");
    EXPECT_EQ(Dirs(app.Doc()->m_duplicates),
              (std::vector<std::string>{"d:\\", "c:\\y\\", "c:\\x\\", "c:\\y\\", "c:\\x\\"}));
    EXPECT_EQ(app.Pane0(), "5 found out of 2 scanned");
    EXPECT_FALSE(app.Doc()->m_bSearching);
}

TEST_F(Walker, EnablingFollowsTheDocument)
{
    EXPECT_FALSE(app.IsEnabled(ID_FILE_SEARCH));
    EXPECT_FALSE(app.IsEnabled(ID_FILE_CANCELSEARCH));
    app.Doc()->m_bDrivesChosen = TRUE;
    EXPECT_TRUE(app.IsEnabled(ID_FILE_SEARCH));

    // Both start as the opposite of what is expected, so the test also fails if the hook never
    // runs.
    bool bSearchDuring = true;
    bool bCancelDuring = false;
    mem.AddFile("c:\\a");
    mem.onFindFirst = [&](const CString&) {
        bSearchDuring = app.IsEnabled(ID_FILE_SEARCH);
        bCancelDuring = app.IsEnabled(ID_FILE_CANCELSEARCH);
    };
    Search("c\n");
    EXPECT_FALSE(bSearchDuring);
    EXPECT_TRUE(bCancelDuring);
    EXPECT_TRUE(app.IsEnabled(ID_FILE_SEARCH));
}

TEST_F(Walker, NewSearchEmptiesTheListsAndTheHighlightCount)
{
    mem.AddFile("c:\\a");
    mem.AddFile("c:\\S\\a");
    Search("c\n");
    // This has to be an ASSERT: the next line reads the head entry, which an empty list does not
    // have.
    ASSERT_EQ(app.Doc()->m_duplicates.GetCount(), 2);
    // The mark and the count are set together by hand, as ToggleHighlight in the view keeps them.
    // A count left at 1 after the lists are emptied would keep the delete command enabled with no
    // marked line.
    app.Doc()->m_duplicates.GetAt(app.Doc()->m_duplicates.GetHeadPosition())->m_bMark = 0xFF;
    app.Doc()->m_nMarked = 1;
    mem.Remove("c:\\S\\a");
    Search("c\n");
    // With c:\S\a removed, a is met once: it enters the catalogue as a first-found name and makes
    // no duplicate line. Anything else here would be left over from the first search.
    EXPECT_EQ(app.Doc()->m_duplicates.GetCount(), 0);
    EXPECT_EQ(app.Doc()->m_catalogue.GetCount(), 1);
    EXPECT_EQ(app.Doc()->m_nMarked, 0);
}

TEST_F(Walker, TheToolbarShowsTheSearchRunningFromItsStart)
{
    mem.AddFile("c:\\a");
    bool bSearchButton = true;
    bool bCancelButton = false;
    // The buttons are read while the search is still running, since afterwards they may have
    // changed back. They must already be up to date when the first directory is opened.
    mem.onFindFirst = [&](const CString&) {
        bSearchButton = app.ButtonEnabled(ID_FILE_SEARCH);
        bCancelButton = app.ButtonEnabled(ID_FILE_CANCELSEARCH);
    };
    Search("c\n");
    EXPECT_FALSE(bSearchButton);
    EXPECT_TRUE(bCancelButton);
}

TEST_F(Walker, CancelTakenAtTheLastPumpOfADriveStopsAtTheNextDrivesFirstFile)
{
    // The drive loop does not look at the flag between drives: the next drive's walk takes its
    // first file and stops at the test after it.
    mem.AddFile("c:\\a");
    mem.AddFile("d:\\b");
    mem.AddFile("d:\\c");
    mem.onFindFirst = [this](const CString& pattern) {
        if (pattern == "c:\\*.*")
            app.PostCommand(ID_FILE_CANCELSEARCH); // the root's first pump is past: its last takes it
    };
    Search("c\nd\n");
    // b is taken before the flag is looked at, c is not. Since a test did see the flag, the pane
    // tells of an early end instead of giving counts.
    EXPECT_EQ(CAppFixture::Names(app.Doc()->m_catalogue), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(app.Pane0(), "Scan terminated early");
}

TEST_F(Walker, StatusTextsAtEachDirectorysEndAndWhileUnwinding)
{
    mem.AddFile("c:\\A\\B\\f1");
    mem.AddFile("c:\\A\\B\\f2");
    mem.AddFile("c:\\A\\g");
    mem.AddFile("c:\\h");
    std::vector<std::string> shown;
    // Only changes of pane 0 are kept: a text set twice in a row is recorded once, so the expected
    // lists hold no neighbours that are equal.
    app.StatusBar()->onPaneText = [&](int nIndex, const CString& text) {
        if (nIndex == 0 && (shown.empty() || shown.back() != text.View()))
            shown.emplace_back(text.View());
    };
    struct Case {
        const char* what;
        bool bCancel;
        std::vector<std::string> shown;
    };
    // The four files have four different names, so the full run ends with 0 found out of 4.
    const Case cases[] = {
        {"to its end: each directory's end shows it again", false,
         {"Searching c:\\*.*...", "Searching c:\\a\\*.*...", "Searching c:\\a\\b\\*.*...", "Searching c:\\a\\*.*...",
          "Searching c:\\*.*...", "0 found out of 4 scanned"}},
        {"cancelled at B's last pump: each directory unwinding shows it again", true,
         {"Searching c:\\*.*...", "Searching c:\\a\\*.*...", "Searching c:\\a\\b\\*.*...", "Search cancelled",
          "Searching c:\\*.*...", "Scan terminated early"}},
    };
    for (const Case& c : cases) {
        mem.onFindFirst = [&](const CString& pattern) {
            // The pattern keeps the case of the stored names, unlike the pane's text, so it must
            // be compared with c:\A\B and not c:\a\b.
            if (c.bCancel && pattern == "c:\\A\\B\\*.*")
                app.PostCommand(ID_FILE_CANCELSEARCH);
        };
        shown.clear();
        Search("c\n");
        EXPECT_EQ(shown, c.shown) << c.what;
    }
    // The hook refers to the local shown, which dies with this function, while the status bar
    // belongs to the fixture and lives on. A pane text set during teardown would otherwise write
    // to a dead vector.
    app.StatusBar()->onPaneText = nullptr;
}
