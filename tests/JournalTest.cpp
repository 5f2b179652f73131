// A deletion interrupted between its file's move to a private name and the end (a real SIGKILL,
// a drive that stopped answering and a program that ended meanwhile) loses nothing: the journal
// puts the file back at the next start, never over a file that took its name.

#include "ChildProcess.h"
#include "DeleteAsListed.h"
#include "DriveMap.h"
#include "Listing.h"
#include "MountNamespace.h"
#include "TempTree.h"
#include "posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The private names left in dir.
int PrivateNames(const fs::path& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().rfind(".twinlist-delete-", 0) == 0;
    return n;
}

// Deletes path as listed, its twin being other, in a child process that is killed once the file
// has its private name: the exit status, 128 + SIGKILL where that came.
int DeleteKilledAfterTheMove(const CDriveMap& map, const char* path, const char* other)
{
    return InChildProcess([&] {
        DeleteAsListed(map, path, other, [](const std::string&) { raise(SIGKILL); });
        return 0;
    });
}

} // namespace

TEST(Journal, AKilledDeletionIsPutBackAtTheNextStart)
{
    struct CCase {
        const char* what;
        bool bNameTaken; // a program saves a new file under the name meanwhile
    };
    const CCase cases[] = {{"killed after the move", false}, {"killed after the move, the name taken since", true}};
    for (const CCase& c : cases) {
        CTempTree tree;
        tree.File("x/twin", "the first copy");
        tree.File("y/twin", "the second copy");
        CDriveMap map;
        map.Set('c', CString(tree.Root().string()));
        const int nEnd = DeleteKilledAfterTheMove(map, "c:\\x\\twin", "c:\\y\\twin");
        EXPECT_EQ(nEnd, 128 + SIGKILL) << c.what;
        EXPECT_FALSE(fs::exists(tree.Path("x/twin"))) << c.what;
        EXPECT_EQ(PrivateNames(tree.Path("x")), 1) << c.what;
        if (c.bNameTaken)
            tree.File("x/twin", "saved meanwhile");

        // The next start.
        CPosixFileSystem files(&map);
        const CRestoreReport report = files.RestoreInterruptedDeletions();
        const std::string path = tree.Path("x/twin").string();
        if (c.bNameTaken) {
            EXPECT_TRUE(report.restored.empty()) << c.what;
            ASSERT_EQ(report.kept.size(), 1u) << c.what;
            EXPECT_EQ(report.kept[0].first.View(), path) << c.what;
            EXPECT_EQ(Contents(std::string(report.kept[0].second.View())), "the first copy") << c.what;
            EXPECT_EQ(Contents(path), "saved meanwhile") << c.what;
        } else {
            ASSERT_EQ(report.restored.size(), 1u) << c.what;
            EXPECT_EQ(report.restored[0].View(), path) << c.what;
            EXPECT_TRUE(report.kept.empty()) << c.what;
            EXPECT_EQ(Contents(path), "the first copy") << c.what;
            EXPECT_EQ(PrivateNames(tree.Path("x")), 0) << c.what;
        }
        // Told once: the next replay has nothing new to say.
        const CRestoreReport again = files.RestoreInterruptedDeletions();
        EXPECT_TRUE(again.restored.empty() && again.kept.empty()) << c.what;
    }
}

