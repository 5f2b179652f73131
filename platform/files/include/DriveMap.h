#pragma once
// The drive letters a..z and the host directories they stand for.

#include "CString.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDriveMap {
public:
    using Reporter = std::function<void(const std::string& line)>;
    // What identifies the file system mounted from device (major:minor) at point from source,
    // whichever device node reaches it: two mounts with one identity in common are one file system.
    // None given: the identities of a disk's file system (the image file behind a loop device,
    // and the file system's UUID from libblkid, else the identity it reports of itself), each
    // mount source read once.
    using Identify = std::function<std::vector<std::string>(const std::string& device, const std::string& point,
                                                            const std::string& source)>;

    // From the TWINLIST_DRIVES text ("c=/,d=/home/me/photos"). Each bad item is reported in one
    // line and skipped: not letter=directory, a letter given twice, a relative path, a directory
    // that does not exist, or a tree that overlaps an earlier drive's on one file system.
    // Overlap is judged by the paths and by identity: where each directory lies in its file
    // system, through the mount table (a bind mount or a second mount of one file system is
    // another road to the same directories), and which directories a view shows (an overlay's
    // layers, a FUSE mirror or an sshfs mount of this machine's directories).
    static CDriveMap FromText(std::string_view text, const Reporter& report);
    // The same, with the mount table's text given (/proc/self/mountinfo above).
    static CDriveMap FromText(std::string_view text, const Reporter& report, std::string_view mountinfo,
                              const Identify& identify = {});
    // From /proc/self/mountinfo text: c is /, then every other mount of a disk, ZFS or network
    // file system in mount-point order (btrfs subvolumes each), a mount whose directories
    // another drive already holds (a bind mount, a second mount, a view) left out.
    static CDriveMap FromMountInfo(std::string_view mountinfo, const Identify& identify = {});

    // The host directory of a drive letter (either case), or null when the letter is not mapped.
    const CString* Root(char chLetter) const;
    // The mapped letters, lower case, in letter order.
    std::vector<char> Letters() const;
    void Set(char chLetter, const CString& root);

private:
    std::array<CString, 26> m_roots;
};

// The map in force: TWINLIST_DRIVES when set (problems reported on standard error), else the
// mount table. Built on first use.
const CDriveMap& AfxGetDriveMap();
// Replaces the map in force: the mount table read again when the drives are offered, the
// benchmark driver and tests.
void AfxSetDriveMap(const CDriveMap& map);
