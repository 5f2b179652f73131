// The walk on real trees that change and real mounts: every directory is read from the directory
// that was entered, and every directory is walked by some drive.

#include "DriveMap.h"
#include "EnteredDirectories.h"
#include "MountNamespace.h"
#include "TempTree.h"
#include "posix/DirectoryChain.h"
#include "posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
    int nFiles = 0;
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
            if (++walked.nFiles % 512 == 0)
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

// An SSH server of the test's own on 127.0.0.1 only, with its own keys, serving SFTP to a key
// that only the test has; stopped when the object goes.
class CSshServer {
public:
    explicit CSshServer(const fs::path& state) : m_state(state)
    {
        const std::string dir = state.string();
        if (!Shell("mkdir -p /run/sshd " + dir) || !Shell("ssh-keygen -q -t ed25519 -N '' -f " + dir + "/host") ||
            !Shell("ssh-keygen -q -t ed25519 -N '' -f " + dir + "/user"))
            return;
        for (int nTry = 0; nTry < 20 && m_nPort == 0; ++nTry) {
            const int nPort = 20000 + static_cast<int>((getpid() * 7919 + nTry * 104729) % 40000);
            std::ofstream(state / "sshd_config") << "Port " << nPort << "\nListenAddress 127.0.0.1\nHostKey " << dir
                                                 << "/host\nAuthorizedKeysFile " << dir << "/user.pub\nPidFile " << dir
                                                 << "/sshd.pid\nPermitRootLogin prohibit-password\nStrictModes no\n"
                                                    "UsePAM no\nSubsystem sftp internal-sftp\n";
            if (Shell("$(command -v sshd || echo /usr/sbin/sshd) -f " + dir + "/sshd_config"))
                m_nPort = nPort;
        }
    }
    CSshServer(const CSshServer&) = delete;
    CSshServer& operator=(const CSshServer&) = delete;
    ~CSshServer()
    {
        if (m_nPort)
            Shell("kill $(cat " + m_state.string() + "/sshd.pid)");
    }
    // Mounts dir of this machine at mountpoint through the server.
    bool Mount(const fs::path& dir, const fs::path& mountpoint) const
    {
        const std::string key = (m_state / "user").string();
        return m_nPort && Shell("sshfs -p " + std::to_string(m_nPort) + " -o IdentityFile=" + key +
                                ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes root@127.0.0.1:" +
                                dir.string() + " " + mountpoint.string());
    }

private:
    fs::path m_state;
    int m_nPort = 0;
};

} // namespace

