/*
 * Reaches the directory of a file from its drive's root one component at a time, comparing mount
 * ids at each step to stay within the drive's tree.
 */
#include "DirectoryOf.h"

#include "MountTable.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

std::uint64_t MountId(int fd)
{
    struct statx stx;
    // A successful call may still leave the mount id out, so the returned mask is checked too.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

std::string PathOf(int fd)
{
    char path[PATH_MAX + 1];
    // readlink adds no terminating zero, so the string is built from the length it returns.
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, PATH_MAX);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

CFd OpenDirectoryOf(const CPathOnDrive& target)
{
    const std::vector<std::string>& components = target.components;
    CFd dirFd(open(target.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return dirFd;
    const std::uint64_t nMount = MountId(dirFd.Get());
    std::vector<CMount> mounts; // read the first time a mount is met on the way
    // Stops before the last component: for a/b/c it opens a, then b; with a single component the
    // root itself is returned.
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
