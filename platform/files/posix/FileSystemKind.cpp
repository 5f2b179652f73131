/*
 * Tells kinds of file system apart by the type number fstatfs reports for an open descriptor. A
 * failed call reads as 0, which makes all three answers false; IsKernelLocal must test for it, or
 * a failure would pass as local.
 */
#include "FileSystemKind.h"

#include "FileSystemMagic.h"

#include <sys/statfs.h>

#include <algorithm>
#include <iterator>

namespace {

long Magic(int fd)
{
    struct statfs sfs;
    return fstatfs(fd, &sfs) == 0 ? static_cast<long>(sfs.f_type) : 0;
}

} // namespace

bool IsFuse(int fd) { return Magic(fd) == kFuseMagic; }

bool IsOverlay(int fd) { return Magic(fd) == kOverlayMagic; }

bool IsKernelLocal(int fd)
{
    const long nMagic = Magic(fd);
    return nMagic != 0 && nMagic != kFuseMagic &&
           std::find(std::begin(kNetworkMagics), std::end(kNetworkMagics), nMagic) == std::end(kNetworkMagics);
}
