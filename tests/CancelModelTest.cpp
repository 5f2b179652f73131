// Cancel Search at every moment of a walk, against a model of the walk on one thread: a plain
// recursive walk and the catalogue's algorithm over ordered lists. The list holds exactly the
// lines of the part of the walk that was followed, each with its details, the one found last
// first within a name, however often it was read meanwhile; no name stands on a single line;
// the counts are those of the lines and of the names walked.

#include "AppFixture.h"
#include "ForwardingFileSystem.h"
#include "MemoryFileSystem.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

namespace {

// One file as a line shows it.
struct CFound {
    std::string path; // x:\dir\name
    std::string name;
    std::uint64_t size;
    bool operator==(const CFound&) const = default;
};

// The catalogue's algorithm: a name met before makes a line of the file, and the first time also
// one of the first file of the name; the list is in name order, the one found last first.
class CModelLists {
public:
    void AddFile(const CFound& file) { m_names[file.name].push_back(file); }
    std::vector<CFound> Lines() const
    {
        std::vector<CFound> lines;
        for (const auto& [name, files] : m_names)
            if (files.size() > 1)
                lines.insert(lines.end(), files.rbegin(), files.rend());
        return lines;
    }
    std::size_t Names() const { return m_names.size(); }
    std::size_t LineCount() const { return Lines().size(); }

private:
    std::map<std::string, std::vector<CFound>> m_names;
};

std::vector<CFound> Lines(CFileEntryList& list)
{
    std::vector<CFound> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CFileEntry* e = list.GetNext(pos);
        const std::string name(e->m_strName.View());
        out.push_back({std::string(e->m_strDir.View()) + name, name, e->m_lSize});
    }
    return out;
}

std::string Result(const CModelLists& lists, bool bCancelled)
{
    if (bCancelled)
        return "Scan terminated early";
    return std::to_string(lists.LineCount()) + " found out of " + std::to_string(lists.Names()) + " scanned";
}

// A tree made from a seed: directories with subdirectories and files of a few names (so that
// most repeat), some of them slow to read (the search answers its window while it waits).
struct CDirectoryPlan {
    std::string path; // x:\dir\ (a drive's root: x:\)
    int nWaits = 0;
    std::vector<CFound> files;
    std::vector<CDirectoryPlan> subdirectories;
};

CDirectoryPlan MakePlan(std::mt19937& random, const std::string& path, int nDepth, std::uint64_t& nSize)
{
    const int nWaits = nDepth > 0 && random() % 4 == 0 ? static_cast<int>(1 + random() % 3) : 0;
    CDirectoryPlan plan{path, nWaits, {}, {}};
    std::set<std::string> names;
    const int nEntries = static_cast<int>(random() % 7);
    for (int i = 0; i < nEntries; ++i) {
        if (nDepth < 3 && random() % 3 == 0) {
            plan.subdirectories.push_back(MakePlan(random, path + "s" + std::to_string(i) + "\\", nDepth + 1, nSize));
            continue;
        }
        const std::string name = std::string(1, static_cast<char>('a' + random() % 9)) + std::to_string(random() % 2);
        if (names.insert(name).second)
            plan.files.push_back({path + name, name, ++nSize});
    }
    return plan;
}

void Build(CMemoryFileSystem& mem, const CDirectoryPlan& plan)
{
    // Files first, then subdirectories: the memory file system lists them in the order made.
    if (plan.path.size() > 3)
        mem.AddDirectory(CString(plan.path.substr(0, plan.path.size() - 1)));
    for (const CFound& f : plan.files)
        mem.AddFile(CString(f.path), f.size);
    if (plan.nWaits > 0)
        mem.SetSlow(CString(plan.path.substr(0, plan.path.size() - 1)), plan.nWaits);
    for (const CDirectoryPlan& sub : plan.subdirectories)
        Build(mem, sub);
}

// The walk on one thread, with its pumps: a Cancel Search posted when the walk asks for the
// directory numbered nCancelAt is taken by the pump after it, and the walk stops at the next
// test of the flag.
class CModelWalk {
public:
    explicit CModelWalk(int nCancelAt) : m_nCancelAt(nCancelAt) {}

