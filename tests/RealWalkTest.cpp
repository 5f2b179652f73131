// The walk on real trees that change and real mounts: every directory is read from the directory
// that was entered, and every directory is walked by some drive.

#include "DirectoryChain.h"
#include "DriveMap.h"
#include "EnteredDirectories.h"
#include "MountNamespace.h"
#include "PosixFileSystem.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CWalked {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids; // every file found, as often as found
    int nMixed = 0; // listings that held files of two directories (their names' first letters)
};

// Walks a drive as the search does (a directory entered before counts as empty).
void Walk(CFileSystem& files, const std::string& pattern, CEnteredDirectories& entered, CWalked& walked)
{
    const std::string prefix = pattern.substr(0, pattern.size() - 3);
    CFindRecord r;
    int found = files.FindFirst(CString(pattern), _A_SUBDIR, r);
    if (found == 0 && !entered.Enter(r.directory))
        return;
    auto& ids = walked.ids;
    std::set<char> firstLetters;
    for (; found == 0; found = files.FindNext(r)) {
        if (r.attrib & _A_SUBDIR) {
            Walk(files, prefix + std::string(r.name.View()) + "\\*.*", entered, walked);
        } else {
            firstLetters.insert(r.name.GetAt(0));
            ids.emplace_back(r.id.dev, r.id.ino);
            // The search's own work on each file: time for the readers to read ahead elsewhere
            // and come back to a large directory by its name.
            if (ids.size() % 512 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    walked.nMixed += firstLetters.size() > 1;
}

CWalked WalkDrive(const fs::path& root)
{
    CDriveMap map;
    map.Set('c', CString(root.string()));
    CPosixFileSystem files(&map);
    CEnteredDirectories entered;
    CWalked walked;
    Walk(files, "c:\\*.*", entered, walked);
    return walked;
}

bool Shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

} // namespace

TEST(RealWalk, DirectoriesSwappedWhileReadAreListedOnce)
{
    // Two large directories exchanged over and over while the walk reads them in batches: a later
    // batch must never come from the other directory.
    constexpr int kFiles = 30000;
    constexpr int kSearches = 25;
    CTempTree tree;
    for (const char* dir : {"a", "b"}) {
        tree.Dir(dir);
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(tree.Path(std::string(dir) + "/" + dir + std::to_string(i)));
    }
    for (int i = 0; i < 200; ++i) // other directories for the readers meanwhile
        for (int j = 0; j < 5; ++j)
            tree.File("small" + std::to_string(i) + "/f" + std::to_string(j));
    const std::string a = tree.Path("a").string(), b = tree.Path("b").string();
    std::atomic<bool> bStop{false};
    std::thread exchanger([&] {
        while (!bStop)
            renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int nTwice = 0;
    int nMixed = 0;
    for (int i = 0; i < kSearches; ++i) {
        const CWalked walked = WalkDrive(tree.Root());
        const std::set<std::pair<std::uint64_t, std::uint64_t>> distinct(walked.ids.begin(), walked.ids.end());
        nTwice += static_cast<int>(walked.ids.size() - distinct.size());
        nMixed += walked.nMixed;
    }
    bStop = true;
    exchanger.join();
    std::printf("exchange loop: %d searches, %d files listed twice, %d listings of two directories\n", kSearches,
                nTwice, nMixed);
    EXPECT_EQ(nTwice, 0);
    EXPECT_EQ(nMixed, 0);
}

TEST(RealWalk, ABatchReadAfterASwapEndsTheListing)
{
    // The exact moment the loop above aims at: a large directory's first batch is read, the chain
    // reads another directory (its descriptor is given up), the directory is exchanged with
    // another, and the next batch is read by name.
    CTempTree tree;
    for (const char* dir : {"a", "b"})
        for (int i = 0; i < 5000; ++i)
            tree.File(std::string(dir) + "/" + dir + std::to_string(i));
    tree.File("c/other");
    std::atomic<bool> bFrugal{false};
    CDirectoryChain chain(bFrugal);
    const std::string root = tree.Root().string();
    CListing a;
    chain.ReadBatch(CDirectory{root, {"a"}}, 0, a);
    ASSERT_FALSE(a.bEnd);
    const std::size_t nFirst = a.entries.size();
    ASSERT_LT(nFirst, 5000u);
    CListing other;
    chain.ReadBatch(CDirectory{root, {"c"}}, 0, other);
    ASSERT_EQ(renameat2(AT_FDCWD, tree.Path("a").c_str(), AT_FDCWD, tree.Path("b").c_str(), RENAME_EXCHANGE), 0);
    chain.ReadBatch(CDirectory{root, {"a"}}, 0, a);
    EXPECT_TRUE(a.bEnd);
    EXPECT_EQ(a.entries.size(), nFirst); // nothing of the other directory
}

TEST(RealWalk, ADirectoryMountedOntoItselfIsWalked)
{
    CTempTree tree;
    tree.File("pinned/f");
    tree.File("pinned/inner/g");
    tree.File("plain/f");
    const fs::path pinned = tree.Path("pinned");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return mount(pinned.c_str(), pinned.c_str(), nullptr, MS_BIND, nullptr) == 0; },
        [&] { return WalkDrive(tree.Root()).ids.size() == 3; });
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "a bind mount needs root and a mount namespace";
    EXPECT_EQ(result, CNamespaceResult::Passed);
}

TEST(RealWalk, RepeatedInodeNumbersOnFuseHideNoDirectory)
{
    // bindfs over two tmpfs mounts shows their directories with the tmpfs inode numbers, which
    // repeat: each directory is walked all the same.
    CTempTree tree;
    tree.Dir("data/one");
    tree.Dir("data/two");
    tree.Dir("mirror");
    const fs::path data = tree.Path("data"), mirror = tree.Path("mirror");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            for (const char* t : {"one", "two"}) {
                const fs::path dir = data / t;
                if (mount("tmpfs", dir.c_str(), "tmpfs", 0, nullptr) != 0)
                    return false;
                fs::create_directories(dir / "sub");
                std::ofstream(dir / "sub/f") << t;
            }
            return Shell("bindfs " + data.string() + " " + mirror.string());
        },
        [&] {
            struct stat one;
            struct stat two;
            const bool bRepeated = stat((mirror / "one/sub").c_str(), &one) == 0 &&
                                   stat((mirror / "two/sub").c_str(), &two) == 0 && one.st_ino == two.st_ino;
            const std::size_t nFound = WalkDrive(mirror).ids.size();
            umount2(mirror.c_str(), MNT_DETACH);
            std::printf("bindfs over two tmpfs: inode numbers %s, %zu of 2 files found\n",
                        bRepeated ? "repeated" : "distinct", nFound);
            return nFound == 2;
        });
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "needs root, a mount namespace, tmpfs and bindfs";
    EXPECT_EQ(result, CNamespaceResult::Passed);
}
