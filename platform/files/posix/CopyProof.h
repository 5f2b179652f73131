#pragma once
// Platform-internal: the proof that a copy of a file remains once the file is deleted.

#include "FileSystem.h"
#include "FileSystemIdentity.h"
#include "PosixFileSystem.h"

#include <sys/stat.h>

#include <string>
#include <vector>

// Whether another line still leads to a copy of its own, the file being deleted (moved, in the
// directory dirFd) now named hidden: Deleted when one does, else LastCopy or Unproven. None may
// show the private name (a view of this very directory would), nor be this file through a
// second mount of its file system (whose caches need not show the rename). And a copy counts
// only where the kernel vouches for it: a file under its own name on a local kernel file system,
// of another identity or a link that stays when this name goes, or on a disk behind FUSE (a
// block device under fuseblk, not this file's own). A FUSE file system without a block device or
// a network one may answer from a cache, showing the old name of the file just renamed. No copy
// counts that lies inside this very file (a loop device backed by it). mounts is the mount table
// as the deletion read it; uuids keeps what the deletion has read of each mount source.
CDeleteResult CheckOthers(int dirFd, const struct statx& moved, const std::vector<CPathOnDrive>& others,
                          const std::string& hidden, const std::vector<CMount>& mounts, CUuids& uuids);
