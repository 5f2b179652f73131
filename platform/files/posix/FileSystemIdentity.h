#pragma once
// Platform-internal: what tells one file system from another, whichever device node or mount
// reaches it (one disk through device mapper and its own node, a second loop device over the
// first, one image on two loop devices).

#include "DriveMap.h"
#include "MountTable.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The UUID that the file system on the block device at devicePath gives itself, read through
// libblkid (else from udev's /dev/disk/by-uuid where the device cannot be read); empty where it
// has none.
std::string FileSystemUuid(const std::string& devicePath);

// What was read of each mount source: its file system's UUID, or empty. Bind mounts and btrfs
// subvolumes share one source, which is read once.
using CUuids = std::map<std::string, std::string>;
// FileSystemUuid of source, read the first time it is asked for and kept in uuids.
const std::string& FileSystemUuid(const std::string& source, CUuids& uuids);

// What identifies the file system mounted from device (major:minor) at point from source: the
// image file behind a loop device, and the file system's UUID, else the identity it reports of
// itself (f_fsid). Two mounts with one identity in common are one file system.
std::vector<std::string> FileSystemIdentities(const std::string& device, const std::string& point,
                                              const std::string& source, CUuids& uuids);

// The mount table with one device for each file system: a mount of a file system that an
// earlier mount has already takes the earlier mount's device, and where that was another device
// it is marked bLaterMount. Only a disk's file system is asked for its identity: nothing that
// may hang.
std::vector<CMount> MountsOfFileSystems(std::vector<CMount> mounts, const CDriveMap::Identify& identify);
// The same, by FileSystemIdentities, each source read once into uuids.
std::vector<CMount> MountsOfFileSystems(std::vector<CMount> mounts, CUuids& uuids);

// The mount that the directory dirFd is on, in mounts; null where it is not there.
const CMount* MountOf(int dirFd, const std::vector<CMount>& mounts);

// What identifies the file system of mount, across device numbers and mount points: "uuid:"
// and its UUID where its source is a block device with one, else "dev:" and the device.
std::string FileSystemOf(const CMount& mount, CUuids& uuids);

// Where the directory dirFd lies, in terms that outlast this mount table (the journal's): its
// file system (as FileSystemOf tells it, else "dev:" and its device) and its path from the root
// of that file system (empty where that cannot be told).
struct CDirectoryInFileSystem {
    std::string fileSystem;
    std::string path;
};
CDirectoryInFileSystem DirectoryInFileSystem(int dirFd, const std::vector<CMount>& mounts, CUuids& uuids);

// Every directory that shows the directory at path inside the file system fileSystem, by the
// mounts of it now: each mount point that shows it, with the path below.
std::vector<std::string> WhereMountedNow(const std::string& fileSystem, const std::string& path,
                                         const std::vector<CMount>& mounts, CUuids& uuids);
