#include "DeletionJournal.h"

#include "DirectoryOf.h"
#include "FileSystemIdentity.h"
#include "HexDigit.h"
#include "Identity.h"
#include "NoReplace.h"
#include "UserDirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <utility>

namespace {

constexpr char kPrivatePrefix[] = ".twinlist-delete-";
constexpr char kEntries[] = "deletions";
constexpr char kTemporaryPrefix[] = "deletions.";
constexpr char kOwnerPrefix[] = "owner-";
// The form of a line; lines of another form are not obeyed.
constexpr char kLineForm[] = "v2";

// Names and paths in the journal as hexadecimal digits: any byte but NUL, newlines included.
std::string Hex(const std::string& bytes) { return bytes.empty() ? "-" : LowerHex(bytes.data(), bytes.size()); }

// A digit as Hex and RandomHex write it, lower case only, unlike HexDigitValue: a line, or a
// private name, is taken only in the form this program writes (a name of the user's in capitals
// is never taken for a private one).
int LowerHexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }

bool FromHex(const std::string& hex, std::string& out)
{
    out.clear();
    if (hex == "-")
        return true;
    if (hex.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = LowerHexDigit(hex[i]);
        const int lo = LowerHexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// 128 random bits as 32 hexadecimal digits: private names and owners' ids.
std::string RandomHex()
{
    std::random_device random;
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    return text;
}

bool IsSingleComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsDecimal(const std::string& s)
{
    return !s.empty() && s.size() < 20 && s.find_first_not_of("0123456789") == std::string::npos;
}

// The device of the directory dirFd as earlier versions recorded it.
bool OnDevice(int dirFd, std::uint64_t device)
{
    struct statx dir;
    return statx(dirFd, "", AT_EMPTY_PATH, 0, &dir) == 0 && makedev(dir.stx_dev_major, dir.stx_dev_minor) == device;
}

// A line in the form earlier versions wrote: the owner's pid, the device of the directory, the
// file's inode, and the directory, the name and the private name in hexadecimal digits.
bool ReadEarlierForm(const std::string& line, CJournalEntry& e)
{
    std::istringstream fields(line);
    std::string dir, name, hidden, rest;
    e.bEarlierForm = true;
    return fields >> e.owner >> e.earlierDevice >> e.ino >> dir >> name >> hidden && !(fields >> rest) &&
           IsDecimal(e.owner) && FromHex(dir, e.dir) && FromHex(name, e.name) && FromHex(hidden, e.hidden);
}

std::string LineOf(const CJournalEntry& e)
{
    return std::string(kLineForm) + " " + e.owner + " " + e.fileSystem + " " + std::to_string(e.ino) + " " +
           std::to_string(e.btimeNs) + " " + std::to_string(e.size) + " " + Hex(e.dir) + " " + Hex(e.pathInFileSystem) +
           " " + Hex(e.name) + " " + Hex(e.hidden) + "\n";
}

std::string EarlierFormLine(const CJournalEntry& e)
{
    return e.owner + " " + std::to_string(e.earlierDevice) + " " + std::to_string(e.ino) + " " + Hex(e.dir) + " " +
           Hex(e.name) + " " + Hex(e.hidden) + "\n";
}

// Opens a file of the journal's directory, never through a link nor waiting on a FIFO; invalid
// unless it is a regular file.
CFd OpenFile(int dirFd, const char* name, int flags)
{
    CFd fd(openat(dirFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat st;
    if (fd.Get() >= 0 && (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)))
        fd.Reset(-1);
    return fd;
}

// The journal's lock file, locked against other processes; invalid where it cannot be.
CFd TakeJournalLock(int dirFd)
{
    CFd fd = OpenFile(dirFd, "lock", O_RDWR | O_CREAT);
    if (fd.Get() < 0)
        return fd;
    int nResult;
    while ((nResult = flock(fd.Get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (nResult != 0)
        fd.Reset(-1);
    return fd;
}

// The file under e's private name in dirFd, with what IsRecordedFile compares; false where there
// is none (errno tells why).
bool StatPrivateName(int dirFd, const CJournalEntry& e, struct statx& file)
{
    return statx(dirFd, e.hidden.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME,
                 &file) == 0;
}

// The names in a directory, read through a descriptor of its own.
std::vector<std::string> Names(int dirFd)
{
    std::vector<std::string> names;
    const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    struct CCloseDir {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, CCloseDir> dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return names;
    }
    while (const dirent* d = readdir(dir.get()))
        names.emplace_back(d->d_name);
    return names;
}

// Forks counted in the child: a child that goes on deleting is an owner of its own, since its
// parent's lock on their shared owner file says nothing of the child.
std::atomic<unsigned> s_nForks{0};

unsigned Forks()
{
    static const int nRegistered = pthread_atfork(nullptr, nullptr, [] { ++s_nForks; });
    (void)nRegistered;
    return s_nForks.load();
}

} // namespace

std::string NewPrivateName() { return kPrivatePrefix + RandomHex(); }

bool IsPrivateName(std::string_view name)
{
    const std::size_t nPrefix = sizeof kPrivatePrefix - 1;
    if (name.size() != nPrefix + 32 || name.substr(0, nPrefix) != kPrivatePrefix)
        return false;
    for (std::size_t i = nPrefix; i < name.size(); ++i)
        if (LowerHexDigit(name[i]) < 0)
            return false;
    return true;
}

CDeletionJournal& CDeletionJournal::Instance()
{
    // The directory is found once, as the journal is made: reading threads reach it too, and
    // finding it may read the password database, which is not safe on several threads at once.
    static CDeletionJournal journal([] {
        const std::string state = StateDirectory();
        return state.empty() ? state : state + "/twinlist";
    }());
    return journal;
}

CDeletionJournal::CDeletionJournal(std::string directory) : m_directory(std::move(directory)) { Forks(); }

CDeletionJournal::~CDeletionJournal()
{
    if (m_ownerFd.Get() < 0 || m_nOwnerForks != Forks())
        return;
    const CFd dirFd = OpenDirectory(false);
    if (dirFd.Get() >= 0)
        unlinkat(dirFd.Get(), (kOwnerPrefix + m_owner).c_str(), 0);
}

CFd CDeletionJournal::OpenDirectory(bool bCreate)
{
    if (m_directory.empty() || m_directory[0] != '/')
        return CFd();
    if (bCreate) {
        // Each directory missing on the way is the user's alone, as the journal's own is.
        for (std::size_t nSlash = m_directory.find('/', 1);; nSlash = m_directory.find('/', nSlash + 1)) {
            mkdir(m_directory.substr(0, nSlash).c_str(), 0700);
            if (nSlash == std::string::npos)
                break;
        }
    }
    CFd fd(open(m_directory.c_str(), kOpenDirectory));
    struct stat st;
    if (fd.Get() < 0) {
        // A link in its place, or something other than a directory, is not used either.
        m_bUnsafe = errno == ELOOP || errno == ENOTDIR;
        return fd;
    }
    m_bUnsafe = fstat(fd.Get(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (m_bUnsafe)
        fd.Reset(-1);
    return fd;
}

std::optional<CDeletionJournal::CLockedDirectory> CDeletionJournal::OpenLocked(bool bCreate)
{
    CFd dirFd = OpenDirectory(bCreate);
    if (dirFd.Get() < 0)
        return std::nullopt;
    CFd lockFd = TakeJournalLock(dirFd.Get());
    if (lockFd.Get() < 0)
        return std::nullopt;
    return CLockedDirectory{std::move(dirFd), std::move(lockFd)};
}

bool CDeletionJournal::IsOurs(const std::string& owner) const
{
    return m_ownerFd.Get() >= 0 && m_nOwnerForks == Forks() && owner == m_owner;
}

bool CDeletionJournal::IsDue(int dirFd, const CJournalEntry& e) const
{
    return IsOurs(e.owner) ? !m_underWay.contains(e.hidden) : OwnerEnded(dirFd, e.owner);
}

bool CDeletionJournal::IsRecordedFile(int dirFd, const CJournalEntry& e, const struct statx& file)
{
    if (!S_ISREG(file.stx_mode) || file.stx_ino != e.ino)
        return false;
    if (e.bEarlierForm)
        return OnDevice(dirFd, e.earlierDevice) && makedev(file.stx_dev_major, file.stx_dev_minor) == e.earlierDevice;
    return file.stx_size == e.size && IdentityOf(file).btimeNs == e.btimeNs;
}

void CDeletionJournal::Erase(const std::function<bool(const CJournalEntry&)>& settled)
{
    const auto journal = OpenLocked(false);
    if (!journal)
        return;
    std::vector<CJournalEntry> entries = Read(journal->dirFd.Get());
    std::erase_if(entries, settled);
    Write(journal->dirFd.Get(), entries); // an entry left over is harmless: its private name is found gone
}

void CDeletionJournal::Drop(const std::set<std::pair<std::string, std::string>>& settled)
{
    Erase([&](const CJournalEntry& e) { return settled.contains({e.dir, e.hidden}); });
}

bool CDeletionJournal::HoldOwnership(int dirFd)
{
    if (m_ownerFd.Get() >= 0 && m_nOwnerForks == Forks())
        return true;
    // Made and locked under the journal's lock, so that no replay takes it for an ended owner's
    // before it is locked.
    const std::string owner = RandomHex();
    CFd fd = OpenFile(dirFd, (kOwnerPrefix + owner).c_str(), O_RDWR | O_CREAT | O_EXCL);
    if (fd.Get() < 0 || flock(fd.Get(), LOCK_SH) != 0)
        return false;
    m_ownerFd = std::move(fd);
    m_owner = owner;
    m_nOwnerForks = Forks();
    return true;
}

bool CDeletionJournal::OwnerEnded(int dirFd, const std::string& owner) const
{
    if (!IsSingleComponent(owner))
        return false;
    // A live owner holds its file locked; the lock goes with its process, however it ended.
    const CFd fd = OpenFile(dirFd, (kOwnerPrefix + owner).c_str(), O_RDWR);
    return (fd.Get() < 0 && errno == ENOENT) || (fd.Get() >= 0 && flock(fd.Get(), LOCK_EX | LOCK_NB) == 0);
}

void CDeletionJournal::RemoveLeftovers(int dirFd) const
{
    // Under the journal's lock: no writer is between its temporary file and the rename, and no
    // owner between making its file and locking it.
    for (const std::string& name : Names(dirFd)) {
        const std::string owner = name.substr(std::min(name.size(), sizeof kOwnerPrefix - 1));
        if (StartsWith(name, kTemporaryPrefix) ||
            (StartsWith(name, kOwnerPrefix) && !IsOurs(owner) && OwnerEnded(dirFd, owner)))
            unlinkat(dirFd, name.c_str(), 0);
    }
}

std::vector<CJournalEntry> CDeletionJournal::Read(int dirFd, std::vector<std::string>* pMalformed) const
{
    std::vector<CJournalEntry> entries;
    const CFd fd = OpenFile(dirFd, kEntries, O_RDONLY);
    if (fd.Get() < 0)
        return entries;
    std::istringstream in(ReadAll(fd.Get()));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        CJournalEntry e;
        std::string form, dir, inFileSystem, name, hidden;
        if (fields >> form >> e.owner >> e.fileSystem >> e.ino >> e.btimeNs >> e.size >> dir >> inFileSystem >> name >>
                hidden &&
            form == kLineForm && FromHex(dir, e.dir) && FromHex(inFileSystem, e.pathInFileSystem) &&
            FromHex(name, e.name) && FromHex(hidden, e.hidden))
            entries.push_back(std::move(e));
        else if (CJournalEntry earlier; ReadEarlierForm(line, earlier))
            entries.push_back(std::move(earlier)); // left by a deletion of an earlier version
        else if (pMalformed)
            pMalformed->push_back(line);
    }
    return entries;
}

bool CDeletionJournal::Write(int dirFd, const std::vector<CJournalEntry>& entries) const
{
    std::string text;
    for (const CJournalEntry& e : entries)
        text += e.bEarlierForm ? EarlierFormLine(e) : LineOf(e); // an earlier entry keeps its form
    const std::string temp = kTemporaryPrefix + RandomHex();
    const CFd fd = OpenFile(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (fd.Get() < 0)
        return false;
    if (!WriteAll(fd.Get(), text) || fsync(fd.Get()) != 0 || renameat(dirFd, temp.c_str(), dirFd, kEntries) != 0) {
        unlinkat(dirFd, temp.c_str(), 0);
        return false;
    }
    return fsync(dirFd) == 0;
}

bool CDeletionJournal::Record(CJournalEntry entry)
{
    const std::lock_guard lock(m_mutex);
    // Without it: no home, or a directory that is not ours: nowhere safe to keep it.
    const auto journal = OpenLocked(true);
    if (!journal || !HoldOwnership(journal->dirFd.Get()))
        return false;
    entry.owner = m_owner;
    std::vector<CJournalEntry> entries = Read(journal->dirFd.Get());
    entries.push_back(entry);
    if (!Write(journal->dirFd.Get(), entries))
        return false;
    m_underWay.insert(entry.hidden);
    return true;
}

void CDeletionJournal::Clear(const std::string& hidden)
{
    const std::lock_guard lock(m_mutex);
    Erase([&](const CJournalEntry& e) { return e.hidden == hidden && IsOurs(e.owner); });
}

void CDeletionJournal::Ended(const std::string& hidden)
{
    const std::lock_guard lock(m_mutex);
    m_underWay.erase(hidden);
    m_ended.notify_all();
}

void CDeletionJournal::WaitForDeletions(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_ended.wait_for(lock, timeout, [&] { return m_underWay.empty(); });
}

CRestoreReport CDeletionJournal::Replay()
{
    // The entries to replay are taken under the locks; the drives are asked without them, so
    // that a drive that does not answer holds up no deletion and no ending of the program.
    CRestoreReport report;
    std::vector<CJournalEntry> due;
    std::set<std::pair<std::string, std::string>> settled; // the entries that go: directory, private name
    bool bMalformed = false; // lines that are no entry: they go
    {
        const std::lock_guard lock(m_mutex);
        if (m_bReplaying)
            return {};
        const auto journal = OpenLocked(false);
        if (!journal) {
            if (m_bUnsafe && !m_bToldUnsafe) {
                m_bToldUnsafe = true; // told once a run
                report.unusedJournal = CString(m_directory);
            }
            return report;
        }
        const CFd& dirFd = journal->dirFd;
        m_bReplaying = true;
        report.restored = std::exchange(m_metRestored, {});
        std::vector<std::string> malformed;
        for (CJournalEntry& e : Read(dirFd.Get(), &malformed)) {
            if (!IsSingleComponent(e.name) || !IsPrivateName(e.hidden) || e.dir.empty() || e.dir[0] != '/') {
                report.ignored.emplace_back(e.dir + "/" + e.name);
                settled.emplace(e.dir, e.hidden);
                continue;
            }
            if (IsDue(dirFd.Get(), e))
                due.push_back(std::move(e));
        }
        bMalformed = !malformed.empty();
        if (bMalformed) // what such a line names is unknown: the journal's file is named
            report.ignored.emplace_back(m_directory + "/" + kEntries);
        RemoveLeftovers(dirFd.Get());
    }
    const std::vector<CMount> mounts = due.empty() ? std::vector<CMount>() : ParseMountInfo(ReadMountInfo());
    CUuids uuids; // each device read once
    for (const CJournalEntry& e : due)
        if (PutBack(e, mounts, uuids, report) == CPutBack::Settled)
            settled.emplace(e.dir, e.hidden); // the rest stays for another time
    const std::lock_guard lock(m_mutex);
    m_bReplaying = false;
    if (!settled.empty() || bMalformed)
        Drop(settled);
    return report;
}

CDeletionJournal::CPutBack CDeletionJournal::PutBack(const CJournalEntry& e, const std::vector<CMount>& mounts,
                                                     CUuids& uuids, CRestoreReport& report)
{
    // Where it was, and wherever its file system is mounted now.
    std::vector<std::string> dirs{e.dir};
    for (std::string& dir : WhereMountedNow(e.fileSystem, e.pathInFileSystem, mounts, uuids))
        if (dir != e.dir)
            dirs.push_back(std::move(dir));
    bool bSeenGone = false; // a directory of its file system where its private name is not
    for (const std::string& dir : dirs) {
        const CFd dirFd(open(dir.c_str(), kOpenDirectory));
        if (dirFd.Get() < 0 ||
            (e.bEarlierForm ? !OnDevice(dirFd.Get(), e.earlierDevice)
                            : DirectoryInFileSystem(dirFd.Get(), mounts, uuids).fileSystem != e.fileSystem))
            continue;
        const std::string where = dir == "/" ? "/" : dir + "/";
        struct statx file;
        if (!StatPrivateName(dirFd.Get(), e, file)) {
            bSeenGone |= errno == ENOENT;
            continue;
        }
        if (!IsRecordedFile(dirFd.Get(), e, file)) {
            report.ignored.emplace_back(where + e.hidden); // not the file that was recorded: left as it is
            return CPutBack::Settled;
        }
        if (MoveBack(dirFd.Get(), e.hidden, e.name)) {
            report.restored.emplace_back(where + e.name);
            return CPutBack::Settled;
        }
        if (m_reported.insert(e.hidden).second)
            report.kept.emplace_back(where + e.name, where + e.hidden); // told once a run
        return CPutBack::Kept;
    }
    return bSeenGone ? CPutBack::Settled : CPutBack::NotThere; // deleted, or back already
}

void CDeletionJournal::PutBackMet(int dirFd, const std::string& hidden)
{
    if (!IsPrivateName(hidden))
        return;
    CJournalEntry entry;
    {
        const std::lock_guard lock(m_mutex);
        const auto journal = OpenLocked(false);
        if (!journal)
            return;
        const CFd& journalFd = journal->dirFd;
        for (CJournalEntry& e : Read(journalFd.Get()))
            if (e.hidden == hidden && IsSingleComponent(e.name) && IsDue(journalFd.Get(), e))
                entry = std::move(e);
    }
    // The drive is asked with no lock held; a name taken is left for the replay to tell.
    const std::string dir = PathOf(dirFd);
    struct statx file;
    if (entry.hidden.empty() || dir.empty() || dir[0] != '/' || !StatPrivateName(dirFd, entry, file) ||
        !IsRecordedFile(dirFd, entry, file) || !MoveBack(dirFd, hidden, entry.name))
        return;
    const std::lock_guard lock(m_mutex);
    m_metRestored.emplace_back((dir == "/" ? dir : dir + "/") + entry.name);
    Drop({{entry.dir, entry.hidden}});
}
