#pragma once
// Platform-internal: what a listing records of a file, and what a deletion checks again.

#include "FileSystem.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

constexpr unsigned kStatxFields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

inline std::int64_t Nanoseconds(const struct statx_timestamp& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline CFileIdentity IdentityOf(const struct statx& stx)
{
    return {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino, Nanoseconds(stx.stx_mtime),
            Nanoseconds(stx.stx_ctime), (stx.stx_mask & STATX_BTIME) ? Nanoseconds(stx.stx_btime) : 0};
}
