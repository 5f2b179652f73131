// AddFile: the catalogue and the duplicate list, case by case, and a long random sequence
// against a simple model of what shows: the duplicate list in order, and both counts.

#include "AppFixture.h"
#include "ChildProcess.h"
#include "TwinlistDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Fills in just the name and the archive attribute; a test that looks at size or date sets those
// itself, as MarksAndCopies does.
CFindRecord Record(const std::string& name)
{
    CFindRecord r;
    r.name = CString(name);
    r.attrib = _A_ARCH;
    return r;
}

std::vector<std::string> Names(const CNameCatalogue& catalogue) { return CAppFixture::Names(catalogue); }

std::vector<std::string> Names(CFileEntryList& list, bool bWithDir = false)
{
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CFileEntry* e = list.GetNext(pos);
        out.push_back(std::string(e->m_strName.View()) + (bWithDir ? "@" + std::string(e->m_strDir.View()) : ""));
    }
    return out;
}

} // namespace

TEST(AddFile, OutcomeTable)
{
    struct Case {
        const char* what;
        std::vector<std::string> before; // names added first, each from its own directory
        const char* name;
        std::vector<std::string> catalogue;
        std::vector<std::string> duplicates;
    };
    // Earlier files take their index as directory. In the last case the list holds a@1, a@0, c@3,
    // c@2 and the catalogue has b from c:\4\; the second b then brings both b lines in at once,
    // the new one above the catalogued one, between the a lines and the c lines.
    const std::vector<Case> cases = {
        {"first file into the empty catalogue", {}, "m", {"m"}, {}},
        {"a new name", {"b", "d", "f"}, "g", {"b", "d", "f", "g"}, {}},
        {"a repeated name: the catalogued file, then the new one above it", {"b", "d", "f"}, "d", {"b", "d", "f"},
         {"d@c:\\new\\", "d@c:\\1\\"}},
        {"a third file of a name adds only itself, on top", {"b", "d", "d"}, "d", {"b", "d"},
         {"d@c:\\new\\", "d@c:\\2\\", "d@c:\\1\\"}},
        {"names differing in case are different names", {"b"}, "B", {"B", "b"}, {}},
        {"a leading part is another name", {"abc"}, "ab", {"ab", "abc"}, {}},
        {"a repeated name goes between the names around it", {"a", "a", "c", "c", "b"}, "b", {"a", "b", "c"},
         {"a@c:\\1\\", "a@c:\\0\\", "b@c:\\new\\", "b@c:\\4\\", "c@c:\\3\\", "c@c:\\2\\"}},
    };
    for (const Case& c : cases) {
        CTwinlistDoc doc;
        for (std::size_t i = 0; i < c.before.size(); ++i)
            doc.AddFile(Record(c.before[i]), CString("c:\\" + std::to_string(i) + "\\"));
        doc.AddFile(Record(c.name), CString("c:\\new\\"));
        EXPECT_EQ(Names(doc.m_catalogue), c.catalogue) << c.what;
        EXPECT_EQ(Names(doc.m_duplicates, true), c.duplicates) << c.what;
    }
}

// In the catalogue a mark of 1 goes with a name that has lines in the duplicate list. In the list
// the same field stands for highlighting, so both lines have to start at 0 although the catalogued
// entry is marked.
TEST(AddFile, MarksAndCopies)
{
    CTwinlistDoc doc;
    CFindRecord first = Record("x");
    first.size = 5;
    first.wr_date = 0x1234;
    doc.AddFile(first, CString("c:\\a\\"));
    doc.AddFile(Record("x"), CString("c:\\b\\"));
    const CFileEntry* cat = doc.m_catalogue.Find("x");
    EXPECT_EQ(cat->m_bMark, 1);
    POSITION pos = doc.m_duplicates.GetHeadPosition();
    const CFileEntry* newest = doc.m_duplicates.GetNext(pos);
    const CFileEntry* copy = doc.m_duplicates.GetNext(pos);
    EXPECT_EQ(newest->m_bMark, 0);
    EXPECT_EQ(copy->m_bMark, 0);
    EXPECT_NE(copy, cat); // the duplicate list holds its own copy
    EXPECT_EQ(copy->m_lSize, 5u);
    EXPECT_EQ(copy->m_wDate, 0x1234);
    EXPECT_EQ(copy->m_strDir, "c:\\a\\");
}