    bool Walk(const CDirectoryPlan& plan)
    {
        Pump();
        if (++m_nDirectories == m_nCancelAt)
            m_bPosted = true;
        for (int i = 0; i < plan.nWaits; ++i) {
            Pump();
            if (bCancelled)
                return false; // the wait gives up: the directory ends there
        }
        for (const CFound& f : plan.files) {
            lists.AddFile(f);
            if (bCancelled)
                return false;
        }
        for (const CDirectoryPlan& sub : plan.subdirectories) {
            if (!Walk(sub)) {
                Pump();
                return false;
            }
            if (bCancelled)
                return false;
        }
        Pump();
        return true;
    }
    // The search: the drives one after another, then the pumps that put the list in order.
    void Search(const std::vector<CDirectoryPlan>& drives)
    {
        bool bWalked = true;
        for (std::size_t i = 0; i < drives.size() && bWalked; ++i)
            bWalked = Walk(drives[i]);
        bResultCancelled = !bWalked;
    }

    CModelLists lists;
    bool bCancelled = false;
    bool bResultCancelled = false;

private:
    void Pump()
    {
        if (m_bPosted)
            bCancelled = true;
        m_bPosted = false;
    }
    int m_nCancelAt;
    int m_nDirectories = 0;
    bool m_bPosted = false;
};

int CountDirectories(const CDirectoryPlan& plan)
{
    int n = 1;
    for (const CDirectoryPlan& sub : plan.subdirectories)
        n += CountDirectories(sub);
    return n;
}

} // namespace

// Over the in-memory file system, whose order and pumps the model knows exactly: a cancel
// posted at each directory in turn (taken by a pump at a directory's start or end, inside a
// slow directory, by the last pump of the walk or after it), the list read at every directory
// or never.
TEST(CancelModel, EveryMomentOfAWalkKeepsWhatWasFollowed)
{
    for (unsigned nSeed = 1; nSeed <= 6; ++nSeed) {
        std::mt19937 random(nSeed);
        std::uint64_t nSize = 0;
        std::vector<CDirectoryPlan> drives;
        for (const char* root : {"c:\\", "d:\\"})
            drives.push_back(MakePlan(random, root, 0, nSize));
        // Each drive's root holds a subdirectory or two at least.
        for (CDirectoryPlan& d : drives)
            for (int i = 0; i < 2; ++i)
                d.subdirectories.push_back(MakePlan(random, d.path + "t" + std::to_string(i) + "\\", 1, nSize));
        const int nDirectories = CountDirectories(drives[0]) + CountDirectories(drives[1]);
        for (int nCancelAt = 0; nCancelAt <= nDirectories; ++nCancelAt) {
            for (const bool bReadDuring : {false, true}) {
                SCOPED_TRACE("seed " + std::to_string(nSeed) + ", cancel at directory " + std::to_string(nCancelAt) +
                             (bReadDuring ? ", list read during the search" : ""));
                CAppFixture app;
                CMemoryFileSystem mem;
                CFileSystemOverride use(mem);
                for (const CDirectoryPlan& d : drives)
                    Build(mem, d);
                int nAsked = 0;
                mem.onFindFirst = [&](const CString&) {
                    if (bReadDuring)
                        app.Doc()->m_duplicates.GetHeadPosition();
                    if (++nAsked == nCancelAt)
                        app.PostCommand(ID_FILE_CANCELSEARCH);
                };
                app.Search("c\nd\n");
                CModelWalk model(nCancelAt);
                model.Search(drives);
                EXPECT_EQ(Lines(app.Doc()->m_duplicates), model.lists.Lines());
                EXPECT_EQ(static_cast<std::size_t>(app.Doc()->m_catalogue.GetCount()), model.lists.Names());
                EXPECT_EQ(app.Pane0(), Result(model.lists, model.bResultCancelled));
                EXPECT_FALSE(app.Doc()->m_bSearching);
            }
        }
    }
}

