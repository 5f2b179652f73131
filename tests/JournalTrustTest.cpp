// The journal of deletions obeys only itself: a journal that another user planted, a lock that is
// a link, entries whose names are paths or not of a deletion's form, or whose file is another,
// move nothing; two processes with one pid (two PID namespaces) keep their deletions apart; the
// files of ended owners and stray temporary files go.

#include "ChildProcess.h"
#include "DeleteAsListed.h"
#include "DriveMap.h"
#include "TempTree.h"
#include "posix/DeletionJournal.h"
#include "posix/FileSystemIdentity.h"
#include "posix/Identity.h"
#include "posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs work as pid 1 of a PID namespace of its own, as a sandboxed desktop program runs.
int InOwnPidNamespace(const std::function<int()>& work)
{
    return InChildProcess([&] {
        if (unshare(CLONE_NEWPID) != 0)
            return 77;
        return InChildProcess([&] { return getpid() == 1 ? work() : 78; });
    });
}

// The entry a deletion of dir/name (the file now named hidden) would record for it, with the
// names as given.
CJournalEntry EntryFor(const fs::path& dir, const std::string& name, const std::string& hidden, const fs::path& file)
{
    const CFd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    CUuids uuids;
    const CDirectoryInFileSystem place = DirectoryInFileSystem(dirFd.Get(), ParseMountInfo(ReadMountInfo()), uuids);
    struct statx stx;
    statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, kStatxFields, &stx);
    return {dir.string(), name, hidden, place.fileSystem, place.path, stx.stx_ino, IdentityOf(stx).btimeNs, stx.stx_size,
            {}};
}

// Records entry in the journal at directory as a process that then ends, so that it is due.
bool RecordAsEndedProcess(const fs::path& directory, const CJournalEntry& entry)
{
    return InChildProcess([&] { return CDeletionJournal(directory.string()).Record(entry) ? 0 : 1; }) == 0;
}

std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One process tells another that it may go on, through a pipe.
bool Send(int fd)
{
    const char c = 'x';
    return write(fd, &c, 1) == 1;
}
bool Await(int fd)
{
    char c = 0;
    return read(fd, &c, 1) == 1;
}

const std::string kHidden = ".twinlist-delete-0123456789abcdef0123456789abcdef";

