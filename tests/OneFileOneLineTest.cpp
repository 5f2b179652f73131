// One file, one line: no second road to a directory lists its files again, no second search
// runs inside a first, Delete never takes a file as its own copy, and no name reads as another.

#include "AppFixture.h"
#include "CDC.h"
#include "PaintRecorder.h"
#include "DriveMap.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Paths(CFileEntryList& list)
{
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CFileEntry* e = list.GetNext(pos);
        out.emplace_back((e->m_strDir + e->m_strName).View());
    }
    return out;
}

} // namespace

TEST(OneFileOneLine, ADirectoryMovedDuringTheWalkIsWalkedOnce)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    mem.AddFile("c:\\A\\sub\\f");
    mem.AddFile("c:\\B\\f");
    // Once A\sub has been walked, it moves to B, which is read after it.
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\B\\*.*")
            mem.Move("c:\\A\\sub", "c:\\B\\sub");
    };
    app.Search("c\n");
    EXPECT_EQ(Paths(app.Doc()->m_duplicates), (std::vector<std::string>{"c:\\B\\f", "c:\\A\\sub\\f"}));
    EXPECT_EQ(app.Pane0(), "2 found out of 1 scanned");
}

TEST(OneFileOneLine, ADriveInsideAnotherIsNotWalkedAgain)
{
    // A map set directly is not checked for overlap: the walk itself must not list a file twice.
    CTempTree tree;
    tree.File("a/x/f");
    tree.File("a/inner/f");
    CDriveMap map;
    map.Set('c', CString(tree.Path("a").string()));
    map.Set('d', CString(tree.Path("a/inner").string()));
    AfxSetDriveMap(map);
    CAppFixture app;
    app.Search("c\nd\n");
    EXPECT_EQ(app.Doc()->m_duplicates.GetCount(), 2);
    EXPECT_EQ(app.Pane0(), "2 found out of 1 scanned");
    EXPECT_TRUE(CAppFixture::NoPathTwice(app.Doc()->m_duplicates));
}

TEST(OneFileOneLine, SearchQueuedBehindSearchDoesNothing)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    for (const char* f : {"c:\\A\\x", "c:\\B\\x", "c:\\C\\y", "c:\\D\\y"})
        mem.AddFile(f);
    app.Doc()->m_strDrives = "c\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    // Two quick clicks: the second arrives while the first search runs and Search is disabled.
    app.PostCommand(ID_FILE_SEARCH);
    app.PostCommand(ID_FILE_SEARCH);
    app.Pump();
    EXPECT_EQ(std::count(mem.patterns.begin(), mem.patterns.end(), CString("c:\\*.*")), 1);
    EXPECT_EQ(app.Pane0(), "4 found out of 2 scanned");
    EXPECT_TRUE(CAppFixture::NoPathTwice(app.Doc()->m_duplicates));
}

TEST(OneFileOneLine, ControlCharactersInNamesShowAsEscapes)
{
    struct Case {
        const char* what;
        std::string name;
        std::string listed; // in the list: upper case, then escaped
        std::string shown;  // in the status text: lower case, then escaped
        std::string exact;  // in the question: the exact bytes, escaped
    };
    const std::vector<Case> cases = {
        {"newline", "a\nc:", "A‹0A›C:", "a‹0A›c:", "a‹0A›c:"},
        {"escape sequence", "b\x1b[31m", "B‹1B›[31M", "b‹1B›[31m", "b‹1B›[31m"},
        {"tab, return and delete", "T\t\r\x7f", "T‹09›‹0D›‹7F›", "t‹09›‹0D›‹7F›", "T‹09›‹0D›‹7F›"},
        {"a C1 control", "c\xc2\x85", "C‹85›", "c‹85›", "c‹85›"},
        {"right-to-left override", "x\xe2\x80\xaetxt.exe", "X‹202E›TXT.EXE", "x‹202E›txt.exe", "x‹202E›txt.exe"},
        {"right-to-left mark", "(1\xe2\x80\x8f)", "(1‹200F›)", "(1‹200F›)", "(1‹200F›)"},
        {"isolates", "\xe2\x81\xa6y\xe2\x81\xa9", "‹2066›Y‹2069›", "‹2066›y‹2069›", "‹2066›y‹2069›"},
        {"line separator", "l\xe2\x80\xa8s", "L‹2028›S", "l‹2028›s", "l‹2028›s"},
        {"zero width space", "z\xe2\x80\x8bw", "Z‹200B›W", "z‹200B›w", "z‹200B›w"},
        {"no-break space", "n\xc2\xa0" "b", "N‹A0›B", "n‹A0›b", "n‹A0›b"},
        {"bytes that are not UTF-8", "u\xff\xfe", "U‹xFF›‹xFE›", "u‹xFF›‹xFE›", "u‹xFF›‹xFE›"},
        {"the escape's own lead", "‹0A›", "‹2039›0A›", "‹2039›0a›", "‹2039›0A›"},
        {"plain UTF-8 stays", "Caf\xc3\xa9", "CAF\xc3\x89", "caf\xc3\xa9", "Caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAppFixture app;
        CMemoryFileSystem mem;
        CFileSystemOverride use(mem);
        // The name as a directory and, in it and in D, as a file.
        mem.AddFile(CString("c:\\" + c.name + "\\" + c.name));
        mem.AddFile(CString("c:\\D\\" + c.name));
        std::string status;
        mem.onFindFirst = [&](const CString& pattern) {
            if (pattern == CString("c:\\" + c.name + "\\*.*"))
                status = app.Pane0();
        };
        app.Search("c\n");
        ASSERT_EQ(app.Doc()->m_duplicates.GetCount(), 2);
        EXPECT_EQ(status, "Searching c:\\" + c.shown + "\\*.*...");

        CPaintRecorder r;
        app.View()->UpdateWindow();
        std::vector<std::string> drawn;
        for (const CDC::CTextRecord& t : r.texts)
            drawn.emplace_back(t.text.View());
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), c.listed), drawn.end());
        for (const std::string& t : drawn)
            for (const char ch : t)
                EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << t;

        for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;)
            app.Doc()->m_duplicates.GetNext(pos)->m_bMark = 0xFF;
        app.Doc()->m_nMarked = 2;
        std::vector<std::string> questions;
        const std::string question = "Delete File:\nc:\\D\\" + c.exact;
        CMessageBoxResponderScope responder([&](const CString& text, UINT) {
            questions.emplace_back(text.View());
            return text.View() == question ? IDYES : IDNO;
        });
        app.PostCommand(ID_FILE_DELETEFILES);
        app.Pump();
        EXPECT_NE(std::find(questions.begin(), questions.end(), question), questions.end());
        // Deletion used the exact bytes: D's file went.
        EXPECT_EQ(questions.size(), 2u);
        EXPECT_EQ(app.Doc()->m_duplicates.GetCount(), 1);
        EXPECT_FALSE(mem.Remove(CString("c:\\D\\" + c.name)));
    }
}

