// The host find and delete services on real temporary trees.

#include "DosTime.h"
#include "DriveMap.h"
#include "Listing.h"
#include "MountNamespace.h"
#include "TempTree.h"
#include "posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FindService : public testing::Test {
protected:
    void SetUp() override { map.Set('c', CString(tree.Root().string())); }

    // Every entry of one directory: name -> attribute.
    std::map<std::string, int> List(const std::string& pattern)
    {
        std::map<std::string, int> out;
        for (const CListed& l : ListWithDetails(files, pattern))
            out[l.name] = l.attrib;
        return out;
    }

    CTempTree tree;
    CDriveMap map;
    CPosixFileSystem files{&map};
};

} // namespace

TEST_F(FindService, ReturnsFilesAndDirectoriesOnly)
{
    tree.File("a.txt", "abc");
    tree.Dir("Sub");
    tree.File("ro.txt");
    fs::permissions(tree.Path("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
    tree.File(".hidden");
    tree.File(".hdir/inside");
    fs::create_symlink("a.txt", tree.Path("link"));
    fs::create_directory_symlink("Sub", tree.Path("dirlink"));
    fs::create_symlink("loop", tree.Path("loop"));
    ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0644), 0);
    tree.File("back\\slash");
    tree.Dir("st*ar");
    tree.File("what?");

    // A '\\', '*' or '?' of a name is written as drive paths can hold it.
    const std::map<std::string, int> expected = {{"a.txt", 0x20}, {"Sub", 0x10}, {"ro.txt", 0x21},
                                                  {"back/5Cslash", 0x20}, {"st/2Aar", 0x10}, {"what/3F", 0x20}};
    EXPECT_EQ(List("c:\\*.*"), expected);
}

TEST_F(FindService, PatternsKeepTheirExactBytes)
{
    tree.File("MixedCase/File.TXT");
    tree.File("mixedcase/other");
    EXPECT_EQ(List("c:\\MixedCase\\*.*"), (std::map<std::string, int>{{"File.TXT", 0x20}}));
    EXPECT_EQ(List("c:\\mixedcase\\*.*"), (std::map<std::string, int>{{"other", 0x20}}));
    EXPECT_TRUE(List("c:\\MIXEDCASE\\*.*").empty());
}

TEST_F(FindService, UnreadableOrMissingDirectoriesAndBadPatternsFindNothing)
{
    tree.File("d/x");
    fs::create_directory_symlink("d", tree.Path("via-link"));
    for (const char* pattern : {"c:\\nothere\\*.*", "c:\\via-link\\*.*", "c:\\d\\x\\*.*", "q:\\*.*", "c:\\d\\..\\*.*",
                                "c:\\d\\*.txt", "nonsense"}) {
        CFindRecord r;
        EXPECT_NE(files.FindFirst(CString(pattern), _A_SUBDIR, r), 0) << pattern;
    }
}

// Every file comes with the details of its stat, read while its directory was open, whether
// its name was met before or not: a line needs them the moment its name repeats.
TEST_F(FindService, EveryFileComesWithTheDetailsOfItsStat)
{
    tree.File("one/same", "12345");
    tree.File("one/once", "123");
    fs::permissions(tree.Path("one/once"), fs::perms::owner_read);
    tree.File("two/same", "1");
    int nFiles = 0;
    CFindRecord root;
    for (int n = files.FindFirst(CString("c:\\*.*"), _A_SUBDIR, root); n == 0; n = files.FindNext(root)) {
        CFindRecord r;
        const CString pattern = CString("c:\\") + root.name + "\\*.*";
        for (int m = files.FindFirst(pattern, _A_SUBDIR, r); m == 0; m = files.FindNext(r)) {
            const std::string path = std::string(root.name.View()) + "/" + std::string(r.name.View());
            struct stat st;
            ASSERT_EQ(stat(tree.Path(path).c_str(), &st), 0) << path;
            EXPECT_EQ(r.id.ino, st.st_ino) << path;
            EXPECT_EQ(r.size, static_cast<std::uint64_t>(st.st_size)) << path;
            EXPECT_EQ((r.attrib & _A_RDONLY) != 0, path == "one/once") << path;
            ++nFiles;
        }
    }
    EXPECT_EQ(nFiles, 3);
}