std::string Hex(const std::string& bytes)
{
    std::string out;
    for (const unsigned char b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// The line an earlier version recorded for a deletion of dir/name (its file now named hidden) by
// a process since ended: its pid, the device of the directory (another where bOtherDevice), the
// inode of the file, and the names in hexadecimal digits.
std::string EarlierFormLine(const fs::path& dir, const std::string& name, const std::string& hidden,
                            const fs::path& file, bool bOtherDevice)
{
    struct stat d, f;
    stat(dir.c_str(), &d);
    stat(file.c_str(), &f);
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    return std::to_string(ended) + " " + std::to_string(d.st_dev + (bOtherDevice ? 1 : 0)) + " " +
           std::to_string(f.st_ino) + " " + Hex(dir.string()) + " " + Hex(name) + " " + Hex(hidden) + "\n";
}

// Writes the journal as an earlier version left it: its directory made with the umask, the
// line, and the owner file of the ended process that wrote it.
void WriteAsEarlierVersion(const fs::path& journal, const std::string& line)
{
    fs::create_directories(journal);
    fs::permissions(journal, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(journal / "deletions") << line;
    std::ofstream(journal / ("owner-" + line.substr(0, line.find(' '))));
}

} // namespace

TEST(JournalTrust, AJournalThatAnotherUserPlantedIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to be another user (nobody) for a moment";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "needs the user nobody";
    // XDG_STATE_HOME world-writable, as /tmp is: nobody makes twinlist/ there first, with a
    // journal naming root's files and a lock that is a link into root's directory.
    CTempTree tree;
    fs::permissions(tree.Root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    tree.File("victim/precious.txt", "root's");
    tree.File("victim/" + kHidden, "root's too");
    tree.Dir("state");
    tree.Dir("loot");
    chmod(tree.Path("state").c_str(), 01777);
    ASSERT_EQ(chown(tree.Path("loot").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const fs::path victim = tree.Path("victim"), journal = tree.Path("state/twinlist");
    const int nPlanted = InChildProcess([&] {
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            return 1;
        CDeletionJournal planted(journal.string());
        if (!planted.Record(EntryFor(victim, "../loot/precious.txt", "precious.txt", victim / "precious.txt")) ||
            !planted.Record(EntryFor(victim, "restored.txt", kHidden, victim / kHidden)))
            return 2;
        chmod(journal.c_str(), 0777);
        unlink((journal / "lock").c_str());
        return symlink((victim / "created-by-root").c_str(), (journal / "lock").c_str()) == 0 ? 0 : 3;
    });
    ASSERT_EQ(nPlanted, 0);

    CDeletionJournal rootsJournal(journal.string());
    const CRestoreReport report = rootsJournal.Replay();
    EXPECT_EQ(report.unusedJournal.View(), journal.string());
    EXPECT_TRUE(report.restored.empty() && report.kept.empty() && report.ignored.empty());
    EXPECT_EQ(Names(victim), (std::vector<std::string>{kHidden, "precious.txt"}));
    EXPECT_TRUE(fs::is_empty(tree.Path("loot")));
    EXPECT_EQ(Contents(victim / "precious.txt"), "root's");
    // Said once a run; and no deletion is begun with it.
    EXPECT_TRUE(rootsJournal.Replay().unusedJournal.IsEmpty());
    EXPECT_FALSE(rootsJournal.Record(EntryFor(victim, "precious.txt", kHidden, victim / "precious.txt")));
    EXPECT_FALSE(fs::exists(victim / "created-by-root"));
}

TEST(JournalTrust, OnlyEntriesOfItsOwnFormAndFileAreObeyed)
{
    // The journal's directory is the user's own; each case puts one entry in it (or a lock that is
    // a link) as an ended process would have, over a file under a private name.
    struct CCase {
        const char* what;
        std::string name;
        std::string hidden;
        bool bOtherFile = false; // the entry records another file than the one under hidden
        bool bLinkedLock = false;
        bool bObeyed = false;
        // The line in the form earlier versions wrote (an ended pid, the directory's device, the
        // file's inode), in a directory made as they made it; bOtherDevice: with a device not
        // mounted now, so that it stays, in its form, for a later time.
        bool bEarlierForm = false;
        bool bOtherDevice = false;
    };
    const CCase cases[] = {
        {"an entry of the form a deletion writes", "file.txt", kHidden, false, false, true},
        {"a name with a slash and \"..\"", "../loot/file.txt", kHidden},
        {"a name that is \"..\"", "..", kHidden},
        {"a name with a slash", "sub/file.txt", kHidden},
        {"a private name of another form", "file.txt", "precious.txt"},
        {"a private name one digit short", "file.txt", kHidden.substr(0, kHidden.size() - 1)},
        {"a private name that is a path", "file.txt", "../victim/" + kHidden},
        {"another file under the private name", "file.txt", kHidden, true},
        {"a lock that is a link", "file.txt", kHidden, false, true},
        {"an entry an earlier version wrote", "file.txt", kHidden, false, false, true, true},
        {"an earlier entry whose name is a path", "../loot/file.txt", kHidden, false, false, false, true},
        {"an earlier entry of another private-name form", "file.txt", "precious.txt", false, false, false, true},
        {"an earlier entry of another file", "file.txt", kHidden, true, false, false, true},
        {"an earlier entry of a drive not there now", "file.txt", kHidden, false, false, false, true, true},
    };
    for (const CCase& c : cases) {
        CTempTree tree;
        tree.File("victim/" + c.hidden.substr(c.hidden.rfind('/') + 1), "hidden");
        tree.File("victim/other", "another file");
        tree.Dir("loot");
        tree.Dir("victim/sub");
        const fs::path victim = tree.Path("victim"), journal = tree.Path("state/twinlist");
        const fs::path hidden = victim / c.hidden.substr(c.hidden.rfind('/') + 1);
        const fs::path recorded = c.bOtherFile ? victim / "other" : hidden;
        const CJournalEntry entry = EntryFor(victim, c.name, c.hidden, recorded);
        const std::string earlierLine = EarlierFormLine(victim, c.name, c.hidden, recorded, c.bOtherDevice);
        if (c.bEarlierForm) {
            WriteAsEarlierVersion(journal, earlierLine);
        } else {
            ASSERT_TRUE(RecordAsEndedProcess(journal, entry)) << c.what;
            EXPECT_EQ(fs::status(journal).permissions(), fs::perms::owner_all) << c.what;
        }
        if (c.bLinkedLock) {
            fs::remove(journal / "lock");
            fs::create_symlink(victim / "created-by-us", journal / "lock");
        }
        CDeletionJournal journalNow(journal.string());
        const CRestoreReport report = journalNow.Replay();
        if (c.bObeyed) {
            EXPECT_EQ(report.restored.size(), 1u) << c.what;
            EXPECT_EQ(Contents(victim / "file.txt"), "hidden") << c.what;
            continue;
        }
        EXPECT_TRUE(report.restored.empty()) << c.what;
        EXPECT_EQ(report.ignored.size(), c.bLinkedLock || c.bOtherDevice ? 0u : 1u) << c.what;
        if (c.bOtherDevice) {
            // Kept as it was written, through a deletion's writes of the journal meanwhile.
            CDeletionJournal deleting(journal.string());
            ASSERT_TRUE(deleting.Record(EntryFor(victim, "other", NewPrivateName(), victim / "other"))) << c.what;
            EXPECT_EQ(Contents(journal / "deletions").rfind(earlierLine, 0), 0u) << Contents(journal / "deletions");
        }
        EXPECT_EQ(Contents(hidden), "hidden") << c.what;
        EXPECT_TRUE(fs::is_empty(tree.Path("loot")) && fs::is_empty(victim / "sub")) << c.what;
        EXPECT_FALSE(fs::exists(victim / "file.txt") || fs::exists(victim / "created-by-us")) << c.what;
        // Told once: a dropped entry is not told again.
        EXPECT_TRUE(CDeletionJournal(journal.string()).Replay().ignored.empty()) << c.what;
    }
}

TEST(JournalTrust, TwoProcessesWithOnePidKeepTheirDeletionsApart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, for PID namespaces";
    // The first deletes, and while its file has the private name a second Twinlist starts, pid 1
    // of its own namespace as the first is of its own.
    CTempTree tree;
    tree.File("x/twin", "the first copy");
    tree.File("y/twin", "the second copy");
    CDriveMap map;
    map.Set('c', CString(tree.Root().string()));
    int moved[2], goOn[2];
    ASSERT_EQ(pipe(moved), 0);
    ASSERT_EQ(pipe(goOn), 0);
    const pid_t first = fork();
    if (first == 0) {
        _exit(InOwnPidNamespace([&] {
            return static_cast<int>(DeleteAsListed(map, "c:\\x\\twin", "c:\\y\\twin", [&](const std::string&) {
                Send(moved[1]);
                Await(goOn[0]);
            }));
        }));
    }
    ASSERT_TRUE(Await(moved[0]));
    const int nRestored = InOwnPidNamespace([&] {
        CPosixFileSystem files(&map);
        return static_cast<int>(files.RestoreInterruptedDeletions().restored.size());
    });
    Send(goOn[1]);
    int status = 0;
    waitpid(first, &status, 0);
    if (nRestored == 77)
        GTEST_SKIP() << "needs PID namespaces";
    EXPECT_EQ(nRestored, 0) << "the second took the first's live deletion for its own";
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(CDeleteResult::Deleted));
    EXPECT_FALSE(fs::exists(tree.Path("x/twin")));
    EXPECT_EQ(Contents(tree.Path("y/twin")), "the second copy");
    EXPECT_EQ(Names(tree.Path("x")), std::vector<std::string>{});
    for (int fd : {moved[0], moved[1], goOn[0], goOn[1]})
        close(fd);
}

TEST(JournalTrust, EndedOwnersAndStrayTemporaryFilesGo)
{
    // Three runs killed with their deletions recorded, one still running, and a temporary file
    // that a writer killed before its rename left.
    CTempTree tree;
    tree.Dir("files");
    const fs::path journal = tree.Path("state/twinlist");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(InChildProcess([&] {
                      CDeletionJournal killed(journal.string());
                      killed.Record(EntryFor(tree.Path("files"), "f", NewPrivateName(), tree.Path("files")));
                      raise(SIGKILL);
                      return 0;
                  }),
                  128 + SIGKILL);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t live = fork();
    if (live == 0) {
        CDeletionJournal running(journal.string());
        if (running.Record(EntryFor(tree.Path("files"), "g", NewPrivateName(), tree.Path("files"))))
            Send(ready[1]);
        close(ready[1]);
        Await(done[0]);
        _exit(0);
    }
    close(ready[1]);
    ASSERT_TRUE(Await(ready[0])) << "the running owner could not record";
    std::ofstream(journal / "deletions.Ab12Cd") << "half written";
    EXPECT_EQ(Names(journal).size(), 7u); // deletions, lock, four owners, the stray file

    CDeletionJournal(journal.string()).Replay();
    const std::vector<std::string> left = Names(journal);
    Send(done[1]);
    waitpid(live, nullptr, 0);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], "deletions");
    EXPECT_EQ(left[1], "lock");
    EXPECT_EQ(left[2].rfind("owner-", 0), 0u) << "the live owner's file stays";
    for (int fd : {ready[0], done[0], done[1]})
        close(fd);
}