TEST(Journal, ADeletionGivenUpOnAStalledDriveAndThenEndedIsPutBack)
{
    // The other copy is on a FUSE drive whose program stops answering once the search is over:
    // the deletion waits for it and is given up, and the program ends while the file has its
    // private name: by itself, or by a SIGTERM (a logout) that came while it waited, held until
    // the wait was given up. The next start, once the drive answers again, puts it back.
    for (const bool bTerminated : {false, true}) {
        SCOPED_TRACE(bTerminated ? "SIGTERM while it waits" : "ended after the wait");
        CTempTree tree;
        tree.File("plain/dup", "the copy being deleted");
        tree.File("data/dup", "the other copy");
        tree.Dir("mirror");
        const fs::path plain = tree.Path("plain"), mirror = tree.Path("mirror");
        const CNamespaceResult result = RunInOwnMountNamespace(
            [] { return true; },
            [&] {
                const pid_t daemon = fork();
                if (daemon == 0) {
                    execlp("bindfs", "bindfs", "-f", tree.Path("data").c_str(), mirror.c_str(), static_cast<char*>(nullptr));
                    _exit(127);
                }
                for (int i = 0; i < 100 && !fs::exists(mirror / "dup"); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!fs::exists(mirror / "dup"))
                    return false;
                CDriveMap map;
                map.Set('c', CString(plain.string()));
                map.Set('d', CString(mirror.string()));
                const auto start = std::chrono::steady_clock::now();
                const int nEnd = InChildProcess([&] {
                    kill(daemon, SIGSTOP);
                    if (bTerminated)
                        std::thread([] {
                            std::this_thread::sleep_for(std::chrono::seconds(1));
                            kill(getpid(), SIGTERM);
                        }).detach();
                    const CDeleteResult r = DeleteAsListed(map, "c:\\dup", "d:\\dup");
                    AfxWaitForDeletions();
                    return static_cast<int>(r);
                });
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const bool bHidden = !fs::exists(plain / "dup") && PrivateNames(plain) == 1;
                kill(daemon, SIGCONT);
                CPosixFileSystem files(&map);
                const CRestoreReport report = files.RestoreInterruptedDeletions();
                std::printf("given up, then %s after %.1f s: the file %s; the next start restored %zu\n",
                            bTerminated ? "SIGTERM took effect" : "ended", seconds,
                            bHidden ? "had its private name" : "had its own name", report.restored.size());
                std::fflush(stdout);
                const int nExpected = bTerminated ? 128 + SIGTERM : static_cast<int>(CDeleteResult::NoAnswer);
                const bool bOk = nEnd == nExpected && seconds < 8 && report.restored.size() == 1 &&
                                 Contents(plain / "dup") == "the copy being deleted" && PrivateNames(plain) == 0;
                umount2(mirror.c_str(), MNT_DETACH);
                kill(daemon, SIGKILL);
                waitpid(daemon, nullptr, 0);
                return bOk;
            });
        ExpectPassedInNamespace(result, "root, a mount namespace and bindfs");
    }
}

TEST(Journal, TheWayBackNeverReplacesAFileSavedMeanwhile)
{
    // On bindfs, which has no rename that refuses to replace: the deletion is refused (no other
    // line), and while the file has its private name a program saves a new file under its name.
    CTempTree tree;
    tree.File("data/only", "the only copy");
    tree.Dir("mirror");
    const fs::path data = tree.Path("data"), mirror = tree.Path("mirror");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return Shell("bindfs " + data.string() + " " + mirror.string()); },
        [&] {
            CDriveMap map;
            map.Set('c', CString(mirror.string()));
            const CDeleteResult r = DeleteAsListed(map, "c:\\only", "c:\\gone", [&](const std::string&) {
                std::ofstream(data / "only") << "saved meanwhile";
            });
            std::string hidden;
            for (const auto& e : fs::directory_iterator(data))
                if (e.path().filename().string().rfind(".twinlist-delete-", 0) == 0)
                    hidden = e.path().string();
            const bool bOk = r == CDeleteResult::LeftAs && Contents(data / "only") == "saved meanwhile" &&
                             !hidden.empty() && Contents(hidden) == "the only copy";
            umount2(mirror.c_str(), MNT_DETACH);
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and bindfs");
}

