// Trees that try to crash, hang or mislead the walk, on disk and in memory.

#include "AfxIds.h"
#include "AppFixture.h"
#include "CDialog.h"
#include "DriveMap.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// A message that posts itself again each time a pump of a search hands it over: counts the
// pumps of the search.
class CPumpCounter : public CWnd {
public:
    explicit CPumpCounter(const CTwinlistDoc* pDoc) : m_pDoc(pDoc) { PostMessage(kTick); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kTick)
            return CWnd::WindowProc(message, wParam, lParam);
        if (m_pDoc->m_bSearching) {
            ++nPumps;
            PostMessage(kTick);
        }
        return 0;
    }
    static constexpr UINT kTick = 0x0400;
    int nPumps = 0;

private:
    const CTwinlistDoc* m_pDoc;
};

class HostileTree : public testing::Test {
protected:
    void SetUp() override { CAppFixture::MapDriveC(tree.Root().string()); }
    void Search() { app.Search("c\n"); }
    // The descriptors this process holds into the tree.
    int DescriptorsIntoTree() const
    {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            const std::string target = fs::read_symlink(e.path(), ec).string();
            n += target.rfind(tree.Root().string(), 0) == 0;
        }
        return n;
    }

    CTempTree tree;
    CAppFixture app;
};

} // namespace

TEST_F(HostileTree, LinksAreNeverFollowed)
{
    tree.File("a/f");
    tree.File("b/f");
    fs::create_directory_symlink("loop", tree.Path("loop"));         // a link to itself
    fs::create_directory_symlink("..", tree.Path("a/up"));           // a directory linked to its parent
    fs::create_directory_symlink(tree.Root(), tree.Path("b/root"));  // and to the root
    fs::create_symlink("f", tree.Path("a/g"));                       // a file link
    Search();
    EXPECT_EQ(app.Pane0(), "2 found out of 1 scanned");
}

TEST_F(HostileTree, NamesOfEveryKind)
{
    const std::string long255(255, 'n');
    const std::string names[] = {"new\nline", "tab\there", "\xff\xfe not utf-8", long255, "plain"};
    for (const std::string& n : names) {
        tree.File("one/" + n);
        tree.File("two/" + n);
    }
    // Names with the characters drive paths use themselves, in directories named so too.
    for (const char* dir : {"one/Why?", "two/st*ar\\dir"})
        for (const char* n : {"back\\slash", "star*", "what?"})
            tree.File(std::string(dir) + "/" + n, dir);
    Search();
    EXPECT_EQ(app.Pane0(), "16 found out of 8 scanned");
    std::vector<std::string> found = CAppFixture::Names(app.Doc()->m_catalogue);
    std::vector<std::string> expected(std::begin(names), std::end(names));
    for (const char* n : {"back/5Cslash", "star/2A", "what/3F"})
        expected.push_back(n); // as drive paths write them: one drive path for each host path
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    // Such a file is deleted like any other, by its exact host path.
    for (POSITION pos = app.Doc()->m_duplicates.GetHeadPosition(); pos;) {
        CFileEntry* e = app.Doc()->m_duplicates.GetNext(pos);
        if (e->m_strName == "what/3F" && e->m_strDir == "c:\\one\\Why/3F\\") {
            e->m_bMark = 0xFF;
            app.Doc()->m_nMarked = 1;
        }
    }
    std::vector<std::string> questions;
    CMessageBoxResponderScope yes([&](const CString& text, UINT) {
        questions.emplace_back(text.View());
        return IDYES;
    });
    app.PostCommand(ID_FILE_DELETEFILES);
    app.Pump();
    EXPECT_EQ(questions, std::vector<std::string>{"Delete File:\nc:\\one\\Why?\\what?"});
    EXPECT_FALSE(fs::exists(tree.Path("one/Why?/what?")));
    EXPECT_TRUE(fs::exists(tree.Path("two/st*ar\\dir/what?")));
    EXPECT_TRUE(fs::exists(tree.Path("one/Why?/star*")));
}

TEST_F(HostileTree, HardLinksAreTwoFilesAndDeletingOneKeepsTheOther)
{
    tree.File("one/h", "data");
    tree.Dir("two");
    fs::create_hard_link(tree.Path("one/h"), tree.Path("two/h"));
    Search();
    ASSERT_EQ(app.Pane0(), "2 found out of 1 scanned");
    CFileEntry* first = app.Doc()->m_duplicates.GetAt(app.Doc()->m_duplicates.GetHeadPosition());
    first->m_bMark = 0xFF;
    app.Doc()->m_nMarked = 1;
    CMessageBoxResponderScope yes([](const CString&, UINT) { return IDYES; });
    app.PostCommand(ID_FILE_DELETEFILES);
    app.Pump();
    EXPECT_EQ(app.Doc()->m_duplicates.GetCount(), 1);
    EXPECT_EQ(fs::exists(tree.Path("one/h")) + fs::exists(tree.Path("two/h")), 1);
}

