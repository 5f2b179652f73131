#include "PosixFileSystem.h"

#include "DosTime.h"
#include "DrivePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>

using CEntry = CPosixFileSystem::CEntry;

namespace {

// Closes a descriptor when it goes out of scope.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// One directory as it was read: its identity and its entries.
struct CListing {
    CFileIdentity directory;
    std::vector<CEntry> entries;
};

// The entries of one directory, read whole when its enumeration starts.
class CPosixFindState : public CFindState {
public:
    std::vector<CEntry> entries;
    std::size_t next = 0;
};

constexpr std::size_t kChainLimit = 64;
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool Unrepresentable(const char* name)
{
    // Hidden names, and names the drive namespace cannot write (a prefix cut at the first '*'
    // would name another directory).
    return name[0] == '.' || std::strpbrk(name, "\\*?") != nullptr;
}

std::uint64_t Dev(const struct statx& stx) { return makedev(stx.stx_dev_major, stx.stx_dev_minor); }

// What a listing records of a file, and what a deletion checks again.
constexpr unsigned kStatxFields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

std::int64_t Nanoseconds(const struct statx_timestamp& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

CFileIdentity Identity(const struct statx& stx)
{
    return {Dev(stx), stx.stx_ino, Nanoseconds(stx.stx_mtime), Nanoseconds(stx.stx_ctime),
            (stx.stx_mask & STATX_BTIME) ? Nanoseconds(stx.stx_btime) : 0};
}

// The identity of an open file or directory; dev and ino 0 when it cannot be read.
CFileIdentity IdentityOf(int fd)
{
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH, kStatxFields, &stx) != 0)
        return {};
    return Identity(stx);
}

// Where a directory is: its drive's root and the components below it.
struct CDirectory {
    std::string root;
    std::vector<std::string> components;
    std::string Key() const
    {
        std::string key = root;
        for (const std::string& c : components)
            key += "/" + c;
        return key;
    }
};

} // namespace

// The directories from a drive's root down to the last one read stay open, so a subdirectory
// opens with one lookup of its own name, and no link is ever followed on the way. The chain is
// bounded: a deep tree never pins a descriptor per level.
class CPosixFileSystem::CDirectoryChain {
public:
    ~CDirectoryChain() { Close(); }

