// Deleting one file of the list: only while it is still the file that was found, never as its
// own copy, never another file in its place, and never leaving it under a name of ours.

#include "DrivePath.h"
#include "Fd.h"
#include "Identity.h"
#include "MountTable.h"
#include "PosixFileSystem.h"

#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

namespace {

constexpr unsigned kFields = kStatxFields | STATX_NLINK;
constexpr long kOverlayMagic = 0x794c7630;

// The mount a directory is on; 0 when the system cannot tell.
std::uint64_t MountId(int fd)
{
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

// The directory that holds a drive path's last component, opened without following a link and
// without leaving the drive's mount (a mount placed over a directory since the search, a link
// that replaced one, cannot lead elsewhere); a directory bind-mounted onto itself is the same
// tree and may be crossed.
CFd OpenDirectoryOf(const CString& root, const std::vector<std::string>& components)
{
    CFd dirFd(open(root.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return dirFd;
    const std::uint64_t nMount = MountId(dirFd.Get());
    std::vector<CMount> mounts; // read the first time a mount is met on the way
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        dirFd.Reset(openat(dirFd.Get(), components[i].c_str(), kOpenDirectory));
        if (dirFd.Get() < 0)
            return dirFd;
        const std::uint64_t nHere = MountId(dirFd.Get());
        if (nHere == nMount)
            continue;
        if (mounts.empty())
            mounts = ParseMountInfo(ReadMountInfo());
        if (!ContinuesMount(mounts, nMount, nHere))
            return CFd();
    }
    return dirFd;
}

bool IsExpected(const struct statx& stx, const CFileExpectation& expected)
{
    return IdentityOf(stx) == expected.id && stx.stx_size == expected.size && (!expected.bNamedTwice || stx.stx_nlink > 1);
}

// Whether the file now under the private name is the one checked under its own name. Renaming
// changed its change time, so that is left out here; everything else must be as checked.
bool IsSameVersion(const struct statx& moved, const struct statx& checked)
{
    const CFileIdentity a = IdentityOf(moved);
    const CFileIdentity b = IdentityOf(checked);
    return S_ISREG(moved.stx_mode) && a.SameFile(b) && a.mtimeNs == b.mtimeNs && a.btimeNs == b.btimeNs &&
           moved.stx_size == checked.stx_size && moved.stx_nlink == checked.stx_nlink;
}

// A name of our own in the file's directory for the moment between the last check and the
// unlink: hidden, so no walk lists it, and of 128 random bits, so no one else has it.
std::string PrivateName()
{
    std::random_device random;
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    return std::string(".twinlist-delete-") + text;
}

bool Exists(int dirFd, const std::string& name)
{
    struct statx stx;
    return statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) == 0 || errno != ENOENT;
}

// Renames from to to, never over a file that has the name to. Where the file system has no
// such rename (FUSE ones), to is checked absent first: nothing else takes it in between unless
// it is the private name, which no one can know.
bool RenameNoReplace(int dirFd, const std::string& from, const std::string& to)
{
    if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return !Exists(dirFd, to) && renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
}

// Whether a file of an overlay lies in its lower layer only: the upper directory has nothing of
// that name. Moving it would copy it whole into the upper layer first.
bool InLowerLayer(int dirFd, const std::string& name)
{
    struct statfs sfs;
    if (fstatfs(dirFd, &sfs) != 0 || sfs.f_type != kOverlayMagic)
        return false;
    const std::uint64_t nMount = MountId(dirFd);
    for (const CMount& m : ParseMountInfo(ReadMountInfo())) {
        if (m.nId != nMount)
            continue;
        const auto upper = OptionValue(m.options, "upperdir");
        if (!upper)
            return true; // no upper layer: everything is in a lower one
        struct statx stx;
        char here[PATH_MAX + 1];
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), here, PATH_MAX);
        // Layers out of reach from here (a container's own root, made outside it): no telling,
        // and the file is treated as any other.
        if (statx(AT_FDCWD, upper->c_str(), 0, STATX_TYPE, &stx) != 0 || n <= 0)
            return false;
        const std::string dir(here, static_cast<std::size_t>(n));
        if (!IsWithin(dir, m.point))
            return false;
        const std::string below = m.point == "/" ? dir : dir.substr(m.point.size());
        const std::string inUpper = *upper + (m.root == "/" ? "" : m.root) + below + "/" + name;
        return statx(AT_FDCWD, inUpper.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) != 0 || !S_ISREG(stx.stx_mode);
    }
    return false;
}

// SIGTERM, SIGINT and SIGHUP wait while the file is under its private name, in whatever thread
// they arrive: the last one to arrive takes effect once the file is unlinked or back.
class CSignalsDeferred {
public:
    CSignalsDeferred()
    {
        s_nPending = 0;
        struct sigaction held = {};
        held.sa_handler = [](int nSignal) { s_nPending = nSignal; };
        sigfillset(&held.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &held, &m_old[i]);
    }
    CSignalsDeferred(const CSignalsDeferred&) = delete;
    CSignalsDeferred& operator=(const CSignalsDeferred&) = delete;
    ~CSignalsDeferred()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &m_old[i], nullptr);
        if (s_nPending)
            raise(s_nPending);
    }

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    static inline volatile std::sig_atomic_t s_nPending = 0;
    struct sigaction m_old[std::size(kSignals)];
};