namespace {

// Hands the walk's calls to the host's file system, and posts Cancel Search once the walk has
// been handed a given number of files.
class CCancellingFiles : public CForwardingFileSystem {
public:
    CCancellingFiles(CFileSystem& inner, CAppFixture& app, int nCancelAfter)
        : CForwardingFileSystem(inner), m_app(app), m_nCancelAfter(nCancelAfter)
    {
        m_inner.pump = [this] { return Pump(); };
    }
    ~CCancellingFiles() override { m_inner.pump = nullptr; }
    int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) override
    {
        return Count(m_inner.FindFirst(pattern, attrib, record), record);
    }
    int FindNext(CFindRecord& record) override { return Count(m_inner.FindNext(record), record); }
    // Only the walk is modelled: as before, the search replays no journal (nor pumps for one).
    CRestoreReport RestoreInterruptedDeletions() override { return {}; }

private:
    int Count(int nResult, const CFindRecord& record)
    {
        if (nResult == 0 && !(record.attrib & _A_SUBDIR) && ++m_nFiles == m_nCancelAfter)
            m_app.PostCommand(ID_FILE_CANCELSEARCH);
        return nResult;
    }
    CAppFixture& m_app;
    int m_nCancelAfter;
    int m_nFiles = 0;
};

// The files of a drive in the order of a plain walk through the find service.
void WalkInOrder(CFileSystem& files, const std::string& pattern, std::vector<CFound>& out)
{
    const std::string prefix = pattern.substr(0, pattern.size() - 3);
    CFindRecord r;
    for (int n = files.FindFirst(CString(pattern), _A_SUBDIR, r); n == 0; n = files.FindNext(r)) {
        const std::string name(r.name.View());
        if (r.attrib & _A_SUBDIR)
            WalkInOrder(files, prefix + name + "\\*.*", out);
        else
            out.push_back({prefix + name, name, r.size});
    }
}

} // namespace

// On a real tree, read ahead by the host's reading threads: a cancel taken at whatever pump
// leaves the lines of a prefix of the walk that reaches past the file it was posted at.
TEST(CancelModel, AWalkReadAheadKeepsAPrefixOfIt)
{
    CTempTree tree;
    std::mt19937 random(7);
    for (int d = 0; d < 40; ++d) {
        const std::string dir = "d" + std::to_string(d % 8) + "/e" + std::to_string(d) + "/";
        for (int f = 0; f < 12; ++f) {
            const std::string name = "n" + std::to_string(random() % 40);
            tree.File(dir + name, std::string(random() % 50, 'x'));
        }
    }
    CAppFixture::MapDriveC(tree.Root().string());
    std::vector<CFound> order;
    WalkInOrder(AfxGetFileSystem(), "c:\\*.*", order); // the host's
    AfxGetFileSystem().ReleaseDirectories();
    ASSERT_GT(order.size(), 200u);
    const int nFiles = static_cast<int>(order.size());
    for (int nCancelAfter = 1; nCancelAfter <= nFiles; nCancelAfter += 1 + static_cast<int>(random() % 23)) {
        SCOPED_TRACE("cancel posted at file " + std::to_string(nCancelAfter));
        CAppFixture app;
        CCancellingFiles cancelling(AfxGetFileSystem(), app, nCancelAfter);
        CFileSystemOverride use(cancelling);
        app.Search("c\n");
        const std::vector<CFound> lines = Lines(app.Doc()->m_duplicates);
        const auto nNames = static_cast<std::size_t>(app.Doc()->m_catalogue.GetCount());
        // The prefix it keeps: one that names as many names and makes the same lines.
        CModelLists model;
        bool bMatched = false;
        for (std::size_t n = 0; n <= order.size() && !bMatched; ++n) {
            if (n > 0)
                model.AddFile(order[n - 1]);
            bMatched = n >= static_cast<std::size_t>(nCancelAfter) && model.Names() == nNames && model.Lines() == lines;
            // Taken once the last file was followed, it may still give the counts.
            if (bMatched && (n < order.size() || app.Pane0() != "Scan terminated early")) {
                EXPECT_EQ(app.Pane0(), Result(model, n < order.size()));
            }
        }
        EXPECT_TRUE(bMatched) << lines.size() << " lines, " << nNames << " names";
    }
}
