#include "NoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Renames without replacing, through the call that fails where to exists, or a hard link.
// ENOTSUP: the file system has neither.
bool RenameOrLink(int dirFd, const std::string& from, const std::string& to)
{
    if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) {
        if (errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP)
            errno = ENOTSUP;
        return false;
    }
    if (unlinkat(dirFd, from.c_str(), 0) != 0) {
        unlinkat(dirFd, to.c_str(), 0); // the file keeps its first name
        return false;
    }
    return true;
}

} // namespace

bool RenameNoReplace(int dirFd, const std::string& from, const std::string& to)
{
    if (RenameOrLink(dirFd, from, to))
        return true;
    if (errno != ENOTSUP)
        return false;
    struct statx stx;
    const bool bFree = statx(dirFd, to.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) != 0 && errno == ENOENT;
    return bFree && renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
}

bool MoveBack(int dirFd, const std::string& hidden, const std::string& name) { return RenameOrLink(dirFd, hidden, name); }