// A file's name comes hashed as the catalogue hashes it (the name as the drive writes it), and
// each file after the first was foretold, by its hash, by one returned before it.
TEST_F(FindService, FilesComeHashedAndForetold)
{
    for (int i = 0; i < 30; ++i)
        tree.File("f" + std::to_string(i));
    tree.Dir("Sub");
    tree.Dir("Other");
    tree.File("back\\slash");
    std::set<std::uint64_t> foretold;
    int nFiles = 0;
    CFindRecord r;
    for (int n = files.FindFirst(CString("c:\\*.*"), _A_SUBDIR, r); n == 0; n = files.FindNext(r)) {
        const std::string name(r.name.View());
        if (r.attrib & _A_SUBDIR) {
            EXPECT_EQ(r.nameHash, 0u) << name;
        } else {
            EXPECT_EQ(r.nameHash, NameHash(r.name.View())) << name;
            if (nFiles++ > 0) {
                EXPECT_TRUE(foretold.count(r.nameHash)) << name;
            }
        }
        foretold.insert(r.upcoming.begin(), r.upcoming.begin() + r.nUpcoming);
    }
    EXPECT_EQ(nFiles, 31);
}

TEST_F(FindService, SizesAndTimes)
{
    setenv("TZ", "UTC", 1);
    tzset();
    {
        const int fd = open(tree.Path("big").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 5LL << 30), 0); // sparse: takes no space
        close(fd);
    }
    tree.File("dated");
    tree.File("old");
    const auto setTime = [&](const char* name, time_t t) {
        const timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(name).c_str(), times, 0), 0);
    };
    setTime("dated", 981173106); // 2001-02-03 04:05:06 UTC
    setTime("old", 0);           // 1970: before what the words hold

    std::map<std::string, CListed> found;
    for (const CListed& l : ListWithDetails(files, "c:\\*.*"))
        found[l.name] = l;
    EXPECT_EQ(found["big"].size, 5ULL << 30);
    EXPECT_EQ(found["dated"].wr_date, (21 << 9) | (2 << 5) | 3);
    EXPECT_EQ(found["dated"].wr_time, (4 << 11) | (5 << 5) | 3);
    EXPECT_EQ(found["old"].wr_date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(found["old"].wr_time, 0);
    struct stat st;
    ASSERT_EQ(stat(tree.Path("dated").c_str(), &st), 0);
    EXPECT_EQ(found["dated"].id.ino, st.st_ino);
    EXPECT_EQ(found["dated"].id.dev, st.st_dev);

    EXPECT_EQ(DosDateTimeFromTime(4354819200).wDate, (127 << 9) | (12 << 5) | 31); // 2108 clamps to 2107-12-31
}

TEST_F(FindService, DeleteRefusesWhatItMustNotTouch)
{
    tree.File("dir/ok.txt");
    tree.File("dir/ro.txt");
    fs::permissions(tree.Path("dir/ro.txt"), fs::perms::owner_read);
    tree.File("real/kept.txt");
    fs::create_directory_symlink("real", tree.Path("linked"));
    tree.Dir("dir/sub");
    struct Case {
        const char* path;
        CDeleteResult result;
        const char* survivor; // a file that must still be there, or null
    };
    constexpr CDeleteResult kRefused = CDeleteResult::Refused;
    const Case cases[] = {
        {"c:\\dir\\ro.txt", kRefused, "dir/ro.txt"},          // read-only, also for root
        {"c:\\linked\\kept.txt", kRefused, "real/kept.txt"},  // a link on the way is never followed
        {"c:\\dir\\missing", kRefused, nullptr},
        {"c:\\dir\\sub", kRefused, "dir/sub"},                // not a file
        {"c:\\DIR\\ok.txt", kRefused, "dir/ok.txt"},          // another case names another file
        {"c:\\dir\\ok.txt", CDeleteResult::Deleted, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.Delete(CString(c.path)).result, c.result) << c.path;
        if (c.survivor) {
            EXPECT_TRUE(fs::exists(tree.Path(c.survivor))) << c.path;
        }
    }
    EXPECT_FALSE(fs::exists(tree.Path("dir/ok.txt")));
}

namespace {

// What a listing of the drive's root recorded of one file: what Delete is told to expect, with
// the other lines of its name.
CFileExpectation Found(CPosixFileSystem& files, const std::string& name, std::vector<CString> others = {})
{
    for (const CListed& l : ListWithDetails(files, "c:\\*.*"))
        if (l.name == name)
            return {l.id, l.size, false, std::move(others), (l.attrib & _A_RDONLY) != 0};
    ADD_FAILURE() << name << " not found";
    return {};
}

} // namespace