// The drive path of the directory of path (X:\dir\), for a name in it.
CString DirectoryPart(const CString& path)
{
    const std::size_t nSlash = path.View().rfind('\\');
    return nSlash == std::string_view::npos ? path : path.Left(static_cast<int>(nSlash) + 1);
}

// Whether two directories are on one file system mounted twice (one disk image on two loop
// devices): different devices, one identity that the file system gives itself.
bool OnOneFileSystemMountedTwice(int dirFd, int otherFd)
{
    struct statfs a;
    struct statfs b;
    struct stat sa;
    struct stat sb;
    static const fsid_t none{};
    return fstat(dirFd, &sa) == 0 && fstat(otherFd, &sb) == 0 && sa.st_dev != sb.st_dev && fstatfs(dirFd, &a) == 0 &&
           fstatfs(otherFd, &b) == 0 && a.f_type == b.f_type && std::memcmp(&a.f_fsid, &b.f_fsid, sizeof a.f_fsid) == 0 &&
           std::memcmp(&a.f_fsid, &none, sizeof none) != 0;
}

} // namespace

// Whether another line still leads to a copy: a file under its own name, in a directory that
// does not show the private name (a view of this very directory would), and not this file
// through a second mount of its file system (whose caches need not show the rename).
CDeleteResult CPosixFileSystem::CheckOthers(int dirFd, const struct statx& moved, const std::vector<CString>& others,
                                            const std::string& hidden)
{
    bool bCopy = false;
    for (const CString& other : others) {
        const auto parsed = ParseDrivePath(other);
        const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
        if (!root)
            continue;
        const CFd otherFd = OpenDirectoryOf(*root, parsed->components);
        if (otherFd.Get() < 0)
            continue;
        if (Exists(otherFd.Get(), hidden))
            return CDeleteResult::LastCopy; // that line is this file, seen through another road
        struct statx stx;
        if (statx(otherFd.Get(), parsed->components.back().c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &stx) != 0 ||
            !S_ISREG(stx.stx_mode))
            continue;
        if (stx.stx_ino == moved.stx_ino && OnOneFileSystemMountedTwice(dirFd, otherFd.Get()))
            return CDeleteResult::LastCopy;
        bCopy = true;
    }
    return bCopy ? CDeleteResult::Deleted : CDeleteResult::LastCopy;
}

CDeleteOutcome CPosixFileSystem::Delete(const CString& path, const CFileExpectation* pExpected)
{
    const auto parsed = ParseDrivePath(path);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return {CDeleteResult::Refused};
    const CFd dirFd = OpenDirectoryOf(*root, parsed->components);
    if (dirFd.Get() < 0)
        return {CDeleteResult::Refused};
    const std::string name = parsed->components.back();
    struct statx checked;
    if (statx(dirFd.Get(), name.c_str(), AT_SYMLINK_NOFOLLOW, kFields, &checked) != 0 || !S_ISREG(checked.stx_mode) ||
        !(checked.stx_mode & S_IWUSR))
        return {CDeleteResult::Refused};
    if (pExpected && !IsExpected(checked, *pExpected))
        return {CDeleteResult::Changed}; // edited, replaced or named twice since it was found
    if (InLowerLayer(dirFd.Get(), name))
        return {CDeleteResult::LowerLayer};

    // The name may be exchanged for another file's between that check and an unlink by name.
    // So the file moves to a private name first, is checked there, and only then goes.
    const CSignalsDeferred signals;
    const std::string hidden = PrivateName();
    if (!RenameNoReplace(dirFd.Get(), name, hidden))
        return {CDeleteResult::Refused};
    if (onMoved)
        onMoved(hidden);
    struct statx moved;
    CDeleteResult result = CDeleteResult::Deleted;
    if (statx(dirFd.Get(), hidden.c_str(), AT_SYMLINK_NOFOLLOW, kFields, &moved) != 0 || !IsSameVersion(moved, checked))
        result = CDeleteResult::Changed; // another file was under the name by then
    else if (pExpected)
        result = CheckOthers(dirFd.Get(), moved, pExpected->others, hidden);
    if (result == CDeleteResult::Deleted)
        return {unlinkat(dirFd.Get(), hidden.c_str(), 0) == 0 ? CDeleteResult::Deleted : CDeleteResult::Refused};
    // It goes back, untouched; where its name was taken meanwhile, it says where it is.
    if (!RenameNoReplace(dirFd.Get(), hidden, name))
        return {CDeleteResult::LeftAs, DirectoryPart(path) + CString(hidden)};
    return {result};
}