TEST(OneFileOneLine, DeleteRefusesAFileThatAnotherLineAlsoNames)
{
    CTempTree tree;
    tree.File("x/one");
    tree.File("y/one");
    CAppFixture::MapDriveC(tree.Root().string());
    struct Case {
        const char* what;
        bool bHardLink; // the file has a second name, so deleting one line's name loses nothing
        bool bDeleted;
    };
    for (const Case& c : {Case{"one name", false, false}, Case{"a second name", true, true}}) {
        SCOPED_TRACE(c.what);
        CAppFixture app;
        if (c.bHardLink) // hidden second names, which the walk does not list
            for (const char* dir : {"x", "y"})
                fs::create_hard_link(tree.Path(dir) / "one", tree.Path(dir) / ".second");
        app.Search("c\n");
        // A second road to the first line's file (as a file moved during a walk gives): a line
        // with its identity.
        CFileEntryList& list = app.Doc()->m_duplicates;
        CFileEntry* first = list.GetAt(list.GetHeadPosition());
        const fs::path file = tree.Path(std::string(first->m_strDir.View().substr(3, 1))) / "one";
        list.Append(std::make_unique<CFileEntry>(first->m_strName, first->m_wTime, first->m_wDate, first->m_lSize,
                                                 CString("c:\\z\\"), 0, first->m_id),
                    0);
        first->m_bMark = 0xFF;
        app.Doc()->m_nMarked = 1;
        std::vector<std::string> shown;
        CMessageBoxResponderScope responder([&](const CString& text, UINT) {
            shown.emplace_back(text.View());
            return IDYES;
        });
        app.PostCommand(ID_FILE_DELETEFILES);
        app.Pump();
        EXPECT_EQ(fs::exists(file), !c.bDeleted);
        EXPECT_EQ(shown.size(), c.bDeleted ? 1u : 2u); // the question, and the failure when refused
    }
}

TEST(OneFileOneLine, TheRestoreMessageShowsHostPathsAsTheyAre)
{
    // The files an interrupted deletion left are named by host paths: nothing in them is a drive
    // path's escape ("/5C" is a separator and a name), and what cannot be drawn still shows as an
    // escape.
    struct CCase {
        std::string path;
        std::string shown;
    };
    const std::vector<CCase> cases = {
        {"/home/me/adv5/x/d/f142.txt", "/home/me/adv5/x/d/f142.txt"},
        {"/home/me/5C/2A/3F", "/home/me/5C/2A/3F"},
        {"/home/me/a\\b.txt", "/home/me/a\u20395C\u203Ab.txt"},
        {"/home/me/two\nlines.txt", "/home/me/two\u20390A\u203Alines.txt"},
        {"/home/me/end /x", "/home/me/end\u203920\u203A/x"},
    };
    class CRestoringFileSystem : public CMemoryFileSystem {
    public:
        CRestoreReport report;
        CRestoreReport RestoreInterruptedDeletions() override { return std::exchange(report, {}); }
    };
    for (const CCase& c : cases) {
        CAppFixture app;
        CRestoringFileSystem mem;
        CFileSystemOverride use(mem);
        mem.AddFile("c:\\f");
        mem.report.restored.emplace_back(c.path);
        mem.report.kept.emplace_back(CString(c.path), CString(c.path));
        std::vector<std::string> messages;
        CMessageBoxResponderScope responder([&](const CString& text, UINT) {
            messages.emplace_back(text.View());
            return IDOK;
        });
        app.Search("c\n");
        ASSERT_EQ(messages.size(), 1u) << c.path;
        const std::string& text = messages[0];
        EXPECT_NE(text.find("their own names back:\n" + c.shown + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("has it now:\n" + c.shown + "\nIt is named:\n" + c.shown + "\n"), std::string::npos) << text;
    }
}
