#include "CopyProof.h"

#include "DirectoryOf.h"
#include "FileSystemIdentity.h"
#include "FileSystemKind.h"
#include "Identity.h"

#include <sys/statfs.h>

#include <cerrno>
#include <cstring>

namespace {

bool Exists(int dirFd, const std::string& name)
{
    struct statx stx;
    return statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) == 0 || errno != ENOENT;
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

CDeleteResult CheckOthers(int dirFd, const struct statx& moved, const std::vector<CDeleteTarget>& others,
                          const std::string& hidden)
{
    bool bProof = false;
    bool bUnproven = false; // a copy shown where only a daemon or a server says so
    const std::vector<CMount> mounts = MountsOfFileSystems(ReadMountInfo());
    const CMount* pHere = MountOf(dirFd, mounts);
    for (const CDeleteTarget& other : others) {
        const CFd otherFd = OpenDirectoryOf(other);
        if (otherFd.Get() < 0)
            continue;
        if (Exists(otherFd.Get(), hidden))
            return CDeleteResult::LastCopy; // that line is this file, seen through another road
        struct statx stx;
        if (statx(otherFd.Get(), other.components.back().c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &stx) != 0 ||
            !S_ISREG(stx.stx_mode))
            continue;
        const CMount* pThere = MountOf(otherFd.Get(), mounts);
        const bool bOneFileSystem = pHere && pThere && pHere != pThere && pHere->device == pThere->device &&
                                    (pHere->bLaterMount || pThere->bLaterMount);
        if (stx.stx_ino == moved.stx_ino && (bOneFileSystem || OnOneFileSystemMountedTwice(dirFd, otherFd.Get())))
            return CDeleteResult::LastCopy;
        if (pThere && pThere->bLaterMount)
            continue; // a second mount of a file system through another device: its caches need not be the disk's
        if (!IsKernelLocal(otherFd.Get()))
            bUnproven = true;
        else if (!IdentityOf(stx).SameFile(IdentityOf(moved)) || moved.stx_nlink > 1)
            bProof = true; // another file, or this one under another name that stays (a hard link)
    }
    return bProof ? CDeleteResult::Deleted : bUnproven ? CDeleteResult::Unproven : CDeleteResult::LastCopy;
}