TEST_F(FindService, DeleteRefusesAnotherVersionOfTheFileFound)
{
    const auto restoreTime = [](const fs::path& p, const struct statx& before) {
        const timespec times[2] = {{before.stx_atime.tv_sec, before.stx_atime.tv_nsec},
                                   {before.stx_mtime.tv_sec, before.stx_mtime.tv_nsec}};
        utimensat(AT_FDCWD, p.c_str(), times, 0);
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        CDeleteResult result;
        bool bReadOnly = false; // read-only when found
    };
    const auto writable = [](const fs::path& p) { fs::permissions(p, fs::perms::owner_write, fs::perm_options::add); };
    constexpr CDeleteResult kChanged = CDeleteResult::Changed;
    const std::vector<Case> cases = {
        {"unchanged", nullptr, CDeleteResult::Deleted},
        {"rewritten in place, same size, last-write time restored",
         [&](const fs::path& p) {
             struct statx before;
             statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS, &before);
             std::ofstream(p, std::ios::in | std::ios::out) << "EVIL";
             restoreTime(p, before);
         },
         kChanged},
        {"removed and made again, same size, last-write time restored",
         [&](const fs::path& p) {
             struct statx before;
             statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS, &before);
             fs::remove(p);
             std::ofstream(p) << "evil";
             restoreTime(p, before);
         },
         kChanged},
        // Refused as read-only, made writable, and asked again: the same file, its change time
        // moved. A rewrite meanwhile is still told by its last-write time.
        {"found read-only, then made writable", writable, CDeleteResult::Deleted, true},
        {"found read-only, then made writable and rewritten",
         [&](const fs::path& p) {
             writable(p);
             std::ofstream(p, std::ios::in | std::ios::out) << "EVIL";
         },
         kChanged, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.File("file", "good");
        tree.File("copies/file", "good");
        if (c.bReadOnly)
            fs::permissions(tree.Path("file"), fs::perms::owner_read);
        const CFileExpectation expected = Found(files, "file", {CString("c:\\copies\\file")});
        // Some file systems keep times in whole seconds or less: let the change be seen.
        if (c.change) {
            usleep(20000);
            c.change(tree.Path("file"));
        }
        EXPECT_EQ(files.Delete(CString("c:\\file"), &expected).result, c.result);
        EXPECT_EQ(fs::exists(tree.Path("file")), c.result != CDeleteResult::Deleted);
        fs::remove(tree.Path("file"));
    }
}

TEST_F(FindService, DeleteRefusesAMountPlacedOverADirectorySinceTheSearch)
{
    tree.File("dir/one", "found");
    const std::string dir = tree.Path("dir").string();
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            if (mount("tmpfs", dir.c_str(), "tmpfs", 0, nullptr) != 0)
                return false;
            std::ofstream(dir + "/one") << "outside the drive";
            return true;
        },
        // The path now leads into the mounted file system: nothing there is deleted.
        [&] { return files.Delete(CString("c:\\dir\\one")).result != CDeleteResult::Deleted && fs::exists(dir + "/one"); });
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "mounting needs root and a mount namespace";
    EXPECT_EQ(result, CNamespaceResult::Passed);
    EXPECT_EQ(Contents(tree.Path("dir/one")), "found");
}

TEST_F(FindService, MountsInsideADriveAreNotEntered)
{
    // A tmpfs, and a bind mount of the drive's own file system: each is another mount, which the
    // drive's listing leaves out, so the walk never enters it and finds each file once.
    tree.File("plain/kept", "");
    tree.File("elsewhere/twin", "");
    tree.Dir("tmp");
    tree.Dir("bound");
    const std::string root = tree.Root().string();
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            return mount("tmpfs", (root + "/tmp").c_str(), "tmpfs", 0, nullptr) == 0 &&
                   mount((root + "/elsewhere").c_str(), (root + "/bound").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   std::ofstream(root + "/tmp/inside").good();
        },
        [&] {
            const auto top = List("c:\\*.*");
            return top.contains("plain") && top.contains("elsewhere") && !top.contains("tmp") && !top.contains("bound");
        });
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "mounting needs root and a mount namespace";
    EXPECT_EQ(result, CNamespaceResult::Passed);
}

