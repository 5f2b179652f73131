// Views of one directory through another road, on real mounts in a mount namespace: an overlay
// and its layers, FUSE mirrors and joins (bindfs, fuse-overlayfs, mergerfs), one disk image on
// two loop devices. The drive map refuses the second drive, and Delete never takes a file's view
// for its copy.

#include "DeleteAsListed.h"
#include "DriveMap.h"
#include "MountNamespace.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether TWINLIST_DRIVES with the two directories refuses the second.
bool Refused(const fs::path& first, const fs::path& second)
{
    int nReports = 0;
    const CDriveMap map =
        CDriveMap::FromText("c=" + first.string() + ",d=" + second.string(), [&](const std::string&) { ++nReports; });
    return nReports == 1 && !map.Root('d');
}

// How many of the two directories the default drive map, read from this mount table, offers.
int OfferedByDefault(const fs::path& a, const fs::path& b)
{
    std::ifstream in("/proc/self/mountinfo");
    const CDriveMap defaults = CDriveMap::FromMountInfo(std::string(std::istreambuf_iterator<char>(in), {}));
    int nShown = 0;
    for (char letter : defaults.Letters())
        nShown += defaults.Root(letter)->View() == a.string() || defaults.Root(letter)->View() == b.string();
    return nShown;
}

// Deletes x:\name (a line) while y:\name is the other line of its name, the two drives mapped
// as given: a map set directly is not checked, as if the map had let them through.
CDeleteResult DeleteLine(const fs::path& c, const fs::path& d, const std::string& line, const std::string& other)
{
    CDriveMap map;
    map.Set('c', CString(c.string()));
    map.Set('d', CString(d.string()));
    return DeleteAsListed(map, line, other);
}

bool NoPrivateNameLeft(const fs::path& root)
{
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().rfind(".twinlist-delete-", 0) == 0)
            return false;
    return true;
}

} // namespace

TEST(MountedViews, AnOverlayAndItsLayers)
{
    CTempTree tree;
    tree.File("lower/old", std::string(8 << 20, 'x')); // in the lower layer only
    tree.Dir("upper");
    tree.Dir("work");
    tree.Dir("merged");
    const fs::path lower = tree.Path("lower"), upper = tree.Path("upper"), merged = tree.Path("merged");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            const std::string options =
                "lowerdir=" + lower.string() + ",upperdir=" + upper.string() + ",workdir=" + tree.Path("work").string();
            if (mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
                return false;
            std::ofstream(merged / "new") << "written through the overlay"; // in the upper layer
            fs::create_directories(merged / "x");
            fs::create_directories(merged / "y");
            std::ofstream(merged / "x/twin") << "1";
            std::ofstream(merged / "y/twin") << "2";
            return true;
        },
        [&] {
            bool bOk = Refused(lower, merged) && Refused(merged, lower) && Refused(upper, merged) && Refused(merged, upper);
            // A file of the lower layer: its view is not its copy, and through the overlay it is
            // refused at once, nothing copied up.
            bOk &= DeleteLine(lower, merged, "c:\\old", "d:\\old") == CDeleteResult::LastCopy;
            const auto start = std::chrono::steady_clock::now();
            bOk &= DeleteLine(lower, merged, "d:\\old", "c:\\old") == CDeleteResult::LowerLayer;
            const auto refused = std::chrono::steady_clock::now() - start;
            bOk &= fs::exists(lower / "old") && !fs::exists(upper / "old");
            // A file of the upper layer, either way.
            bOk &= DeleteLine(upper, merged, "c:\\new", "d:\\new") == CDeleteResult::LastCopy;
            bOk &= DeleteLine(upper, merged, "d:\\new", "c:\\new") == CDeleteResult::LastCopy;
            bOk &= fs::exists(upper / "new");
            // A real duplicate through the overlay goes.
            const auto small = std::chrono::steady_clock::now();
            bOk &= DeleteLine(merged, upper, "c:\\x\\twin", "c:\\y\\twin") == CDeleteResult::Deleted;
            std::printf("overlay: an 8 MiB lower-layer file refused in %.2f ms, a small upper file deleted in %.2f ms\n",
                        std::chrono::duration<double, std::milli>(refused).count(),
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - small).count());
            std::fflush(stdout);
            return bOk && !fs::exists(merged / "x/twin") && fs::exists(merged / "y/twin") && NoPrivateNameLeft(upper);
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and an overlay");
}

