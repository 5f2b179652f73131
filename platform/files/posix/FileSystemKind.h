#pragma once
// Platform-internal: what kind of file system answers for a directory, as the kernel tells it.

// A FUSE file system: a program answers for it, perhaps from a cache of its own, and its inode
// numbers may repeat.
bool IsFuse(int fd);

// An overlay, whose files may lie in a lower layer that the overlay only shows.
bool IsOverlay(int fd);

// A file system whose answers the kernel itself gives from local storage: not FUSE, not a
// network file system (whose server or cache answers). What it shows of a file is the file.
bool IsKernelLocal(int fd);
