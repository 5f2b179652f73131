#pragma once
// Platform-internal: the way from a drive's directory to the directory of one of its files.

#include "Fd.h"
#include "PosixFileSystem.h"

#include <cstdint>
#include <string>

// The mount a directory is on; 0 when the system cannot tell.
std::uint64_t MountId(int fd);

// The path of what fd is open on, as the kernel gives it now (/proc/self/fd); empty where it
// gives none.
std::string PathOf(int fd);

// The directory that holds a drive path's last component, opened without following a link and
// without leaving the drive's mount (a mount placed over a directory since the search, a link
// that replaced one, cannot lead elsewhere); a directory bind-mounted onto itself is the same
// tree and may be crossed.
CFd OpenDirectoryOf(const CPathOnDrive& target);