TEST(MountedViews, AFuseMirror)
{
    CTempTree tree;
    tree.File("data/only", "the only copy");
    tree.File("data/x/twin", "1");
    tree.File("data/y/twin", "2");
    tree.Dir("mirror");
    const fs::path data = tree.Path("data"), mirror = tree.Path("mirror");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return Shell("bindfs " + data.string() + " " + mirror.string()); },
        [&] {
            bool bOk = Refused(data, mirror) && Refused(mirror, data);
            bOk &= DeleteLine(data, mirror, "c:\\only", "d:\\only") == CDeleteResult::LastCopy;
            bOk &= DeleteLine(data, mirror, "d:\\only", "c:\\only") == CDeleteResult::LastCopy;
            // A real duplicate, one copy seen through the FUSE drive and one on the plain drive:
            // what the FUSE drive shows proves nothing, the plain copy does. The FUSE line goes,
            // though that file system has no rename that refuses to replace.
            bOk &= DeleteLine(data, mirror, "c:\\y\\twin", "d:\\x\\twin") == CDeleteResult::Unproven;
            bOk &= DeleteLine(mirror, data, "c:\\x\\twin", "d:\\y\\twin") == CDeleteResult::Deleted;
            bOk &= fs::exists(data / "only") && !fs::exists(data / "x/twin") && fs::exists(data / "y/twin");
            bOk &= NoPrivateNameLeft(data);
            umount2(mirror.c_str(), MNT_DETACH); // the daemon ends with its mount
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and a bindfs mirror");
}

TEST(MountedViews, OneImageOnTwoLoopDevices)
{
    CTempTree tree;
    tree.Dir("a");
    tree.Dir("b");
    const fs::path image = tree.Path("disk.img"), a = tree.Path("a"), b = tree.Path("b");
    std::string devices;
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            // The file is on the disk before both mounts read it: each has caches of its own.
            if (!Shell("truncate -s 32M " + image.string()) || !Shell("mkfs.ext4 -q " + image.string()) ||
                !Shell("mount -o loop " + image.string() + " " + a.string()))
                return false;
            std::ofstream(a / "only") << "the only copy";
            return Shell("umount -d " + a.string()) && Shell("mount -o loop " + image.string() + " " + a.string()) &&
                   Shell("mount $(losetup -f --show " + image.string() + ") " + b.string());
        },
        [&] {
            const int nShown = OfferedByDefault(a, b);
            bool bOk = nShown == 1 && Refused(a, b) && Refused(b, a);
            bOk &= DeleteLine(a, b, "c:\\only", "d:\\only") == CDeleteResult::LastCopy;
            bOk &= DeleteLine(a, b, "d:\\only", "c:\\only") == CDeleteResult::LastCopy;
            bOk &= fs::exists(a / "only");
            // Loop devices belong to the whole machine: they go with their mounts.
            Shell("umount -d " + a.string());
            Shell("umount -d " + b.string());
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace and two loop devices");
}

