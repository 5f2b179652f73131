#include "DirectoryChain.h"

#include "DosTime.h"
#include "DrivePath.h"
#include "Fd.h"
#include "FileSystemKind.h"
#include "HiddenNameMet.h"
#include "Identity.h"
#include "MountTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

namespace {

// Out of descriptors even when keeping few: how often, and how far apart, to try again while
// the other chains give theirs back.
constexpr int kShortTries = 100;
constexpr auto kShortPause = std::chrono::milliseconds(1);

// A name the drive paths write as it is: none of '\\', '*' and '?' (the common case, no copy).
bool PlainName(const char* name) { return std::strpbrk(name, "\\*?") == nullptr; }

BYTE AttributeOf(const struct statx& stx)
{
    const BYTE bAttrib = S_ISDIR(stx.stx_mode) ? _A_SUBDIR : _A_ARCH;
    return (stx.stx_mode & S_IWUSR) ? bAttrib : bAttrib | _A_RDONLY;
}

bool OutOfDescriptors() { return errno == EMFILE || errno == ENFILE; }

} // namespace

void CDirectoryChain::Close()
{
    m_nLastFd = -1;
    for (const int fd : m_fds)
        close(fd);
    m_fds.clear();
    m_path.clear();
    if (m_rootFd >= 0)
        close(m_rootFd);
    m_rootFd = -1;
    m_root.clear();
}

void CDirectoryChain::Push(const std::string& name, int fd)
{
    m_path.push_back(name);
    m_fds.push_back(fd);
    Trim();
}

void CDirectoryChain::Trim()
{
    const std::size_t nLimit = m_bFrugal ? 1 : kChainLimit;
    while (m_fds.size() > nLimit) {
        close(m_fds.front());
        m_fds.pop_front();
    }
}

