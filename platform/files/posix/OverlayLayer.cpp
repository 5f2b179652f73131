#include "OverlayLayer.h"

#include "DirectoryOf.h"
#include "FileSystemKind.h"
#include "MountTable.h"

#include <sys/stat.h>

bool InLowerLayer(int dirFd, const std::string& name)
{
    if (!IsOverlay(dirFd))
        return false;
    const std::uint64_t nMount = MountId(dirFd);
    for (const CMount& m : ParseMountInfo(ReadMountInfo())) {
        if (m.nId != nMount)
            continue;
        const auto upper = OptionValue(m.options, "upperdir");
        if (!upper)
            return true; // no upper layer: everything is in a lower one
        struct statx stx;
        const std::string dir = PathOf(dirFd);
        // Layers out of reach from here (a container's own root, made outside it): no telling,
        // and the file is treated as any other.
        if (statx(AT_FDCWD, upper->c_str(), 0, STATX_TYPE, &stx) != 0 || dir.empty())
            return false;
        if (!IsWithin(dir, m.point))
            return false;
        const std::string below = m.point == "/" ? dir : dir.substr(m.point.size());
        const std::string inUpper = *upper + (m.root == "/" ? "" : m.root) + below + "/" + name;
        return statx(AT_FDCWD, inUpper.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) != 0 || !S_ISREG(stx.stx_mode);
    }
    return false;
}