TEST_F(FindService, NamesExchangedDuringDeleteNeverCostTheOtherFile)
{
    // A thread exchanges the line's file and a victim under their names as fast as it can while
    // Delete runs; whatever happens, the victim survives, and nothing is left under a private name.
    constexpr int kRounds = 1000;
    const std::string line = tree.Path("line").string();
    const std::string victim = tree.Path("victim").string();
    int nDeleted = 0;
    int nVictimsLost = 0;
    for (int i = 0; i < kRounds; ++i) {
        tree.File("line", "line");
        tree.File("victim", "the victim");
        tree.File("copies/line", "line");
        const CFileExpectation expected = Found(files, "line", {CString("c:\\copies\\line")});
        std::atomic<bool> bStop{false};
        std::thread exchanger([&] {
            while (!bStop)
                renameat2(AT_FDCWD, line.c_str(), AT_FDCWD, victim.c_str(), RENAME_EXCHANGE);
        });
        const CDeleteResult result = files.Delete(CString("c:\\line"), &expected).result;
        bStop = true;
        exchanger.join();
        nDeleted += result == CDeleteResult::Deleted;
        nVictimsLost += Contents(line) != "the victim" && Contents(victim) != "the victim";
        std::size_t nLeft = 0;
        for (const auto& e : fs::directory_iterator(tree.Root())) {
            nLeft += e.path().filename().string()[0] == '.';
            fs::remove_all(e.path());
        }
        EXPECT_EQ(nLeft, 0u);
    }
    EXPECT_EQ(nVictimsLost, 0);
    std::printf("exchange loop: %d rounds, the line's file deleted in %d, refused in %d, victim lost in %d\n", kRounds,
                nDeleted, kRounds - nDeleted, nVictimsLost);
}

namespace {

// Gives the file now under the private name another last-write time: the check there fails.
void Touch(const fs::path& dir, const std::string& name)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
}

} // namespace