TEST(Journal, AFileIsPutBackWhereverItsDiskComesBack)
{
    // The only copy on an ext4 disk (an image on a loop device), its deletion killed between the
    // move and the unlink; the disk comes back on another loop device at the same place (a USB
    // disk that comes back as sdc instead of sdb), or on the same device at another mount point
    // (under /media/<user>/LABEL1). The next start, or search, puts the file back there.
    struct CCase {
        const char* what;
        bool bSameDevice;
    };
    const CCase cases[] = {{"on another loop device at the same place", false},
                           {"on the same device at another mount point", true}};
    for (const CCase& c : cases) {
        CTempTree tree;
        tree.Dir("disk");
        tree.Dir("elsewhere");
        const fs::path image = tree.Path("disk.img"), disk = tree.Path("disk"), elsewhere = tree.Path("elsewhere");
        std::string first, second;
        const CNamespaceResult result = RunInOwnMountNamespace(
            [&] {
                if (!Shell("truncate -s 32M " + image.string()) || !Shell("mkfs.ext4 -q " + image.string()) ||
                    !AttachLoop(image.string(), first) || !Shell("mount " + first + " " + disk.string()))
                    return false;
                fs::create_directories(disk / "x");
                fs::create_directories(disk / "y");
                std::ofstream(disk / "x/only") << "the only copy";
                return true;
            },
            [&] {
                CDriveMap map;
                map.Set('c', CString(disk.string()));
                const int nEnd = DeleteKilledAfterTheMove(map, "c:\\x\\only", "c:\\y\\only");
                bool bOk = nEnd == 128 + SIGKILL && PrivateNames(disk / "x") == 1 && Shell("umount " + disk.string());
                fs::path back = disk;
                if (c.bSameDevice) {
                    bOk &= Shell("mount " + first + " " + elsewhere.string());
                    back = elsewhere;
                } else {
                    // The device it had stays taken: it comes back on another, whatever loop devices
                    // other tests take and give back meanwhile.
                    bOk &= AttachLoop(image.string(), second) && second != first &&
                           Shell("mount " + second + " " + disk.string());
                }
                if (bOk) {
                    CPosixFileSystem files(&map);
                    const CRestoreReport report = files.RestoreInterruptedDeletions();
                    const std::string path = (back / "x/only").string();
                    std::printf("%s: %zu restored%s%s, the directory holds %d private names\n", c.what,
                                report.restored.size(), report.restored.empty() ? "" : ": ",
                                report.restored.empty() ? "" : report.restored[0].GetString(), PrivateNames(back / "x"));
                    std::fflush(stdout);
                    bOk &= report.restored.size() == 1 && report.restored[0].View() == path &&
                           Contents(path) == "the only copy" && PrivateNames(back / "x") == 0;
                }
                return bOk;
            });
        ExpectPassedInNamespace(result, "root, a mount namespace, loop devices and mkfs.ext4");
    }
}

TEST(Journal, AWalkThatMeetsAPrivateNameOfTheJournalPutsItBack)
{
    // A drive whose file system has no UUID (a FUSE mirror, bindfs), its deletion killed between
    // the move and the unlink, comes back at another place with another device number: no entry
    // can lead there, but the walk of that drive meets the private name and puts the file back.
    CTempTree tree;
    tree.File("data/x/only", "the only copy");
    tree.File("data/y/other", "another file");
    tree.Dir("first");
    tree.Dir("again");
    const fs::path data = tree.Path("data"), first = tree.Path("first"), again = tree.Path("again");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return Shell("bindfs " + data.string() + " " + first.string()); },
        [&] {
            CDriveMap map;
            map.Set('c', CString(first.string()));
            const int nEnd = DeleteKilledAfterTheMove(map, "c:\\x\\only", "c:\\y\\only");
            bool bOk = nEnd == 128 + SIGKILL && PrivateNames(data / "x") == 1;
            // It leaves the mount table while a descriptor keeps its device number taken, so that it
            // comes back on another whatever other mounts come and go meanwhile.
            const int nKeep = open(first.c_str(), O_RDONLY | O_DIRECTORY);
            umount2(first.c_str(), MNT_DETACH);
            bOk &= nKeep >= 0 && Shell("bindfs " + data.string() + " " + again.string());
            map.Set('c', CString(again.string()));
            CPosixFileSystem files(&map);
            const std::size_t nAtStart = files.RestoreInterruptedDeletions().restored.size();
            const std::vector<CListed> listed = ListWithDetails(files, "c:\\x\\*.*");
            files.ReleaseDirectories();
            const CRestoreReport told = files.RestoreInterruptedDeletions();
            std::printf("bindfs back elsewhere: %zu restored at the start, %zu listed in x, then %d private names and "
                        "%zu restored told\n",
                        nAtStart, listed.size(), PrivateNames(data / "x"), told.restored.size());
            std::fflush(stdout);
            bOk &= nAtStart == 0 && PrivateNames(data / "x") == 0 && Contents(data / "x/only") == "the only copy" &&
                   told.restored.size() == 1 && told.restored[0].View() == (again / "x/only").string();
            umount2(again.c_str(), MNT_DETACH);
            if (nKeep >= 0)
                close(nKeep);
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and bindfs");
}