int CDirectoryChain::OpenFrom(const CPathOnDrive& dir)
{
    // A drive's walk starts afresh: a directory replaced since an earlier walk is opened anew.
    bool bRootOpened = false;
    if (m_rootFd < 0 || m_root != dir.root || dir.components.empty()) {
        Close();
        bRootOpened = true;
        m_rootFd = open(dir.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_rootFd < 0)
            return -1;
        struct statx stx;
        if (statx(m_rootFd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MNT_ID, &stx) != 0) {
            Close();
            return -1;
        }
        m_root = dir.root;
        m_nDev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        m_nMount = (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : 0;
        m_sameTree.clear();
        m_bFuse = IsFuse(m_rootFd);
        // The drive's directory is the canonical path that the mount table speaks of too.
        m_mounts = ParseMountInfo(ReadMountInfo());
        m_mountParents.clear();
        const std::string prefix = m_root == "/" ? "/" : m_root + "/";
        for (const CMount& m : m_mounts) {
            if (m.point.size() > prefix.size() && m.point.compare(0, prefix.size(), prefix) == 0) {
                const std::size_t nSlash = m.point.rfind('/');
                m_mountParents.insert(nSlash < prefix.size() ? std::string() : m.point.substr(prefix.size(), nSlash - prefix.size()));
            }
        }
    }
    // Keep what leads towards the directory; open the rest from the deepest link kept.
    std::size_t nCommon = 0;
    while (nCommon < m_path.size() && nCommon < dir.components.size() && m_path[nCommon] == dir.components[nCommon])
        ++nCommon;
    const std::size_t nFirstKept = m_path.size() - m_fds.size();
    if (nCommon < nFirstKept) {
        // Above the links kept: from the root again.
        for (const int fd : m_fds)
            close(fd);
        m_fds.clear();
        m_path.clear();
        nCommon = 0;
    } else {
        while (m_path.size() > nCommon) {
            close(m_fds.back());
            m_fds.pop_back();
            m_path.pop_back();
        }
    }
    m_bFresh = nCommon < dir.components.size() || bRootOpened;
    for (std::size_t i = nCommon; i < dir.components.size(); ++i) {
        const int parent = m_fds.empty() ? m_rootFd : m_fds.back();
        const int child = openat(parent, dir.components[i].c_str(), kOpenDirectory);
        if (child < 0)
            return -1;
        Push(dir.components[i], child);
    }
    return m_fds.empty() ? m_rootFd : m_fds.back();
}

bool CDirectoryChain::IsSameTree(std::uint64_t nMount)
{
    if (nMount == m_nMount)
        return true;
    if (const auto it = m_sameTree.find(nMount); it != m_sameTree.end())
        return it->second;
    return m_sameTree[nMount] = ContinuesMount(m_mounts, m_nMount, nMount);
}

bool CDirectoryChain::OnDrive(const struct statx& stx)
{
    // A mount point belongs to its own drive, a file bound onto a file as much as a
    // directory. Told by the mount, not by the device: a btrfs subvolume that is not mounted
    // has a device number of its own and is walked with its drive. Without mount ids, a
    // mount root, or a directory on a device of its own, marks it.
    return m_nMount && (stx.stx_mask & STATX_MNT_ID)
               ? IsSameTree(stx.stx_mnt_id)
               : !((stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT)) &&
                     !(S_ISDIR(stx.stx_mode) && makedev(stx.stx_dev_major, stx.stx_dev_minor) != m_nDev);
}

bool CDirectoryChain::HoldsMountPoint(const CPathOnDrive& dir) const
{
    if (m_mountParents.empty())
        return false;
    return m_mountParents.contains(dir.Below());
}

int CDirectoryChain::Open(const CPathOnDrive& dir)
{
    if (dir.HostPathLengthBound(dir.components.size()) >= PATH_MAX)
        return -1; // past the path limit a directory counts as empty
    Trim(); // another chain may have run short since
    int fd = OpenFrom(dir);
    // Descriptor limits change speed, never what is found: give back all, then keep few. The
    // other chains keep few from their next step on; until then this one waits for them.
    for (int nTry = 0; fd < 0 && OutOfDescriptors() && nTry < kShortTries; ++nTry) {
        m_bFrugal = true;
        Close();
        if (nTry > 0)
            std::this_thread::sleep_for(kShortPause);
        fd = OpenFrom(dir);
    }
    return fd;
}

CFileIdentity CDirectoryChain::Identity(int fd, std::uint64_t* pnMount) const
{
    // FUSE keeps a directory's attributes for a while: a daemon that works by path must say what
    // has the name now, not what had it before (a directory moved meanwhile). Inode numbers may
    // repeat there, so its last write and birth go with them.
    struct statx self;
    if (statx(fd, "", AT_EMPTY_PATH | (m_bFuse ? AT_STATX_FORCE_SYNC : 0), STATX_INO | STATX_MTIME | STATX_BTIME | STATX_MNT_ID,
              &self) != 0)
        return {};
    if (pnMount)
        *pnMount = (self.stx_mask & STATX_MNT_ID) ? self.stx_mnt_id : 0;
    CFileIdentity here{makedev(self.stx_dev_major, self.stx_dev_minor), self.stx_ino};
    if (m_bFuse) {
        here.mtimeNs = Nanoseconds(self.stx_mtime);
        here.btimeNs = (self.stx_mask & STATX_BTIME) ? Nanoseconds(self.stx_btime) : 0;
    }
    return here;
}

void CDirectoryChain::ReadBatch(const CPathOnDrive& dir, UINT attribMask, CListing& listing)
{
    int fd = listing.held.Get();
    std::uint64_t nSkip = 0; // entries delivered already, read again through a fresh descriptor
    if (fd < 0) {
        fd = Open(dir);
        // A descriptor stands where its last batch ended, or at the start when it is new; it is
        // moved only when the batch wanted starts elsewhere. On FUSE a fresh one reads from the
        // start again and passes over what was delivered.
        const bool bInPlace = m_bFresh ? listing.offset == 0 : fd == m_nLastFd && listing.offset == m_nLastOffset;
        if (fd >= 0 && !bInPlace && m_bFuse)
            nSkip = listing.nRead;
        const std::int64_t nStart = nSkip ? 0 : listing.offset;
        if (fd < 0 || (!bInPlace && lseek(fd, nStart, SEEK_SET) != nStart)) {
            listing.bEnd = true;
            return;
        }
        if (listing.bOpened && m_bFresh && listing.directory.ino != 0 && !Identity(fd).SameFile(listing.directory)) {
            // Reopened by name for a later batch, it is another directory now (swapped during
            // the walk): the directory that was entered has ended.
            listing.bEnd = true;
            return;
        }
    }
    m_buffer.resize(64 * 1024);
    m_nLastFd = -1;
    ssize_t nRead = 0;
    ssize_t nFirst = 0; // the first entry past those skipped
    do {
        nRead = getdents64(fd, m_buffer.data(), m_buffer.size());
        if (nRead <= 0) {
            listing.bEnd = true; // the end, or an error: what was read stands
            listing.held.Reset(-1);
            return;
        }
        for (nFirst = 0; nSkip > 0 && nFirst < nRead; --nSkip)
            nFirst += reinterpret_cast<const dirent64*>(m_buffer.data() + nFirst)->d_reclen;
    } while (nFirst == nRead);
    // What the directory is, asked once its first entries are read: a FUSE daemon that works by
    // path (bindfs) reads the directory that has the name by then.
    if (!listing.bOpened) {
        std::uint64_t nMount = 0;
        listing.directory = Identity(fd, &nMount);
        if (m_nMount && nMount && !IsSameTree(nMount)) {
            // Mounted here since the mount table was read (subdirectories are told from mount
            // points by it): it belongs to its own drive, as if it could not be opened.
            listing.directory = {};
            listing.bEnd = true;
            return;
        }
        listing.bOpened = true;
    }
    CDosTimeConverter times;
    // Where the mount table shows no mount point, a subdirectory needs no stat of its own: the
    // directory's own identity, read once it is opened, tells a mount made since.
    const bool bPlain = !m_bFuse && m_nMount && !HoldsMountPoint(dir);
    const auto addName = [&](const char* name) {
        const std::size_t nName = listing.names.size();
        if (PlainName(name))
            listing.names += name;
        else
            listing.names += DriveName(name);
        return std::pair{static_cast<std::uint32_t>(nName), static_cast<std::uint32_t>(listing.names.size() - nName)};
    };
    for (ssize_t off = nFirst; off < nRead;) {
        const auto* d = reinterpret_cast<const dirent64*>(m_buffer.data() + off);
        off += d->d_reclen;
        listing.offset = d->d_off;
        ++listing.nRead;
        if (d->d_name[0] == '.') {
            MeetHiddenName(fd, d->d_name);
            continue; // hidden
        }
        if (d->d_type != DT_UNKNOWN && d->d_type != DT_REG && d->d_type != DT_DIR)
            continue; // links, devices, pipes and sockets: no stat needed to skip them
        if (bPlain && d->d_type == DT_DIR) {
            if (attribMask & _A_SUBDIR) {
                const auto [nName, nLength] = addName(d->d_name);
                listing.entries.push_back(CEntry{nName, nLength, 0, 0, {}, 0, 0, _A_SUBDIR});
            }
            continue;
        }
        struct statx stx;
        if (statx(fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxFields | STATX_MNT_ID, &stx) != 0)
            continue;
        if (!S_ISREG(stx.stx_mode) && !S_ISDIR(stx.stx_mode))
            continue;
        if (!OnDrive(stx) || (S_ISDIR(stx.stx_mode) && !(attribMask & _A_SUBDIR)))
            continue;
        const CDosDateTime dt = times.Convert(static_cast<std::time_t>(stx.stx_mtime.tv_sec));
        const auto [nName, nLength] = addName(d->d_name);
        const BYTE attrib = AttributeOf(stx);
        const std::uint64_t nHash =
            (attrib & _A_SUBDIR) ? 0 : NameHash(std::string_view(listing.names.data() + nName, nLength));
        listing.entries.push_back(
            CEntry{nName, nLength, nHash, stx.stx_size, IdentityOf(stx), dt.wTime, dt.wDate, attrib});
    }
    if (fd == listing.held.Get())
        return;
    m_nLastFd = fd;
    m_nLastOffset = listing.offset;
    // Short of descriptors, a FUSE directory is read on later through a fresh one instead.
    if (m_bFuse && !m_bFrugal)
        listing.held.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
}