    // Reads a directory whole: regular files and directories of the drive's file system.
    // FALSE when it cannot be opened.
    bool Read(const CDirectory& dir, UINT attribMask, CListing& listing)
    {
        bool bOwned = false;
        const int fd = Open(dir, bOwned);
        if (fd < 0)
            return false;
        CFd owned(bOwned ? fd : -1);
        listing.directory = IdentityOf(fd);
        std::vector<CEntry>& out = listing.entries;
        // A directory kept open in the chain may have been read before.
        if (lseek(fd, 0, SEEK_SET) != 0)
            return false;
        m_buffer.resize(64 * 1024);
        CDosTimeConverter times;
        for (;;) {
            const ssize_t nRead = getdents64(fd, m_buffer.data(), m_buffer.size());
            if (nRead <= 0)
                break; // the end, or an error: what was read stands
            for (ssize_t off = 0; off < nRead;) {
                const auto* d = reinterpret_cast<const dirent64*>(m_buffer.data() + off);
                off += d->d_reclen;
                if (Unrepresentable(d->d_name))
                    continue;
                if (d->d_type != DT_UNKNOWN && d->d_type != DT_REG && d->d_type != DT_DIR)
                    continue; // links, devices, pipes and sockets: no stat needed to skip them
                struct statx stx;
                if (statx(fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxFields, &stx) != 0)
                    continue;
                BYTE bAttrib;
                if (S_ISREG(stx.stx_mode)) {
                    bAttrib = _A_ARCH;
                } else if (S_ISDIR(stx.stx_mode)) {
                    const bool bMountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                                            (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
                    // Another file system's directories belong to their own drive.
                    if (!(attribMask & _A_SUBDIR) || bMountRoot || Dev(stx) != m_nDev)
                        continue;
                    bAttrib = _A_SUBDIR;
                } else {
                    continue;
                }
                if (!(stx.stx_mode & S_IWUSR))
                    bAttrib |= _A_RDONLY;
                const CDosDateTime dt = times.Convert(static_cast<std::time_t>(stx.stx_mtime.tv_sec));
                out.push_back(CEntry{CString(d->d_name), stx.stx_size, Identity(stx), dt.wTime, dt.wDate, bAttrib});
            }
        }
        return true;
    }

    void Close()
    {
        for (const CLink& link : m_chain)
            close(link.fd);
        m_chain.clear();
        m_root.clear();
    }

private:
    // A descriptor of the directory, or -1. bOwned: the caller closes it (past the chain's bound).
    int Open(const CDirectory& dir, bool& bOwned)
    {
        bOwned = false;
        std::size_t nLength = dir.root.size();
        for (const std::string& c : dir.components)
            nLength += c.size() + 1;
        if (nLength >= PATH_MAX)
            return -1; // past the path limit a directory counts as empty

        // A drive's walk starts afresh: a directory replaced since an earlier walk is opened anew.
        if (m_chain.empty() || m_root != dir.root || dir.components.empty()) {
            Close();
            const int fd = open(dir.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct statx stx;
            if (fd < 0 || statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &stx) != 0) {
                if (fd >= 0)
                    close(fd);
                return -1;
            }
            m_chain.push_back({std::string(), fd});
            m_root = dir.root;
            m_nDev = Dev(stx);
        }
        // Keep the part of the chain that leads towards the directory; open the rest from there.
        std::size_t nKeep = 1;
        while (nKeep < m_chain.size() && nKeep - 1 < dir.components.size() &&
               m_chain[nKeep].name == dir.components[nKeep - 1])
            ++nKeep;
        while (m_chain.size() > nKeep) {
            close(m_chain.back().fd);
            m_chain.pop_back();
        }
        int fd = m_chain.back().fd;
        for (std::size_t i = nKeep - 1; i < dir.components.size(); ++i) {
            const int child = openat(fd, dir.components[i].c_str(), kOpenDirectory);
            if (bOwned)
                close(fd);
            if (child < 0)
                return -1;
            fd = child;
            if (m_chain.size() < kChainLimit) {
                m_chain.push_back({dir.components[i], child});
                bOwned = false;
            } else {
                bOwned = true;
            }
        }
        return fd;
    }

    struct CLink {
        std::string name;
        int fd;
    };
    std::string m_root;
    std::uint64_t m_nDev = 0;
    std::vector<CLink> m_chain;
    std::vector<char> m_buffer;
};

// Reads directories ahead of the walk on a second thread. It keeps the directories the walk
// will ask for, in the order it will ask (a directory's subdirectories follow it, first one
// first), and reads the first one not read yet. A walk that would have to wait for the
// directory being read reads a later one itself meanwhile. What the find service returns, and
// its order, are the same either way.
class CPosixFileSystem::CReadAhead {
public:
    CReadAhead() : m_thread([this](std::stop_token stop) { Run(stop); }) {}
    ~CReadAhead()
    {
        m_thread.request_stop();
        m_wake.notify_all();
    }

    // The listing of dir: read ahead, or read now with the walk's own chain.
    bool Take(const CDirectory& dir, UINT attribMask, CDirectoryChain& chain, CListing& out)
    {
        const std::string key = dir.Key();
        std::unique_lock lock(m_mutex);
        if (dir.components.empty() || attribMask != m_nMask) {
            // A new walk of a drive: whatever was planned or read for an earlier one goes.
            ++m_nGeneration;
            m_future.clear();
            m_byKey.clear();
            m_nReadyEntries = 0;
            m_nMask = attribMask;
        }
        auto found = m_byKey.find(key);
        if (found != m_byKey.end()) {
            const auto it = found->second;
            while (it->state == CState::Reading) {
                const auto later = FirstPlanned();
                if (later == m_future.end())
                    m_done.wait(lock, [&] { return it->state != CState::Reading; });
                else
                    ReadItem(later, chain, lock);
            }
            if (it->state == CState::Ready) {
                out = std::move(it->listing);
                const bool bRead = it->bRead;
                m_nReadyEntries -= out.entries.size();
                m_byKey.erase(found);
                m_future.erase(it);
                m_wake.notify_all();
                return bRead;
            }
            // Not read yet: the walk reads it; what follows it stays planned.
            m_byKey.erase(found);
            m_future.erase(it);
        }
        lock.unlock();
        const bool bRead = chain.Read(dir, attribMask, out);
        lock.lock();
        Plan(m_future.begin(), dir, out.entries);
        return bRead;
    }

private:
    enum class CState { Planned, Reading, Ready };
    struct CItem {
        CDirectory dir;
        CState state = CState::Planned;
        bool bRead = false;
        CListing listing;
    };
    using CFuture = std::list<CItem>;
    // How far ahead the second thread may read.
    static constexpr std::size_t kMaxReadyEntries = 1 << 16;