TEST(MountedViews, OneFileSystemThroughTwoDevices)
{
    // An XFS image on a loop device, and a second loop device over the first mounted read-only
    // without its UUID check, as a second device node of one disk would be (device mapper,
    // multipath): XFS tells its mounts apart by device, its UUID says they are one.
    CTempTree tree;
    tree.Dir("a");
    tree.Dir("b");
    const fs::path image = tree.Path("disk.img"), a = tree.Path("a"), b = tree.Path("b");
    std::string first, second;
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            // The files are on the disk (the log written back by an unmount) before b reads it.
            if (!Shell("truncate -s 300M " + image.string()) || !Shell("mkfs.xfs -q " + image.string()) ||
                !AttachLoop(image.string(), first) || !Shell("mount " + first + " " + a.string()))
                return false;
            fs::create_directories(a / "one");
            fs::create_directories(a / "two");
            std::ofstream(a / "x.txt") << "the only copy";
            std::ofstream(a / "one/y.txt") << "a copy";
            std::ofstream(a / "two/y.txt") << "a copy";
            return Shell("umount " + a.string()) && Shell("mount " + first + " " + a.string()) &&
                   AttachLoop(first, second) && Shell("mount -o ro,nouuid,norecovery " + second + " " + b.string());
        },
        [&] {
            const int nShown = OfferedByDefault(a, b);
            const bool bOneOffered = nShown == 1, bRefused = Refused(a, b) && Refused(b, a);
            // The only copy, whose other line is its view through b; a real copy whose only
            // other line is on b; and that copy with its other line on a, which proves it.
            const CDeleteResult only = DeleteLine(a, b, "c:\\x.txt", "d:\\x.txt");
            const CDeleteResult onSecond = DeleteLine(a, b, "c:\\one\\y.txt", "d:\\two\\y.txt");
            const CDeleteResult onFirst = DeleteLine(a, b, "c:\\one\\y.txt", "c:\\two\\y.txt");
            std::printf("xfs on %s and %s: offered %d of the two, refused %d; Yes on the only copy %d, on a copy whose "
                        "other line is on b %d, on a %d\n",
                        first.c_str(), second.c_str(), nShown, bRefused, static_cast<int>(only),
                        static_cast<int>(onSecond), static_cast<int>(onFirst));
            std::fflush(stdout);
            const bool bOk = bOneOffered && bRefused && only == CDeleteResult::LastCopy &&
                             onSecond == CDeleteResult::LastCopy && onFirst == CDeleteResult::Deleted &&
                             Contents(a / "x.txt") == "the only copy" && Contents(a / "two/y.txt") == "a copy";
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace, loop devices and mkfs.xfs");
}