TEST_F(FindService, SignalsWaitUntilTheFileIsGoneOrBack)
{
    // A real signal arrives while the file is under its private name: the process ends by it,
    // but only once the file is unlinked (check passed) or back under its name (check failed).
    struct Case {
        int nSignal;
        bool bCheckFails;
    };
    for (const Case& c : {Case{SIGTERM, false}, Case{SIGINT, true}, Case{SIGHUP, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(strsignal(c.nSignal) + std::string(c.bCheckFails ? ", check fails" : ""));
        tree.File("line", "line");
        tree.File("copies/line", "line");
        const CFileExpectation expected = Found(files, "line", {CString("c:\\copies\\line")});
        files.ReleaseDirectories(); // no reading thread is left for the child to lack
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            files.onMoved = [&](const std::string& hidden) {
                if (c.bCheckFails)
                    Touch(tree.Root(), hidden);
                kill(getpid(), c.nSignal);
            };
            files.Delete(CString("c:\\line"), &expected);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.nSignal) << status;
        EXPECT_EQ(fs::exists(tree.Path("line")), c.bCheckFails);
        for (const auto& e : fs::directory_iterator(tree.Root()))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        fs::remove_all(tree.Path("line"));
    }
}

TEST_F(FindService, AFileThatCannotGoBackSaysWhereItIs)
{
    // The check fails, and meanwhile another file took the name: that file stays, and the one
    // moved keeps the private name, which Delete reports.
    tree.File("line", "line");
    tree.File("copies/line", "line");
    const CFileExpectation expected = Found(files, "line", {CString("c:\\copies\\line")});
    files.onMoved = [&](const std::string& hidden) {
        Touch(tree.Root(), hidden);
        std::ofstream(tree.Path("line")) << "newcomer";
    };
    const CDeleteOutcome outcome = files.Delete(CString("c:\\line"), &expected);
    EXPECT_EQ(outcome.result, CDeleteResult::LeftAs);
    ASSERT_EQ(outcome.strLeftAs.View().rfind("c:\\.twinlist-delete-", 0), 0u) << outcome.strLeftAs.View();
    EXPECT_EQ(Contents(tree.Path("line")), "newcomer");
    EXPECT_EQ(Contents(tree.Path(std::string(outcome.strLeftAs.View().substr(3)))), "line");
}

namespace {

// Every file below a directory pattern (x:\dir\*.*), walked as the search walks.
int CountFiles(CFileSystem& files, const std::string& pattern)
{
    const std::string prefix = pattern.substr(0, pattern.size() - 3);
    int n = 0;
    CFindRecord r;
    for (int found = files.FindFirst(CString(pattern), _A_SUBDIR, r); found == 0; found = files.FindNext(r))
        n += (r.attrib & _A_SUBDIR) ? CountFiles(files, prefix + std::string(r.name.View()) + "\\*.*") : 1;
    return n;
}

} // namespace

TEST_F(FindService, FewDescriptorsChangeNothingButSpeed)
{
    std::string level;
    for (int i = 0; i < 100; ++i) {
        level += "d/";
        tree.File(level + "f");
    }
    ASSERT_EQ(CountFiles(files, "c:\\*.*"), 100);
    files.ReleaseDirectories();
    // Twenty descriptors, as `prlimit --nofile=20` gives, before the reading threads start or
    // once they have: the walk finds every file all the same, and so it does again.
    for (const bool bBeforeStart : {true, false}) {
        SCOPED_TRACE(bBeforeStart ? "limited before the start" : "limited after the start");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto limitToTwenty = [] {
                const rlimit twenty{20, 20};
                if (setrlimit(RLIMIT_NOFILE, &twenty) != 0)
                    _exit(2);
            };
            if (bBeforeStart)
                limitToTwenty();
            CPosixFileSystem limited(&map);
            if (!bBeforeStart)
                limitToTwenty();
            const bool bAll = CountFiles(limited, "c:\\*.*") == 100 && CountFiles(limited, "c:\\*.*") == 100;
            _exit(bAll ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(FindService, NoDescriptorStaysOpenOnceTheSearchIsOver)
{
    tree.File("a/b/c/f");
    tree.File("x/y/f");
    ASSERT_EQ(CountFiles(files, "c:\\*.*"), 2);
    files.ReleaseDirectories();
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
        n += fs::read_symlink(e.path(), ec).string().rfind(tree.Root().string(), 0) == 0;
    EXPECT_EQ(n, 0);
}

TEST_F(FindService, BtrfsSubvolumesByMountNotByDevice)
{
    // A btrfs image with subvolumes @a (holding a nested subvolume that is not mounted) and @b,
    // each mounted: the default map gives each mount its letter, and the walk of @a takes the
    // nested subvolume's files and stops at @b's mount point inside it.
    const fs::path image = tree.Path("btrfs.img");
    const fs::path top = tree.Path("top");
    const fs::path a = tree.Path("a");
    tree.Dir("top");
    tree.Dir("a");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            return Shell("truncate -s 128M " + image.string()) && Shell("mkfs.btrfs -q " + image.string()) &&
                   Shell("mount -o loop " + image.string() + " " + top.string()) &&
                   Shell("btrfs subvolume create " + (top / "@a").string()) &&
                   Shell("btrfs subvolume create " + (top / "@a/nested").string()) &&
                   Shell("btrfs subvolume create " + (top / "@b").string()) &&
                   Shell("touch " + (top / "@a/f1").string() + " " + (top / "@a/nested/f2").string() + " " +
                         (top / "@b/f3").string()) &&
                   Shell("mkdir " + (top / "@a/mnt").string()) && Shell("umount " + top.string()) &&
                   Shell("mount -o loop,subvol=@a " + image.string() + " " + a.string()) &&
                   Shell("mount -o loop,subvol=@b " + image.string() + " " + (a / "mnt").string());
        },
        [&] {
            const CDriveMap defaults = CDriveMap::FromMountInfo([] {
                std::ifstream in("/proc/self/mountinfo");
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }());
            bool bBoth = false;
            for (char letter : defaults.Letters())
                bBoth |= defaults.Root(letter)->View() == (a / "mnt").string();
            for (char letter : defaults.Letters())
                bBoth &= !(defaults.Root(letter)->View() == top.string());
            CDriveMap map;
            map.Set('c', CString(a.string()));
            CPosixFileSystem files(&map);
            return bBoth && CountFiles(files, "c:\\*.*") == 2;
        });
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "a btrfs image needs root, a mount namespace, loop devices and mkfs.btrfs";
    EXPECT_EQ(result, CNamespaceResult::Passed);
}

TEST_F(FindService, ALabelReadsAsUdevEscapedIt)
{
    // udev writes a label's special characters as \xHH in its name under /dev/disk/by-label: each
    // reads as its byte, and what is no such escape stays as it is. An ext4 image on a loop
    // device, its link in a /dev of the test's own.
    struct CCase {
        const char* link;
        const char* label;
    };
    const CCase cases[] = {{"OLD\\x20DISK", "OLD DISK"},
                           {"a\\x2fb\\x5Cc", "a/b\\c"},
                           {"caf\\xc3\\xa9", "caf\xc3\xa9"},
                           {"\\x4g\\x", "\\x4g\\x"},
                           {"PLAIN", "PLAIN"}};
    const fs::path image = tree.Path("disk.img"), disk = tree.Path("disk");
    tree.Dir("disk");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            return Shell("truncate -s 32M " + image.string()) && Shell("mkfs.ext4 -q " + image.string()) &&
                   Shell("mount -o loop " + image.string() + " " + disk.string());
        },
        [&] {
            struct stat st;
            if (stat(disk.c_str(), &st) != 0 || mount("none", "/dev", "tmpfs", 0, nullptr) != 0)
                return false;
            fs::create_directories("/dev/disk/by-label");
            bool bOk = mknod("/dev/twinlist-disk", S_IFBLK | 0600, st.st_dev) == 0;
            CDriveMap drives;
            drives.Set('c', CString(disk.string()));
            for (const CCase& c : cases) {
                const fs::path link = fs::path("/dev/disk/by-label") / c.link;
                fs::create_symlink("../../twinlist-disk", link);
                CPosixFileSystem files(&drives);
                const CString label = files.GetVolumeLabel('c');
                std::printf("by-label/%s: \"%s\"\n", c.link, std::string(label.View()).c_str());
                bOk &= label.View() == c.label;
                fs::remove(link);
            }
            std::fflush(stdout);
            umount2("/dev", MNT_DETACH);
            umount2(disk.c_str(), MNT_DETACH);
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace, loop devices and mkfs.ext4");
}

#ifdef HOSTILEFS
TEST_F(FindService, AnEndlessAndAStuckDirectoryGiveUpWhenTheCallerDoes)
{
    // A real FUSE file system: a listing that never ends, and one that never answers.
    const std::string mountpoint = tree.Path("fuse").string();
    tree.Dir("fuse");
    const pid_t daemon = fork();
    ASSERT_GE(daemon, 0);
    if (daemon == 0) {
        execl(HOSTILEFS, HOSTILEFS, mountpoint.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto mounted = [&] {
        struct statx stx;
        return statx(AT_FDCWD, mountpoint.c_str(), 0, STATX_TYPE, &stx) == 0 &&
               (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    };
    for (int i = 0; i < 100 && !mounted(); ++i)
        usleep(50000);
    const bool bMounted = mounted();
    const auto unmount = [&] {
        if (!Shell("fusermount3 -u -z " + mountpoint))
            umount2(mountpoint.c_str(), MNT_DETACH);
        kill(daemon, SIGKILL);
        waitpid(daemon, nullptr, 0);
    };
    if (!bMounted) {
        unmount();
        GTEST_SKIP() << "FUSE is not usable here";
    }
    map.Set('c', CString(mountpoint));
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* pattern;
        bool bEntries; // some entries come before the caller gives up
    };
    for (const Case& c : {Case{"c:\\endless\\*.*", true}, Case{"c:\\stuck\\*.*", false}}) {
        SCOPED_TRACE(c.pattern);
        // The caller gives up 300 ms in, as Cancel Search would; the enumeration must end soon after.
        const auto start = Clock::now();
        files.pump = [&] { return Clock::now() - start < std::chrono::milliseconds(300); };
        int nEntries = 0;
        CFindRecord r;
        int n = files.FindFirst(CString(c.pattern), _A_SUBDIR, r);
        for (; n == 0; n = files.FindNext(r))
            ++nEntries;
        EXPECT_EQ(n, FIND_INTERRUPTED);
        EXPECT_EQ(nEntries > 0, c.bEntries);
        files.ReleaseDirectories(); // a stuck reading thread is left behind, not waited for
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
        files.pump = nullptr;
    }
    // Searches of the drive cancelled again and again leave no more threads behind: a new walk
    // reads nothing of a drive where an earlier one's thread is still stuck.
    const auto readers = [] {
        int n = 0;
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            n += std::getline(comm, name) && name == "twinlist-read";
        }
        return n;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int nAfterFirst = readers();
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        files.pump = [&] { return Clock::now() - start < std::chrono::milliseconds(200); };
        CFindRecord r;
        EXPECT_EQ(files.FindFirst(CString("c:\\stuck\\*.*"), _A_SUBDIR, r), FIND_INTERRUPTED);
        files.ReleaseDirectories();
        files.pump = nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("stalled drive: %d reading threads left after the first cancel, %d after five more\n", nAfterFirst,
                readers());
    EXPECT_LE(readers(), nAfterFirst);
    unmount();
}
#endif
