#include "PosixFileSystem.h"

#include "DosTime.h"
#include "DrivePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>

struct CPosixFileSystem::CEntry {
    CString name;
    std::uint64_t size;
    CFileIdentity id;
    WORD wTime;
    WORD wDate;
    BYTE attrib;
};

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

// A directory is read whole when its enumeration starts, so the walk of its subdirectories
// needs no descriptor of it beyond the bounded chain.
class CPosixFindState : public CFindState {
public:
    std::vector<CPosixFileSystem::CEntry> entries;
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

} // namespace

CPosixFileSystem::CPosixFileSystem(const CDriveMap* pDriveMap) : m_pDriveMap(pDriveMap) {}

CPosixFileSystem::~CPosixFileSystem() { CloseChain(); }

void CPosixFileSystem::CloseChain()
{
    for (const CLink& link : m_chain)
        close(link.fd);
    m_chain.clear();
    m_chainRoot.clear();
}

int CPosixFileSystem::OpenDirectory(const CString& root, const std::vector<std::string>& components, bool& bOwned)
{
    bOwned = false;
    std::size_t nLength = static_cast<std::size_t>(root.GetLength());
    for (const std::string& c : components)
        nLength += c.size() + 1;
    if (nLength >= PATH_MAX)
        return -1; // past the path limit a directory counts as empty

    // A drive's walk starts afresh: a directory replaced since an earlier walk is opened anew.
    if (m_chain.empty() || m_chainRoot != root.View() || components.empty()) {
        CloseChain();
        const int fd = open(root.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct statx stx;
        if (fd < 0 || statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &stx) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
        m_chain.push_back({std::string(), fd});
        m_chainRoot = root.View();
        m_nChainDev = Dev(stx);
    }
    // Keep the part of the chain that leads towards the directory; open the rest from there.
    std::size_t nKeep = 1;
    while (nKeep < m_chain.size() && nKeep - 1 < components.size() && m_chain[nKeep].name == components[nKeep - 1])
        ++nKeep;
    while (m_chain.size() > nKeep) {
        close(m_chain.back().fd);
        m_chain.pop_back();
    }
    int fd = m_chain.back().fd;
    for (std::size_t i = nKeep - 1; i < components.size(); ++i) {
        const int child = openat(fd, components[i].c_str(), kOpenDirectory);
        if (bOwned)
            close(fd);
        if (child < 0)
            return -1;
        fd = child;
        if (m_chain.size() < kChainLimit) {
            m_chain.push_back({components[i], child});
            bOwned = false;
        } else {
            bOwned = true;
        }
    }
    return fd;
}

int CPosixFileSystem::FindFirst(const CString& pattern, UINT attrib, CFindRecord& record)
{
    record.state.reset();
    const auto parsed = ParseDrivePattern(pattern);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return -1;
    bool bOwned = false;
    const int dirFd = OpenDirectory(*root, parsed->components, bOwned);
    if (dirFd < 0)
        return -1;
    CFd owned(bOwned ? dirFd : -1);

    auto state = std::make_unique<CPosixFindState>();
    if (!m_spare.empty()) {
        state->entries = std::move(m_spare.back());
        m_spare.pop_back();
        state->entries.clear();
    }
    if (m_direntBuffer.empty())
        m_direntBuffer.resize(64 * 1024);
    // A directory kept open in the chain may have been read before.
    if (lseek(dirFd, 0, SEEK_SET) != 0)
        return -1;
    CDosTimeConverter times;
    for (;;) {
        const ssize_t nRead = getdents64(dirFd, m_direntBuffer.data(), m_direntBuffer.size());
        if (nRead <= 0)
            break; // the end, or an error: what was read stands
        for (ssize_t off = 0; off < nRead;) {
            const auto* d = reinterpret_cast<const dirent64*>(m_direntBuffer.data() + off);
            off += d->d_reclen;
            if (Unrepresentable(d->d_name))
                continue;
            if (d->d_type != DT_UNKNOWN && d->d_type != DT_REG && d->d_type != DT_DIR)
                continue; // links, devices, pipes and sockets: no stat needed to skip them
            struct statx stx;
            if (statx(dirFd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                      STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME, &stx) != 0)
                continue;
            BYTE bAttrib;
            if (S_ISREG(stx.stx_mode)) {
                bAttrib = _A_ARCH;
            } else if (S_ISDIR(stx.stx_mode)) {
                const bool bMountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                                        (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
                // Another file system's directories belong to their own drive.
                if (!(attrib & _A_SUBDIR) || bMountRoot || Dev(stx) != m_nChainDev)
                    continue;
                bAttrib = _A_SUBDIR;
            } else {
                continue;
            }
            if (!(stx.stx_mode & S_IWUSR))
                bAttrib |= _A_RDONLY;
            const CDosDateTime dt = times.Convert(static_cast<std::time_t>(stx.stx_mtime.tv_sec));
            const std::int64_t mtimeNs =
                static_cast<std::int64_t>(stx.stx_mtime.tv_sec) * 1000000000 + stx.stx_mtime.tv_nsec;
            state->entries.push_back(CEntry{CString(d->d_name), stx.stx_size, CFileIdentity{Dev(stx), stx.stx_ino, mtimeNs},
                                            dt.wTime, dt.wDate, bAttrib});
        }
    }
    record.state = std::move(state);
    return FindNext(record);
}

int CPosixFileSystem::FindNext(CFindRecord& record)
{
    auto* state = dynamic_cast<CPosixFindState*>(record.state.get());
    if (!state || state->next >= state->entries.size()) {
        if (state && m_spare.size() < kChainLimit)
            m_spare.push_back(std::move(state->entries));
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

int CPosixFileSystem::Delete(const CString& path, const CFileExpectation* pExpected)
{
    const auto parsed = ParseDrivePath(path);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return -1;
    CFd dirFd(open(root->GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return -1;
    // Each directory below the root is opened without following a link, so a directory
    // replaced by a link since the search cannot lead the deletion elsewhere.
    for (std::size_t i = 0; i + 1 < parsed->components.size(); ++i) {
        const int child = openat(dirFd.Get(), parsed->components[i].c_str(), kOpenDirectory);
        if (child < 0)
            return -1;
        dirFd.Reset(child);
    }
    const char* name = parsed->components.back().c_str();
    struct statx stx;
    if (statx(dirFd.Get(), name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME, &stx) != 0 ||
        !S_ISREG(stx.stx_mode) || !(stx.stx_mode & S_IWUSR))
        return -1;
    if (pExpected) {
        const CFileIdentity now{Dev(stx), stx.stx_ino,
                                static_cast<std::int64_t>(stx.stx_mtime.tv_sec) * 1000000000 + stx.stx_mtime.tv_nsec};
        if (!(now == pExpected->id) || stx.stx_size != pExpected->size)
            return -1; // edited or replaced since it was found
    }
    return unlinkat(dirFd.Get(), name, 0) == 0 ? 0 : -1;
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