// Two large directories a and b under data, exchanged over and over while searches of drive
// read them in batches: no file may be listed twice, and no listing may hold files of both.
void ExpectSwapsListedOnce(const fs::path& data, const fs::path& drive, int nFiles, int nSearches, const char* what)
{
    for (const char* dir : {"a", "b"}) {
        fs::create_directories(data / dir);
        for (int i = 0; i < nFiles; ++i)
            std::ofstream(data / dir / (dir + std::to_string(i)));
    }
    for (int i = 0; i < 200; ++i) // other directories for the readers meanwhile
        for (int j = 0; j < 5; ++j) {
            fs::create_directories(data / ("small" + std::to_string(i)));
            std::ofstream(data / ("small" + std::to_string(i)) / ("f" + std::to_string(j)));
        }
    const std::string a = (data / "a").string(), b = (data / "b").string();
    std::atomic<bool> bStop{false};
    std::thread exchanger([&] {
        while (!bStop)
            renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int nTwice = 0;
    int nMixed = 0;
    for (int i = 0; i < nSearches; ++i) {
        const CWalked walked = WalkDrive(drive);
        const std::set<std::pair<std::uint64_t, std::uint64_t>> distinct(walked.ids.begin(), walked.ids.end());
        nTwice += static_cast<int>(walked.ids.size() - distinct.size());
        nMixed += walked.nMixed;
    }
    bStop = true;
    exchanger.join();
    std::printf("exchange loop, %s: %d searches, %d files listed twice, %d listings of two directories\n", what,
                nSearches, nTwice, nMixed);
    std::fflush(stdout);
    EXPECT_EQ(nTwice, 0) << what;
    EXPECT_EQ(nMixed, 0) << what;
}

TEST(RealWalk, DirectoriesSwappedWhileReadAreListedOnce)
{
    CTempTree tree;
    ExpectSwapsListedOnce(tree.Root(), tree.Root(), 30000, 25, "a plain drive");
}

TEST(RealWalk, ADirectoryMovedDuringASearchOnFuseIsListedOnce)
{
    // On FUSE, where inode numbers may repeat and the kernel keeps a directory's attributes for
    // a while: a directory listed, then moved to the name of one not entered yet, is known for
    // the one entered. Searches of two directories exchanged after the first one's turn: the
    // second is read either ahead, before the exchange (each file once), or after it, when its
    // name leads to the directory listed already (which must not be listed again).
    CTempTree tree;
    tree.File("data/a/a-file", "a");
    tree.File("data/b/b-file", "b");
    tree.Dir("mirror");
    const fs::path data = tree.Path("data"), mirror = tree.Path("mirror");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return Shell("bindfs " + data.string() + " " + mirror.string()); },
        [&] {
            CDriveMap map;
            map.Set('c', CString(mirror.string()));
            int nTwice = 0;
            int nMetAgain = 0;
            for (int nSearch = 0; nSearch < 20; ++nSearch) {
                CPosixFileSystem files(&map);
                CEnteredDirectories entered;
                CFindRecord root;
                std::vector<std::string> subdirs;
                if (files.FindFirst(CString("c:\\*.*"), _A_SUBDIR, root) != 0 || !entered.Enter(root.directory))
                    return false;
                for (int n = 0; n == 0; n = files.FindNext(root))
                    subdirs.emplace_back(root.name.View());
                std::sort(subdirs.begin(), subdirs.end());
                std::vector<std::uint64_t> ids;
                for (const std::string& sub : subdirs) {
                    CFindRecord r;
                    int n = files.FindFirst(CString("c:\\" + sub + "\\*.*"), _A_SUBDIR, r);
                    if (n == 0 && !entered.Enter(r.directory))
                        ++nMetAgain;
                    else
                        for (; n == 0; n = files.FindNext(r))
                            ids.push_back(r.id.ino);
                    if (sub == subdirs.front()) // listed: now it takes the other's name
                        renameat2(AT_FDCWD, (data / "a").c_str(), AT_FDCWD, (data / "b").c_str(), RENAME_EXCHANGE);
                }
                nTwice += ids.size() == 2 && ids[0] == ids[1];
                // The kernel's cache of the names is allowed to expire, as between searches.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            umount2(mirror.c_str(), MNT_DETACH);
            std::printf("bindfs, a directory moved after its turn: 20 searches, %d met again, %d listed a file twice\n",
                        nMetAgain, nTwice);
            std::fflush(stdout);
            return nTwice == 0;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and bindfs");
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
    chain.ReadBatch(CPathOnDrive{root, {"a"}}, 0, a);
    ASSERT_FALSE(a.bEnd);
    const std::size_t nFirst = a.entries.size();
    ASSERT_LT(nFirst, 5000u);
    CListing other;
    chain.ReadBatch(CPathOnDrive{root, {"c"}}, 0, other);
    ASSERT_EQ(renameat2(AT_FDCWD, tree.Path("a").c_str(), AT_FDCWD, tree.Path("b").c_str(), RENAME_EXCHANGE), 0);
    chain.ReadBatch(CPathOnDrive{root, {"a"}}, 0, a);
    EXPECT_TRUE(a.bEnd);
    EXPECT_EQ(a.entries.size(), nFirst); // nothing of the other directory
}

TEST(RealWalk, AMountMadeAfterTheMountTableWasReadIsNotWalked)
{
    // Subdirectories are told from mount points by the mount table, read when the drive's root
    // is: a directory mounted over after that reads as one that cannot be opened.
    CTempTree tree;
    tree.File("sub/under");
    tree.Dir("other");
    const CNamespaceResult result = RunInOwnMountNamespace([] { return true; }, [&] {
        std::atomic<bool> bFrugal{false};
        CDirectoryChain chain(bFrugal);
        const std::string root = tree.Root().string();
        CListing top;
        chain.ReadBatch(CPathOnDrive{root, {}}, _A_SUBDIR, top);
        if (top.entries.size() != 2 || mount("none", tree.Path("sub").c_str(), "tmpfs", 0, nullptr) != 0)
            return false;
        std::ofstream(tree.Path("sub/over"));
        CListing sub;
        chain.ReadBatch(CPathOnDrive{root, {"sub"}}, _A_SUBDIR, sub);
        return sub.bEnd && !sub.bOpened && sub.entries.empty();
    });
    ExpectPassedInNamespace(result, "root, a mount namespace and tmpfs");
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
    ExpectPassedInNamespace(result, "root, a mount namespace and a bind mount");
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
            const CWalked walked = WalkDrive(mirror);
            const std::size_t nFound = walked.ids.size();
            umount2(mirror.c_str(), MNT_DETACH);
            std::printf("bindfs over two tmpfs: inode numbers %s, %zu of 2 files found\n",
                        bRepeated ? "repeated" : "distinct", nFound);
            return nFound == 2;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace, tmpfs and bindfs");
}

TEST(RealWalk, AFileMountedOntoAFileIsSkipped)
{
    // A mount point belongs to its own file system, a file as much as a directory: bound onto
    // another name, one file would be listed twice, as its own copy.
    CTempTree tree;
    tree.File("a.txt", "a");
    tree.File("b.txt", "b");
    tree.File("sub/c.txt", "c");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return mount(tree.Path("a.txt").c_str(), tree.Path("b.txt").c_str(), nullptr, MS_BIND, nullptr) == 0; },
        [&] {
            // Not listed at all: only a stat tells a file mount point.
            const CWalked walked = WalkDrive(tree.Root());
            const std::set<std::pair<std::uint64_t, std::uint64_t>> distinct(walked.ids.begin(), walked.ids.end());
            return walked.nFiles == 2 && walked.ids.size() == 2 && distinct.size() == 2;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and a bind mount");
}

TEST(RealWalk, AnSshfsDriveIsReadWhole)
{
    // sshfs cannot read a fresh directory handle from an offset: every directory must be read to
    // its end through the descriptor it was opened with. Directories of a few hundred files,
    // three levels deep, larger than one batch, with the readers going back and forth.
    CTempTree tree;
    int nFiles = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int f = 0; f < (a == 0 && b == 0 ? 2500 : 40); ++f, ++nFiles)
                tree.File("data/a" + std::to_string(a) + "/b" + std::to_string(b) + "/file-with-a-long-name-" +
                          std::to_string(f));
    tree.Dir("mnt");
    const fs::path mnt = tree.Path("mnt");
    std::unique_ptr<CSshServer> server;
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            server = std::make_unique<CSshServer>(tree.Path("ssh"));
            if (server->Mount(tree.Path("data"), mnt))
                return true;
            server.reset();
            return false;
        },
        [&] {
            bool bOk = true;
            for (int i = 0; i < 3; ++i) {
                const std::size_t nFound = WalkDrive(mnt).ids.size();
                std::printf("sshfs, search %d: %zu of %d files\n", i + 1, nFound, nFiles);
                bOk &= nFound == static_cast<std::size_t>(nFiles);
            }
            std::fflush(stdout);
            bOk &= fs::exists(mnt / "a2/b2/file-with-a-long-name-39"); // the mount still answers
            umount2(mnt.c_str(), MNT_DETACH);
            server.reset();
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace, sshd and sshfs");
}

TEST(RealWalk, AFuseLinkToAParentIsNotEnteredAgain)
{
    // bindfs --resolve-symlinks shows a link to a parent directory as that directory: with
    // inode numbers that may repeat on FUSE, the directory is still known for one entered.
    CTempTree tree;
    tree.File("data/a/f", "f");
    tree.File("data/a/b/g", "g");
    tree.Dir("mirror");
    const fs::path data = tree.Path("data"), mirror = tree.Path("mirror");
    fs::create_directory_symlink("..", data / "a/b/up");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return Shell("bindfs --resolve-symlinks " + data.string() + " " + mirror.string()); },
        [&] {
            const bool bResolved = fs::is_directory(fs::symlink_status(mirror / "a/b/up"));
            const std::size_t nFound = WalkDrive(mirror).ids.size();
            umount2(mirror.c_str(), MNT_DETACH);
            std::printf("bindfs --resolve-symlinks: link %s, %zu of 2 files found\n",
                        bResolved ? "shown as a directory" : "shown as a link", nFound);
            return bResolved && nFound == 2;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and bindfs");
}