    // The subdirectories of dir will be asked for next, before whatever stands at where.
    void Plan(CFuture::iterator where, const CDirectory& dir, const std::vector<CEntry>& entries)
    {
        for (const CEntry& e : entries) {
            if (!(e.attrib & _A_SUBDIR))
                continue;
            CItem item;
            item.dir = dir;
            item.dir.components.emplace_back(e.name.View());
            const std::string key = item.dir.Key();
            const auto it = m_future.insert(where, std::move(item));
            m_byKey.insert_or_assign(key, it);
        }
        m_wake.notify_all();
    }

    // The first directory still to be read, in the walk's order.
    CFuture::iterator FirstPlanned()
    {
        for (auto it = m_future.begin(); it != m_future.end(); ++it)
            if (it->state == CState::Planned)
                return it;
        return m_future.end();
    }

    // Reads a planned directory with the lock let go meanwhile; its subdirectories are planned
    // right after it. A listing read for an earlier walk is dropped.
    void ReadItem(CFuture::iterator it, CDirectoryChain& chain, std::unique_lock<std::mutex>& lock)
    {
        it->state = CState::Reading;
        const CDirectory dir = it->dir;
        const std::uint64_t nGeneration = m_nGeneration;
        const UINT nMask = m_nMask;
        lock.unlock();
        CListing listing;
        const bool bRead = chain.Read(dir, nMask, listing);
        lock.lock();
        if (nGeneration == m_nGeneration) { // the item is still there
            Plan(std::next(it), dir, listing.entries);
            m_nReadyEntries += listing.entries.size();
            it->listing = std::move(listing);
            it->bRead = bRead;
            it->state = CState::Ready;
        }
        m_done.notify_all();
    }

