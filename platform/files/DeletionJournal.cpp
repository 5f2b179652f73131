/*
 * Keeps a text file with one line for each deletion under way, so that a file left under its
 * private name can be found and renamed back. Record adds a line before the move, Clear takes it
 * out, Ended wakes whoever waits for deletions, and Replay works through the lines whose deletion
 * is over. Each change reads the whole file, alters the list and replaces the file. The mutex
 * guards this process's sets and flag, the lock file guards the journal between processes, and the
 * mutex is taken first. Whether another process still lives is told by the lock on its owner file.
 */
#include "DeletionJournal.h"

#include "Fd.h"
#include "NoReplace.h"
#include "UserDirectories.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Names and paths in the journal as hexadecimal digits: any byte but NUL, newlines included.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    // Read splits a line at white space, so an empty field would vanish and shift those after it;
    // "-" holds its place.
    return out.empty() ? "-" : out;
}

// Undoes Hex: "2f" gives 2 * 16 + 15 = 47, the byte '/'. An odd length, or a digit that Hex does
// not write (capitals included), gives false, and out may then hold the bytes decoded so far.
bool FromHex(const std::string& hex, std::string& out)
{
    out.clear();
    if (hex == "-")
        return true;
    if (hex.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Holds the journal's lock for the length of a read, change and write, against other processes.
class CJournalLock {
public:
    // The lock has a file of its own because Write replaces the journal by a rename, and a lock on
    // the replaced file would not keep out a process that opens the new one.
    explicit CJournalLock(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd.Get() >= 0)
            while (flock(m_fd.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    CFd m_fd;
};

bool WriteAll(int fd, const std::string& text)
{
    // One write may take only part of the text, so the loop goes on from nDone.
    for (std::size_t nDone = 0; nDone < text.size();) {
        const ssize_t n = write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

CDeletionJournal& CDeletionJournal::Instance()
{
    const std::string state = StateDirectory();
    // Built on the first call only. With no state directory the path stays empty, which Record and
    // Replay check for.
    static CDeletionJournal journal(state.empty() ? state : state + "/twinlist");
    return journal;
}

CDeletionJournal::CDeletionJournal(std::string directory) : m_directory(std::move(directory)) {}

CDeletionJournal::~CDeletionJournal()
{
    if (m_ownerFd >= 0) {
        unlink((m_directory + "/owner-" + std::to_string(getpid())).c_str());
        close(m_ownerFd);
    }
}

bool CDeletionJournal::HoldOwnership()
{
    if (m_ownerFd >= 0)
        return true;
    const std::string path = m_directory + "/owner-" + std::to_string(getpid());
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A shared lock is enough to make the exclusive try in OwnerEnded fail.
    if (fd < 0 || flock(fd, LOCK_SH) != 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    m_ownerFd = fd;
    return true;
}

bool CDeletionJournal::OwnerEnded(long nOwner) const
{
    // A live owner holds its file locked; the lock goes with its process, however it ended.
    const CFd fd(open((m_directory + "/owner-" + std::to_string(nOwner)).c_str(), O_RDWR | O_CLOEXEC));
    // A missing owner file counts as ended. Otherwise the lock is tried without waiting, and
    // getting it shows that no process holds it.
    return fd.Get() < 0 || flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

std::vector<CJournalEntry> CDeletionJournal::Read() const
{
    std::vector<CJournalEntry> entries;
    std::ifstream in(m_directory + "/deletions");
    // A missing journal gives an empty list, and a line that does not parse is skipped. The fields
    // must stay in the order Write puts them.
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        CJournalEntry e;
        std::string dir, name, hidden;
        if (fields >> e.nOwner >> e.dev >> e.ino >> dir >> name >> hidden && FromHex(dir, e.dir) &&
            FromHex(name, e.name) && FromHex(hidden, e.hidden))
            entries.push_back(std::move(e));
    }
    return entries;
}

bool CDeletionJournal::Write(const std::vector<CJournalEntry>& entries) const
{
    std::string text;
    for (const CJournalEntry& e : entries)
        text += std::to_string(e.nOwner) + " " + std::to_string(e.dev) + " " + std::to_string(e.ino) + " " + Hex(e.dir) +
                " " + Hex(e.name) + " " + Hex(e.hidden) + "\n";
    const std::string target = m_directory + "/deletions";
    // The temporary file lies in the journal's own directory, since a rename cannot cross file
    // systems. mkstemp fills in the X's in place, so temp is the real name afterwards.
    std::string temp = target + ".XXXXXX";
    const CFd fd(mkstemp(temp.data()));
    if (fd.Get() < 0)
        return false;
    // Flushed before the rename, so that the journal's name never leads to content not yet on the
    // disk.
    if (!WriteAll(fd.Get(), text) || fsync(fd.Get()) != 0 || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself is an entry in the directory, which needs its own flush to last through a
    // crash.
    const CFd dirFd(open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dirFd.Get() >= 0 && fsync(dirFd.Get()) == 0;
}

bool CDeletionJournal::Record(CJournalEntry entry)
{
    if (m_directory.empty())
        return false; // no home: nowhere to keep it
    std::error_code ec;
    std::filesystem::create_directories(m_directory, ec);
    const std::lock_guard lock(m_mutex);
    // The owner file must be locked before the entry can be read, or another process's Replay
    // would take this one for ended.
    if (!HoldOwnership())
        return false;
    const CJournalLock journalLock(m_directory + "/lock");
    entry.nOwner = getpid();
    std::vector<CJournalEntry> entries = Read();
    entries.push_back(entry);
    if (!Write(entries))
        return false;
    // Still under the mutex, so a Replay in this process cannot see the entry without its name
    // here.
    m_underWay.insert(entry.hidden);
    return true;
}

void CDeletionJournal::Clear(const std::string& hidden)
{
    const std::lock_guard lock(m_mutex);
    const CJournalLock journalLock(m_directory + "/lock");
    std::vector<CJournalEntry> entries = Read();
    std::erase_if(entries, [&](const CJournalEntry& e) { return e.hidden == hidden; });
    Write(entries); // an entry left over is harmless: its private name is found gone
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
    // The wait gives up the mutex, which lets Ended in. With nothing under way it returns at once.
    m_ended.wait_for(lock, timeout, [&] { return m_underWay.empty(); });
}

CRestoreReport CDeletionJournal::Replay()
{
    // The entries to replay are taken under the locks; the drives are asked without them, so
    // that a drive that does not answer holds up no deletion and no ending of the program.
    std::vector<CJournalEntry> due;
    if (m_directory.empty())
        return {};
    {
        const std::lock_guard lock(m_mutex);
        if (m_bReplaying)
            return {};
        m_bReplaying = true;
        const CJournalLock journalLock(m_directory + "/lock");
        for (CJournalEntry& e : Read()) {
            const bool bOurs = e.nOwner == getpid();
            // This process's own entries are judged by m_underWay, as its owner file only shows
            // that the process lives, not that a deletion has ended.
            if (bOurs ? !m_underWay.contains(e.hidden) : OwnerEnded(e.nOwner))
                due.push_back(std::move(e));
        }
    }
    CRestoreReport report;
    std::set<std::string> settled; // private names whose entries go
    for (const CJournalEntry& e : due) {
        const CFd dirFd(open(e.dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct statx dir;
        if (dirFd.Get() < 0 || statx(dirFd.Get(), "", AT_EMPTY_PATH, STATX_INO, &dir) != 0 ||
            makedev(dir.stx_dev_major, dir.stx_dev_minor) != e.dev)
            continue; // its drive is not there now: another time
        const std::string where = e.dir == "/" ? "/" : e.dir + "/";
        struct statx file;
        // Only ENOENT settles an entry; after another error it stays for a later replay.
        if (statx(dirFd.Get(), e.hidden.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &file) != 0) {
            if (errno == ENOENT)
                settled.insert(e.hidden); // deleted, or back already
        } else if (file.stx_ino == e.ino && MoveBack(dirFd.Get(), e.hidden, e.name)) {
            report.restored.emplace_back(where + e.name);
            settled.insert(e.hidden);
        } else if (m_reported.insert(e.hidden).second) {
            report.kept.emplace_back(where + e.name, where + e.hidden); // told once a run
        }
    }
    const std::lock_guard lock(m_mutex);
    m_bReplaying = false;
    if (!settled.empty()) {
        const CJournalLock journalLock(m_directory + "/lock");
        // Read afresh, because entries may have been added or cleared while no lock was held; only
        // the settled ones are taken out.
        std::vector<CJournalEntry> entries = Read();
        std::erase_if(entries, [&](const CJournalEntry& e) { return settled.contains(e.hidden); });
        Write(entries);
    }
    return report;
}
