#pragma once
// Platform-internal: the way from a drive's directory to the directory of one of its files.

#include "Fd.h"
#include "PosixFileSystem.h"

#include <cstdint>

// The mount a directory is on; 0 when the system cannot tell.
std::uint64_t MountId(int fd);

// The directory that holds a drive path's last component, opened without following a link and
// without leaving the drive's mount (a mount placed over a directory since the search, a link
// that replaced one, cannot lead elsewhere); a directory bind-mounted onto itself is the same
// tree and may be crossed.
CFd OpenDirectoryOf(const CPathOnDrive& target);
