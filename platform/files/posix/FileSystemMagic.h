#pragma once
// Platform-internal: the kernel's numbers for kinds of file system (statfs f_type), in one place.

// FUSE, for fuse and fuseblk mounts alike: a program answers.
constexpr long kFuseMagic = 0x65735546;

// An overlay: lower layers shown through an upper one.
constexpr long kOverlayMagic = 0x794c7630;

// Network and cluster file systems: NFS, SMB and CIFS (old and new), OpenAFS and kAFS, Coda, NCP,
// Ceph, 9P; Lustre, GPFS, OCFS2 and GFS2 also show other machines' writes.
constexpr long kNetworkMagics[] = {0x6969,     0x517B,     static_cast<long>(0xFF534D42), static_cast<long>(0xFE534D42),
                                   0x5346414F, 0x6B414653, 0x73757245, 0x564C,     0x00C36400, 0x01021997,
                                   0x0BD00BD0, 0x47504653, 0x7461636F, 0x01161970};