TEST(AddFile, RandomSequenceMatchesModel)
{
    std::mt19937 rng(42);
    CTwinlistDoc doc;
    std::map<std::string, std::vector<std::string>> found; // name -> directories in finding order
    for (int i = 0; i < 20000; ++i) {
        // Short names, and long ones that share their first 16 bytes and differ only at the end.
        std::string name = (rng() % 2 ? "f" : "IMG_20231224_153") + std::to_string(rng() % 3000);
        if (rng() % 7 == 0)
            name[0] = static_cast<char>(name[0] ^ 0x20);
        const std::string dir = "c:\\" + std::to_string(i) + "\\";
        doc.AddFile(Record(name), CString(dir));
        found[name].push_back(dir);
    }
    std::vector<std::string> catalogue;
    std::vector<std::string> duplicates;
    for (const auto& [name, dirs] : found) { // std::map orders bytewise, as lstrcmp does
        catalogue.push_back(name);
        if (dirs.size() >= 2)
            for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
                duplicates.push_back(name + "@" + *it);
    }
    EXPECT_EQ(Names(doc.m_catalogue), catalogue);
    EXPECT_EQ(Names(doc.m_duplicates, true), duplicates);
    doc.m_catalogue.ForEach([&](const CFileEntry& e) {
        EXPECT_EQ(e.m_bMark, found[std::string(e.m_strName.View())].size() >= 2 ? 1 : 0);
    });
}

TEST(Document, NewDocumentResetsOnlyTheScrollExtent)
{
    CTwinlistDoc doc;
    doc.AddFile(Record("a"), CString("c:\\"));
    doc.AddFile(Record("a"), CString("d:\\"));
    doc.m_strDrives = "c\n";
    doc.m_nMarked = 1;
    doc.m_sizeDoc = CSize{0, 48};
    // The two files named a leave one catalogue entry and two lines. Both have to outlive this
    // call, together with the chosen drives and the count of marked lines, while the scroll size
    // goes from 48 back to 0.
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_sizeDoc, (CSize{0, 0}));
    EXPECT_EQ(doc.m_catalogue.GetCount(), 1);
    EXPECT_EQ(doc.m_duplicates.GetCount(), 2);
    EXPECT_EQ(doc.m_strDrives, "c\n");
    EXPECT_EQ(doc.m_nMarked, 1);
}

// The slots grow a little at each addition: at every count, before, during and after the move,
// each name is found and listed once; emptied and filled again, the catalogue holds only the new.
TEST(NameCatalogue, EveryNameOnceWhileTheSlotsGrow)
{
    CNameCatalogue catalogue;
    const auto add = [&](const std::string& name) {
        catalogue.FindOrAdd(name, [&](const CString& strName) { return CFileEntry(strName, 0, 0, 0, CString("c:\\"), 0); });
    };
    // Past 91,750 names the next table (4 MiB) is made resident a stretch at a time before the
    // names move into it: checked while it is, just after, and once all have moved.
    for (int n = 1; n <= 120000; ++n) {
        add("n" + std::to_string(n));
        const bool bCheck = (n <= 6000 && n % 97 == 0) || n == 717 || n == 720 || n == 6000 || n == 91751 ||
                            n == 91800 || n == 91900 || n == 92000 || n == 120000;
        if (!bCheck)
            continue;
        int nListed = 0;
        catalogue.ForEach([&](const CFileEntry&) { ++nListed; });
        ASSERT_EQ(nListed, n);
        for (int i = 1; i <= n; ++i)
            ASSERT_NE(catalogue.Find("n" + std::to_string(i)), nullptr) << i << " of " << n;
        ASSERT_EQ(catalogue.Find("n0"), nullptr);
    }
    catalogue.DeleteAll();
    EXPECT_EQ(catalogue.GetCount(), 0);
    EXPECT_EQ(catalogue.Find("n1"), nullptr);
    add("again");
    EXPECT_EQ(CAppFixture::Names(catalogue), std::vector<std::string>{"again"});
}

// The catalogue's slots grow when it is 70 % full. A growth that finds no memory (here a real
// address-space limit, in a child process) throws and leaves every name where it was.
TEST(NameCatalogue, AGrowthWithoutMemoryLeavesItAsItWas)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory fits under no address-space limit";
#else
    const int nExit = InChildProcess([] {
        CNameCatalogue catalogue;
        const auto entry = [](const CString& strName) { return CFileEntry(strName, 0, 0, 0, CString("c:\\"), 0); };
        int nAdded = 0;
        for (; nAdded < 716; ++nAdded) // 70 % of the first 1,024 slots
            catalogue.FindOrAdd("n" + std::to_string(nAdded), entry);
        LimitAddressSpaceToNow();
        bool bThrew = false;
        try {
            catalogue.FindOrAdd("n716", entry);
        } catch (const std::bad_alloc&) {
            bThrew = true;
        }
        bool bIntact = catalogue.GetCount() == nAdded && !catalogue.Find("n716");
        for (int i = 0; i < nAdded; ++i)
            bIntact = bIntact && catalogue.Find("n" + std::to_string(i)) != nullptr;
        return bThrew && bIntact ? 0 : 1;
    });
    EXPECT_EQ(nExit, 0);
#endif
}