    void Run(std::stop_token stop)
    {
        CDirectoryChain chain;
        std::uint64_t nChainGeneration = 0;
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested()) {
            CFuture::iterator it;
            m_wake.wait(lock, stop, [&] {
                return m_nReadyEntries < kMaxReadyEntries && (it = FirstPlanned()) != m_future.end();
            });
            if (stop.stop_requested())
                break;
            // Directories kept open for an earlier walk may have been replaced since.
            if (m_nGeneration != nChainGeneration) {
                chain.Close();
                nChainGeneration = m_nGeneration;
            }
            ReadItem(it, chain, lock);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::condition_variable_any m_wake;
    CFuture m_future;
    std::unordered_map<std::string, CFuture::iterator> m_byKey;
    std::size_t m_nReadyEntries = 0;
    std::uint64_t m_nGeneration = 0;
    UINT m_nMask = _A_SUBDIR;
    std::jthread m_thread; // last: it starts once everything above exists
};

CPosixFileSystem::CPosixFileSystem(const CDriveMap* pDriveMap)
    : m_pDriveMap(pDriveMap), m_pChain(std::make_unique<CDirectoryChain>())
{
}

CPosixFileSystem::~CPosixFileSystem() = default;

int CPosixFileSystem::FindFirst(const CString& pattern, UINT attrib, CFindRecord& record)
{
    record.state.reset();
    const auto parsed = ParseDrivePattern(pattern);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return -1;
    if (!m_pReadAhead)
        m_pReadAhead = std::make_unique<CReadAhead>();
    CListing listing;
    if (!m_pReadAhead->Take(CDirectory{std::string(root->View()), parsed->components}, attrib, *m_pChain, listing))
        return -1;
    record.directory = listing.directory;
    auto state = std::make_unique<CPosixFindState>();
    state->entries = std::move(listing.entries);
    record.state = std::move(state);
    return FindNext(record);
}

int CPosixFileSystem::FindNext(CFindRecord& record)
{
    auto* state = dynamic_cast<CPosixFindState*>(record.state.get());
    if (!state || state->next >= state->entries.size()) {
        record.state.reset();
        return -1;
    }
    CEntry& e = state->entries[state->next++];
    record.name = std::move(e.name);
    record.attrib = e.attrib;
    record.wr_time = e.wTime;
    record.wr_date = e.wDate;
    record.size = e.size;
    record.id = e.id;
    return 0;
}

namespace {

// The mount a directory is on; 0 when the system cannot tell.
std::uint64_t MountId(int fd)
{
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

// Whether a file checked by name is the file that was found, as it was found.
bool IsExpected(const struct statx& stx, const CFileExpectation& expected)
{
    return Identity(stx) == expected.id && stx.stx_size == expected.size && (!expected.bNamedTwice || stx.stx_nlink > 1);
}

// Whether the file now under the private name is the one checked under its own name. Renaming
// changed its change time, so that is left out here; everything else must be as checked.
bool IsSameVersion(const struct statx& moved, const struct statx& checked)
{
    const CFileIdentity a = Identity(moved);
    const CFileIdentity b = Identity(checked);
    return S_ISREG(moved.stx_mode) && a.SameFile(b) && a.mtimeNs == b.mtimeNs && a.btimeNs == b.btimeNs &&
           moved.stx_size == checked.stx_size && moved.stx_nlink == checked.stx_nlink;
}

// A name of our own in the file's directory for the moment between the last check and the
// unlink; hidden, so no walk lists it.
std::string PrivateName()
{
    std::random_device random;
    return ".twinlist-delete-" + std::to_string(random()) + std::to_string(random());
}

} // namespace

int CPosixFileSystem::Delete(const CString& path, const CFileExpectation* pExpected)
{
    const auto parsed = ParseDrivePath(path);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return -1;
    CFd dirFd(open(root->GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return -1;
    // Each directory below the root is opened without following a link and must be on the
    // drive's own mount: a directory replaced by a link, or a mount placed over one since the
    // search, cannot lead the deletion elsewhere.
    const std::uint64_t nMount = MountId(dirFd.Get());
    for (std::size_t i = 0; i + 1 < parsed->components.size(); ++i) {
        const int child = openat(dirFd.Get(), parsed->components[i].c_str(), kOpenDirectory);
        if (child < 0)
            return -1;
        dirFd.Reset(child);
        if (MountId(child) != nMount)
            return -1;
    }
    const char* name = parsed->components.back().c_str();
    constexpr unsigned kFields = kStatxFields | STATX_NLINK;
    struct statx checked;
    if (statx(dirFd.Get(), name, AT_SYMLINK_NOFOLLOW, kFields, &checked) != 0 || !S_ISREG(checked.stx_mode) ||
        !(checked.stx_mode & S_IWUSR))
        return -1;
    if (pExpected && !IsExpected(checked, *pExpected))
        return -1; // edited, replaced or named twice since it was found

    // The name may be exchanged for another file's between that check and an unlink by name.
    // So the file moves to a private name first, is checked there, and only then goes.
    const std::string hidden = PrivateName();
    if (renameat2(dirFd.Get(), name, dirFd.Get(), hidden.c_str(), RENAME_NOREPLACE) != 0)
        return -1;
    struct statx moved;
    if (statx(dirFd.Get(), hidden.c_str(), AT_SYMLINK_NOFOLLOW, kFields, &moved) != 0 || !IsSameVersion(moved, checked)) {
        // Another file was under the name by then: it goes back, untouched.
        renameat2(dirFd.Get(), hidden.c_str(), dirFd.Get(), name, RENAME_NOREPLACE);
        return -1;
    }
    return unlinkat(dirFd.Get(), hidden.c_str(), 0) == 0 ? 0 : -1;
}

std::vector<char> CPosixFileSystem::GetDrives() { return DriveMap().Letters(); }

namespace {

// udev writes special characters of a label as \xHH.
std::string DecodeLabel(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

} // namespace

CString CPosixFileSystem::GetVolumeLabel(char chLetter)
{
    const CString* root = DriveMap().Root(chLetter);
    struct stat rootStat;
    if (!root || stat(root->GetString(), &rootStat) != 0)
        return {};
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
        struct stat dev;
        if (stat(e.path().c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == rootStat.st_dev)
            return CString(DecodeLabel(e.path().filename().string()));
    }
    return {};
}
