#pragma once
// Platform-internal: the mount table as the system reads it, and what each mount is a view of.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One mount of the mount table.
struct CMount {
    std::uint64_t nId = 0;
    std::uint64_t nParent = 0;
    std::string device; // major:minor
    std::string root;   // the directory of the file system that is mounted
    std::string point;  // where it is mounted
    std::string type;
    std::string source;
    std::string options; // the file system's own options (an overlay's layers)
    bool bPseudo = false;  // proc, sysfs, tmpfs, cgroup and the like
    bool bNetwork = false; // NFS, CIFS, sshfs and the like
    bool bLaterMount = false; // its file system is mounted before through another device (MountsOfFileSystems)
};

// The mount table's text (/proc/self/mountinfo's form), read with libmount: escapes, roots, kinds
// of file system. A line it cannot read is left out, as the system leaves it out.
std::vector<CMount> ParseMountInfo(std::string_view mountinfo);
// /proc/self/mountinfo as it is now.
std::string ReadMountInfo();

// True when path is dir or lies below it ("/" holds every path).
bool IsWithin(const std::string& path, const std::string& dir);

// The host directories a mount shows another road into, as written in the mount table: an
// overlay's layers (lower, upper and work directory), and a FUSE mount's source when it names a
// directory of this machine (bindfs /data, sshfs localhost:/data), and the directories a FUSE
// file system joins (fuse-overlayfs's layers, mergerfs's and unionfs-fuse's branches), as the
// command line of the program serving it gives them. Empty for anything else.
std::vector<std::string> ViewedDirectories(const CMount& mount);

// The value of one option in a comma-separated list (upperdir=... in an overlay's options), with
// the escaped commas of a value kept.
std::optional<std::string> OptionValue(const std::string& options, std::string_view name);

// True when mount nOther is mount nMount, or shows exactly the directories that nMount shows
// where it is mounted (a directory bind-mounted onto itself, also over such a mount): a walk of
// nMount goes on into it, since no other road leads there.
bool ContinuesMount(const std::vector<CMount>& mounts, std::uint64_t nMount, std::uint64_t nOther);
