// Running out of memory during a search: allocation fails after N allocations. The program
// reports it once, stays usable, and its lists stay consistent. (Its own executable: it
// replaces the global allocation functions.)

#include "AppFixture.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<long> g_nAllowed{-1}; // allocations left before one fails; -1: no limit

} // namespace

void* operator new(std::size_t n)
{
    if (g_nAllowed.load() >= 0 && g_nAllowed.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The allocation above is malloc's, so is the release.
void operator delete(void* p) noexcept { std::free(p); } // NOLINT
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The catalogue strictly ascending, the duplicate list ascending, every duplicate's name
// catalogued with mark 1, the highlight count right.
void ExpectConsistent(const CTwinlistDoc& doc)
{
    std::vector<std::string> catalogue = CAppFixture::Names(doc.m_catalogue);
    for (std::size_t i = 1; i < catalogue.size(); ++i)
        EXPECT_LT(catalogue[i - 1], catalogue[i]);
    std::vector<std::string> duplicates = CAppFixture::Names(doc.m_duplicates);
    EXPECT_TRUE(std::is_sorted(duplicates.begin(), duplicates.end()));
    for (const std::string& name : duplicates)
        EXPECT_TRUE(std::binary_search(catalogue.begin(), catalogue.end(), name)) << name;
    for (POSITION pos = doc.m_catalogue.GetHeadPosition(); pos;) {
        const CFileEntry* e = doc.m_catalogue.GetNext(pos);
        if (std::binary_search(duplicates.begin(), duplicates.end(), std::string(e->m_strName.View()))) {
            EXPECT_EQ(e->m_bMark, 1);
        }
    }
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
    CFileSystemOverride use(mem);
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 6; ++f)
            mem.AddFile(CString(("c:\\d" + std::to_string(d) + "\\f" + std::to_string((d + f) % 8)).c_str()));
    app.Doc()->m_strDrives = "c\n";
    app.Doc()->m_bDrivesChosen = TRUE;
    std::vector<std::string> boxes;
    CMessageBoxResponderScope responder([&](const CString& text, UINT) {
        boxes.emplace_back(text.View());
        return IDOK;
    });
    long nArm = -1;
    int nReported = 0;
    mem.onFindFirst = [&](const CString& pattern) { // the count starts inside the search
        if (pattern == "c:\\*.*")
            g_nAllowed = nArm;
    };
    for (long n = 0; n < 400; n += 3) {
        SCOPED_TRACE("allocations before the failure: " + std::to_string(n));
        boxes.clear();
        nArm = n;
        app.PostCommand(ID_FILE_SEARCH);
        app.Pump();
        g_nAllowed = -1;
        nArm = -1;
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
        EXPECT_EQ(app.Pane0(), "36 found out of 8 scanned");
    }
    EXPECT_GT(nReported, 50); // the failures did happen, at many places
}
