#include "CopyProof.h"

#include "DirectoryOf.h"
#include "FileSystemIdentity.h"
#include "FileSystemKind.h"
#include "Identity.h"

#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fstream>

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

// The block device a mount's source names; 0 where it names none.
dev_t BlockDevice(const CMount& mount)
{
    struct stat st;
    return !mount.source.empty() && mount.source[0] == '/' && stat(mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)
               ? st.st_rdev
               : 0;
}

// Whether the block device lies inside the file moved: a loop device backed by it, or by the disk
// image that a partition of it is cut from, or by a loop device that does (a loop over a loop),
// nDepth devices deep at most.
bool DeviceLiesInside(dev_t device, const struct statx& moved, int nDepth)
{
    const std::string sys = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const char* backing : {"/loop/backing_file", "/../loop/backing_file"}) {
        // The kernel gives the backing file's path as it is now: its private name by then.
        std::ifstream in(sys + backing);
        std::string image;
        struct stat st;
        if (!std::getline(in, image) || stat(image.c_str(), &st) != 0)
            continue;
        if (S_ISBLK(st.st_mode))
            return nDepth > 1 && DeviceLiesInside(st.st_rdev, moved, nDepth - 1);
        return st.st_dev == makedev(moved.stx_dev_major, moved.stx_dev_minor) && st.st_ino == moved.stx_ino;
    }
    return false;
}

// Whether a mount's file system lies inside the file moved: once the file goes, so does that copy.
bool LiesInside(const CMount& mount, const struct statx& moved)
{
    const dev_t device = BlockDevice(mount);
    return device != 0 && DeviceLiesInside(device, moved, 8);
}

// Whether a FUSE mount is a disk of its own: a block device behind it (fuseblk: ntfs-3g,
// exfat-fuse), not the one of the file system that holds the file being deleted.
bool IsDiskBehindFuse(const CMount& there, const CMount* pHere, const struct statx& moved)
{
    const dev_t device = BlockDevice(there);
    if (there.type != "fuseblk" || device == 0)
        return false;
    const dev_t here = pHere ? BlockDevice(*pHere) : 0;
    const dev_t own = here != 0 ? here : makedev(moved.stx_dev_major, moved.stx_dev_minor);
    return device != own && (!pHere || pHere->device != there.device);
}

} // namespace

CDeleteResult CheckOthers(int dirFd, const struct statx& moved, const std::vector<CPathOnDrive>& others,
                          const std::string& hidden, const std::vector<CMount>& mountTable, CUuids& uuids)
{
    if (others.empty())
        return CDeleteResult::LastCopy; // no disk need be asked what its file system is
    bool bProof = false;
    bool bUnproven = false; // a copy shown where only a daemon or a server says so
    const std::vector<CMount> mounts = MountsOfFileSystems(mountTable, uuids);
    const CMount* pHere = MountOf(dirFd, mounts);
    for (const CPathOnDrive& other : others) {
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
        if (pThere && (pThere->bLaterMount || LiesInside(*pThere, moved)))
            continue; // a second mount through another device, whose caches need not be the disk's; or inside this file
        if (!IsKernelLocal(otherFd.Get()) && !(pThere && IsDiskBehindFuse(*pThere, pHere, moved)))
            bUnproven = true;
        else if (!IdentityOf(stx).SameFile(IdentityOf(moved)) || moved.stx_nlink > 1)
            bProof = true; // another file, or this one under another name that stays (a hard link)
    }
    return bProof ? CDeleteResult::Deleted : bUnproven ? CDeleteResult::Unproven : CDeleteResult::LastCopy;
}