TEST(MountedViews, ARealDiskBehindFuseIsProof)
{
    // The everyday USB disks: NTFS through ntfs-3g and exFAT through exfat-fuse, both FUSE with a
    // block device (fuseblk), and an ext4 disk for the kernel's own. The disk is an image file on
    // the local drive c, on a loop device, mounted at d. A copy on it proves that a local file may
    // go; a copy inside the image itself does not prove the image may go, nor does one in a file
    // system on a loop device over the image's loop device.
    struct CCase {
        const char* what;
        const char* make;  // makes the file system on the image
        const char* mount; // mounts a device at a directory
        const char* name;  // of the file with a copy on each drive
        bool bStacked = false; // mounted from a second loop device, over the first
    };
    const CCase cases[] = {
        {"ntfs-3g", "mkntfs -F -Q -q", "ntfs-3g", "caf\xC3\xA9.txt"},
        {"exfat-fuse", "mkfs.exfat", "mount.exfat-fuse", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
        {"ext4", "mkfs.ext4 -q", "mount", "Stra\xC3\x9F" "e.txt"},
        {"ext4 through a loop over a loop", "mkfs.ext4 -q", "mount", "x.txt", true},
    };
    for (const CCase& c : cases) {
        CTempTree tree;
        tree.File(std::string("c/") + c.name, "the local copy");
        tree.File("c/usb.txt", "the local copy");
        tree.Dir("d");
        const fs::path local = tree.Path("c"), disk = tree.Path("d"), image = tree.Path("c/disk.img");
        std::string device, upper;
        const CNamespaceResult result = RunInOwnMountNamespace(
            [&] {
                if (!Shell("truncate -s 32M " + image.string()) || !Shell(std::string(c.make) + " " + image.string()) ||
                    !AttachLoop(image.string(), device) || (c.bStacked && !AttachLoop(device, upper)) ||
                    !Shell(std::string(c.mount) + " " + (c.bStacked ? upper : device) + " " + disk.string()))
                    return false;
                std::ofstream(disk / c.name) << "the copy on the disk";
                std::ofstream(disk / "usb.txt") << "the copy on the disk";
                std::ofstream(disk / "disk.img") << "a file of the image's name, inside the image";
                return true;
            },
            [&] {
                const CDeleteResult inside = DeleteLine(local, disk, "c:\\disk.img", "d:\\disk.img");
                const std::string name = c.name;
                const CDeleteResult localCopy = DeleteLine(local, disk, "c:\\" + name, "d:\\" + name);
                const CDeleteResult diskCopy = DeleteLine(local, disk, "d:\\usb.txt", "c:\\usb.txt");
                std::printf("%s: Yes on the image whose other line is inside it %d, on a local copy %d, on the disk's "
                            "copy %d\n",
                            c.what, static_cast<int>(inside), static_cast<int>(localCopy), static_cast<int>(diskCopy));
                std::fflush(stdout);
                const bool bOk = inside == CDeleteResult::LastCopy && localCopy == CDeleteResult::Deleted &&
                                 diskCopy == CDeleteResult::Deleted && fs::exists(image) &&
                                 !fs::exists(local / c.name) && Contents(disk / c.name) == "the copy on the disk" &&
                                 !fs::exists(disk / "usb.txt") && Contents(local / "usb.txt") == "the local copy" &&
                                 NoPrivateNameLeft(local);
                return bOk;
            });
        ExpectPassedInNamespace(result, "root, a mount namespace, loop devices, ntfs-3g, exfat-fuse and mkfs.ext4");
    }
}

TEST(MountedViews, FuseFileSystemsThatJoinDirectories)
{
    // fuse-overlayfs with a drive as its lower layer (the overlay of rootless containers), which
    // answers from a cache of its own, and mergerfs joining two directories: their mount table
    // entries name no directory, the programs serving them do.
    CTempTree tree;
    tree.File("c/thesis.doc", "the only copy");
    tree.Dir("upper");
    tree.Dir("work");
    tree.Dir("d");
    tree.Dir("one");
    tree.File("two/x", "1");
    tree.Dir("joined");
    const fs::path c = tree.Path("c"), d = tree.Path("d"), joined = tree.Path("joined");
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] {
            return Shell("fuse-overlayfs -o lowerdir=" + c.string() + ",upperdir=" + tree.Path("upper").string() +
                         ",workdir=" + tree.Path("work").string() + " " + d.string()) &&
                   Shell("mergerfs " + tree.Path("one").string() + ":" + tree.Path("two").string() + " " + joined.string());
        },
        [&] {
            std::ifstream in("/proc/self/mountinfo");
            const CDriveMap defaults = CDriveMap::FromMountInfo(std::string(std::istreambuf_iterator<char>(in), {}));
            bool bOk = true;
            for (char letter : defaults.Letters())
                bOk &= defaults.Root(letter)->View() != d.string() && defaults.Root(letter)->View() != joined.string();
            bOk &= Refused(c, d) && Refused(d, c) && Refused(tree.Path("two"), joined) && Refused(joined, tree.Path("one"));
            // Yes on either line, the drives mapped as they are: the only copy stays. The view has
            // looked at the file first, as a search would have, so its cache holds it.
            bOk &= fs::exists(d / "thesis.doc");
            const CDeleteResult plain = DeleteLine(c, d, "c:\\thesis.doc", "d:\\thesis.doc");
            const CDeleteResult view = DeleteLine(c, d, "d:\\thesis.doc", "c:\\thesis.doc");
            const std::string contents = Contents(c / "thesis.doc");
            std::printf("fuse-overlayfs over c: Yes on c's line %d, on d's line %d; c holds \"%s\"\n",
                        static_cast<int>(plain), static_cast<int>(view), contents.c_str());
            std::fflush(stdout);
            bOk &= plain == CDeleteResult::Unproven || plain == CDeleteResult::LastCopy;
            bOk &= contents == "the only copy" && NoPrivateNameLeft(c);
            umount2(d.c_str(), MNT_DETACH);
            umount2(joined.c_str(), MNT_DETACH);
            return bOk;
        });
    ExpectPassedInNamespace(result, "root, a mount namespace, fuse-overlayfs and mergerfs");
}