TEST_F(HostileTree, ThreeThousandLevels)
{
    // Made with descriptors: the path is far past the path limit.
    int fd = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(mkdirat(fd, "deep", 0755), 0);
        close(openat(fd, "f", O_CREAT | O_WRONLY, 0644));
        const int child = openat(fd, "deep", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = child;
        ASSERT_GE(fd, 0);
    }
    close(fd);
    Search();
    // Each level adds "deep\" to the pattern; past the path limit a level counts as empty.
    const std::string result = app.Pane0();
    EXPECT_NE(result.find(" found out of 1 scanned"), std::string::npos) << result;
    const int nFound = std::stoi(result);
    const int nLimit = static_cast<int>((PATH_MAX - tree.Root().string().size()) / 5);
    EXPECT_GT(nFound, nLimit - 10);
    EXPECT_LE(nFound, nLimit + 1);
    EXPECT_EQ(DescriptorsIntoTree(), 0); // none once the search has ended
    // Clean up from the bottom: the path is too long for ordinary removal.
    std::function<void(int)> removeBelow = [&](int dir) {
        const int child = openat(dir, "deep", O_RDONLY | O_DIRECTORY);
        if (child >= 0) {
            removeBelow(child);
            close(child);
            unlinkat(dir, "deep", AT_REMOVEDIR);
        }
        unlinkat(dir, "f", 0);
    };
    const int rootFd = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
    removeBelow(rootFd);
    close(rootFd);
}

TEST_F(HostileTree, TwoHundredThousandFilesInOneDirectory)
{
    tree.Dir("big");
    const int fd = open(tree.Path("big").c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 200000; ++i)
        close(openat(fd, ("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    close(fd);
    tree.File("other/f0");
    app.Doc()->m_strDrives = "c\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    app.PostCommand(ID_FILE_SEARCH);
    const CPumpCounter counter(app.Doc()); // queued behind Search: the search's pumps hand it over
    app.Pump();
    EXPECT_EQ(app.Pane0(), "2 found out of 200000 scanned");
    // Four pumps at the starts and ends of three directories, and many more inside the large one.
    EXPECT_GT(counter.nPumps, 100);
}

TEST(HostileMemoryTree, FilesAndDirectoriesRemovedDuringTheWalk)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    mem.AddFile("c:\\A\\x");
    mem.AddFile("c:\\B\\x");
    mem.AddFile("c:\\C\\x");
    mem.AddFile("c:\\late");
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\A\\*.*") {
            mem.Remove("c:\\B"); // gone before the walk gets there: counts as empty
            mem.Remove("c:\\late");
        }
    };
    app.Doc()->m_strDrives = "c\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    app.PostCommand(ID_FILE_SEARCH);
    app.Pump();
    // The root was read before the removals, so "late" was still listed; B had gone.
    EXPECT_EQ(app.Pane0(), "2 found out of 2 scanned");
}

TEST(Nesting, SearchAfterCancelWaitsForTheOldWalkToUnwind)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    for (const char* f : {"c:\\A\\x", "c:\\B\\x", "c:\\C\\y", "c:\\D\\y"})
        mem.AddFile(f);
    int nSearches = 0;
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\*.*" && nSearches++ == 0) {
            app.PostCommand(ID_FILE_CANCELSEARCH);
            app.PostCommand(ID_FILE_SEARCH); // dropped: the cancelled walk is still on the stack
            app.PostCommand(ID_FILE_NEW);
            app.PostCommand(ID_FILE_DRIVES);
        }
    };
    CDialog::CDriverScope driver([](CDialog& d) { d.EndDialog(IDCANCEL); });
    app.Doc()->m_strDrives = "c\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    app.PostCommand(ID_FILE_SEARCH);
    app.Pump();
    EXPECT_EQ(nSearches, 1);
    EXPECT_EQ(app.Pane0(), "Scan terminated early");
    EXPECT_FALSE(app.Doc()->m_bSearching);
    EXPECT_TRUE(CAppFixture::NoPathTwice(app.Doc()->m_duplicates));
    EXPECT_TRUE(app.IsEnabled(ID_FILE_SEARCH)); // once the walk has unwound
}

TEST(HostileMemoryTree, CancelInsideAnEndlessDirectory)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    mem.AddFile("c:\\A\\f");
    mem.SetEndless("c:\\B");
    mem.AddFile("c:\\C\\f");
    // Cancel Search waits in the queue when B's listing starts; a pump between two batches takes it.
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\B\\*.*")
            app.PostCommand(ID_FILE_CANCELSEARCH);
    };
    app.Search("c\n");
    EXPECT_EQ(app.Pane0(), "Scan terminated early");
    EXPECT_FALSE(app.Doc()->m_bSearching);
    EXPECT_LT(app.Doc()->m_catalogue.GetCount(), 5000); // one batch or two, not forever
    EXPECT_EQ(std::count(mem.patterns.begin(), mem.patterns.end(), CString("c:\\C\\*.*")), 0);
    EXPECT_TRUE(app.IsEnabled(ID_FILE_SEARCH));
}

TEST(Nesting, APumpWhileADirectoryIsReadTakesMessages)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CFileSystemOverride use(mem);
    mem.AddFile("c:\\A\\f");
    mem.AddFile("c:\\B\\f");
    mem.AddFile("c:\\C\\f");
    mem.SetSlow("c:\\B", 10); // a drive that takes its time to answer
    mem.onFindFirst = [&](const CString& pattern) {
        if (pattern == "c:\\B\\*.*") {
            app.PostCommand(ID_FILE_DRIVES);
            app.PostCommand(ID_FILE_CANCELSEARCH);
        }
    };
    int nDialogs = 0;
    CDialog::CDriverScope driver([&](CDialog& d) {
        ++nDialogs;
        d.EndDialog(IDCANCEL);
    });
    app.Search("c\n");
    EXPECT_EQ(nDialogs, 1);
    EXPECT_EQ(app.Pane0(), "Scan terminated early");
    EXPECT_EQ(app.Doc()->m_catalogue.GetCount(), 1); // A's file; B was never listed
    EXPECT_EQ(std::count(mem.patterns.begin(), mem.patterns.end(), CString("c:\\C\\*.*")), 0);
}
