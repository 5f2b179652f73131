// Running out of memory during a search: allocation fails after N allocations. The program
// reports it once, stays usable, and its lists stay consistent. (Its own executable: it
// replaces the global allocation functions.)

#include "AppFixture.h"
#include "ForwardingFileSystem.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// While armed, allocations count down; the one that finds the count at 0 fails.
std::atomic<bool> g_bArmed{false};
std::atomic<long> g_nAllowed{0};

} // namespace

void* operator new(std::size_t n)
{
    if (g_bArmed.load() && g_nAllowed.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The allocation above is malloc's, so is the release.
void operator delete(void* p) noexcept { std::free(p); } // NOLINT
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Arms the failure while the walk hands a file to the catalogue: from a file's find-next to the
// next call of the file system. (Not while Qt paints: Qt cannot unwind an exception.)
class CArmingFileSystem : public CForwardingFileSystem {
public:
    using CForwardingFileSystem::CForwardingFileSystem;
    int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) override
    {
        g_bArmed = false;
        return m_inner.FindFirst(pattern, attrib, record);
    }
    int FindNext(CFindRecord& record) override
    {
        g_bArmed = false;
        const int n = m_inner.FindNext(record);
        g_bArmed = n == 0 && !(record.attrib & _A_SUBDIR);
        return n;
    }
};

// Each name catalogued once, the duplicate list ascending, no name on a single line, every
// duplicate's name catalogued with mark 1, the highlight count right.
void ExpectConsistent(CTwinlistDoc& doc)
{
    std::vector<std::string> catalogue = CAppFixture::Names(doc.m_catalogue);
    for (std::size_t i = 1; i < catalogue.size(); ++i)
        EXPECT_LT(catalogue[i - 1], catalogue[i]);
    std::vector<std::string> duplicates = CAppFixture::Names(doc.m_duplicates);
    EXPECT_TRUE(std::is_sorted(duplicates.begin(), duplicates.end()));
    for (std::size_t i = 0; i < duplicates.size(); ++i) {
        const bool bAfterItsName = i > 0 && duplicates[i - 1] == duplicates[i];
        const bool bBeforeItsName = i + 1 < duplicates.size() && duplicates[i + 1] == duplicates[i];
        EXPECT_TRUE(bAfterItsName || bBeforeItsName) << duplicates[i] << " on a single line";
    }
    for (const std::string& name : duplicates)
        EXPECT_TRUE(std::binary_search(catalogue.begin(), catalogue.end(), name)) << name;
    doc.m_catalogue.ForEach([&](const CFileEntry& e) {
        if (std::binary_search(duplicates.begin(), duplicates.end(), std::string(e.m_strName.View()))) {
            EXPECT_EQ(e.m_bMark, 1);
        }
    });
    int nMarked = 0;
    for (POSITION pos = doc.m_duplicates.GetHeadPosition(); pos;)
        nMarked += doc.m_duplicates.GetNext(pos)->m_bMark != 0;
    EXPECT_EQ(doc.m_nMarked, nMarked);
}

} // namespace

TEST(OutOfMemory, DuringASearch)
{
    CAppFixture app;
    CMemoryFileSystem mem;
    CArmingFileSystem arming(mem);
    CFileSystemOverride use(arming);
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 6; ++f)
            mem.AddFile(CString(("c:\\d" + std::to_string(d) + "\\f" + std::to_string((d + f) % 8)).c_str()));
    // Names found exactly twice: running out of memory between a name's two lines would leave one.
    for (int p = 0; p < 6; ++p)
        for (const char* dir : {"c:\\pa\\p", "c:\\pb\\p"})
            mem.AddFile(CString((dir + std::to_string(p)).c_str()));
    app.Doc()->m_strDrives = "c\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    std::vector<std::string> boxes;
    CMessageBoxResponderScope responder([&](const CString& text, UINT) {
        boxes.emplace_back(text.View());
        return IDOK;
    });
    int nReported = 0;
    for (long n = 0; n < 160; ++n) {
        SCOPED_TRACE("allocations before the failure: " + std::to_string(n));
        boxes.clear();
        g_nAllowed = n;
        app.PostCommand(ID_FILE_SEARCH);
        app.Pump();
        g_bArmed = false;
        g_nAllowed = 1L << 40;
        EXPECT_LE(boxes.size(), 1u);
        if (!boxes.empty()) {
            ++nReported;
            EXPECT_EQ(boxes.front(), "Out of memory.");
            EXPECT_EQ(app.Pane0(), "Scan terminated early");
        }
        EXPECT_FALSE(app.Doc()->m_bSearching);
        ExpectConsistent(*app.Doc());
        // Still usable: the next search runs to its end.
        app.PostCommand(ID_FILE_SEARCH);
        app.Pump();
        EXPECT_EQ(app.Pane0(), "48 found out of 14 scanned");
    }
    // The failures did happen: the walk allocates once per run of unmerged lines, not per file.
    EXPECT_GT(nReported, 0);
}

// Merging unmerged lines into the list allocates list nodes and, where the list has lines already, an
// index of their names: a failure anywhere leaves every line there, once, and the next read
// merges them all.
TEST(OutOfMemory, WhileTheListIsPutInOrder)
{
    int nFailed = 0;
    for (long n = 0; n < 60; ++n) {
        SCOPED_TRACE("allocations before the failure: " + std::to_string(n));
        CFileEntryList list;
        std::vector<std::string> model;
        const auto append = [&](int i) {
            const std::string name = "n" + std::to_string(i % 7);
            list.Append(std::make_unique<CFileEntry>(CString(name), 0, 0, static_cast<std::uint64_t>(i), CString("c:\\"), 0),
                        static_cast<std::uint32_t>(i));
            model.push_back(name);
        };
        for (int i = 0; i < 20; ++i)
            append(i);
        list.GetHeadPosition(); // merged, so the next lines go into a list that has lines
        for (int i = 20; i < 50; ++i)
            append(i);
        g_nAllowed = n;
        g_bArmed = true;
        try {
            list.GetHeadPosition();
        } catch (const std::bad_alloc&) {
            ++nFailed;
        }
        g_bArmed = false;
        EXPECT_EQ(list.GetCount(), 50);
        std::vector<std::string> names;
        std::vector<bool> seen(50);
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const CFileEntry* e = list.GetNext(pos);
            names.emplace_back(e->m_strName.View());
            EXPECT_FALSE(seen[e->m_lSize]) << "line " << e->m_lSize << " twice";
            seen[e->m_lSize] = true;
        }
        std::sort(model.begin(), model.end());
        EXPECT_EQ(names, model);
    }
    EXPECT_GT(nFailed, 3);
}
