// The drive map: TWINLIST_DRIVES text and the mount table.

#include "DriveMap.h"
#include "MountNamespace.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Flattens a map to "letter=directory" strings in the order Letters gives them, so one comparison
// covers letters, directories and order together. Root is dereferenced unchecked because each
// letter comes from the map itself.
std::vector<std::string> Roots(const CDriveMap& map)
{
    std::vector<std::string> out;
    for (char c : map.Letters())
        out.push_back(std::string(1, c) + "=" + std::string(map.Root(c)->View()));
    return out;
}

} // namespace

// Each item that is turned down costs one report and leaves the items before it in the map. Empty
// text, and the empty items that trailing commas make, add neither a drive nor a report.
TEST(DriveMap, ItemsAreCheckedOneByOne)
{
    // The directories are real because items are checked against the disk: inner lies within one,
    // and two stands apart from both.
    CTempTree tree;
    tree.Dir("one/inner");
    tree.Dir("two");
    const std::string one = tree.Path("one").string();
    const std::string two = tree.Path("two").string();
    const std::string inner = tree.Path("one/inner").string();
    // A second spelling of two: the paths differ as text, so only a comparison of the directories
    // themselves can tell that they are the same.
    std::filesystem::create_directory_symlink(tree.Path("two"), tree.Path("alias"));

    struct Case {
        std::string text;
        std::vector<std::string> roots;
        // Counts report lines, one for each skipped item.
        int nReports;
    };
    // Where two items clash, the earlier one wins whatever its size: "c=inner,d=one" keeps c
    // although one is the larger directory, just as "c=one,d=inner" keeps one.
    const std::vector<Case> cases = {
        {"c=" + one + ",D=" + two, {"c=" + one, "d=" + two}, 0},
        {"", {}, 0},
        {"c=" + one + ",,", {"c=" + one}, 0},
        {"1=" + one, {}, 1},                                        // not a letter
        {"cc=" + one, {}, 1},                                       // not letter=directory
        {one, {}, 1},
        {"c=" + one + ",c=" + two, {"c=" + one}, 1},                // a letter twice
        {"c=relative/path", {}, 1},
        {"c=" + one + "/missing", {}, 1},
        {"c=" + one + ",d=" + inner, {"c=" + one}, 1},              // inside an earlier drive
        {"c=" + inner + ",d=" + one, {"c=" + inner}, 1},            // around an earlier drive
        {"c=" + two + ",d=" + tree.Path("alias").string(), {"c=" + two}, 1}, // the same directory by a link
        {"c=" + one + ",d=" + one, {"c=" + one}, 1},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so the count starts from zero for each case.
        std::vector<std::string> reports;
        const CDriveMap map = CDriveMap::FromText(c.text, [&](const std::string& line) { reports.push_back(line); });
        EXPECT_EQ(Roots(map), c.roots) << c.text;
        EXPECT_EQ(static_cast<int>(reports.size()), c.nReports) << c.text;
        // rfind with position 0 can match only at the start, so this checks that the line begins
        // with the prefix.
        for (const std::string& line : reports)
            EXPECT_EQ(line.rfind("twinlist: TWINLIST_DRIVES: skipped", 0), 0u) << line;
    }
}

// Letters run from c in order of mount point, not of table line: /mnt/usb stick stands before
// /home in the table but gets e, after d=/home. The kernel's own file systems, tmpfs and the
// squashfs image get no letter, and the malformed last line is passed over.
TEST(DriveMap, MountTableGivesDisksAndNetworkFileSystemsOnce)
{
    // In each line the third field is the device, the fourth the directory of that file system
    // which is mounted, and the fifth where it is mounted. So /srv/photos shows /me/photos of 8:1,
    // which /home already holds whole. The \040 is an octal escape for a blank and has to come out
    // decoded.
    const char* mountinfo =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
        "23 27 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "30 27 0:27 / /run rw - tmpfs tmpfs rw\n"
        "31 27 8:17 / /mnt/usb\\040stick rw - vfat /dev/sdb1 rw\n"
        "32 27 8:1 / /home rw - ext4 /dev/sda1 rw\n"
        "33 27 8:1 /me/photos /srv/photos rw - ext4 /dev/sda1 rw\n" // bind mount: the same file system
        "34 27 254:0 /var /bindvar rw - ext4 /dev/vda rw\n"          // bind of the root file system
        "35 27 0:50 / /net/share rw - nfs4 server:/share rw\n"
        "36 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "37 22 0:29 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "garbage line\n";
    const CDriveMap map = CDriveMap::FromMountInfo(mountinfo);
    EXPECT_EQ(Roots(map), (std::vector<std::string>{"c=/", "d=/home", "e=/mnt/usb stick", "f=/net/share"}));
}

// A device number alone does not settle whether two mounts are one drive. On 0:31, /@ and /@home
// lie side by side and both get a letter, while /@/srv lies inside /@ and gets none. The top of
// the btrfs holds both subvolumes, so it would list their files a second time and is left out too.
TEST(DriveMap, EveryMountOfARealFileSystemOnce)
{
    struct Case {
        const char* what;
        std::string mountinfo;
        std::vector<std::string> roots;
    };
    // The line most cases begin with; it gives c=/ each time, so the cases differ only in what the
    // later lines add.
    const std::string root = "1 0 0:31 /@ / rw - btrfs /dev/sda2 rw,subvol=/@\n";
    const std::vector<Case> cases = {
        {"btrfs subvolumes / and /home", root + "2 1 0:31 /@home /home rw - btrfs /dev/sda2 rw,subvol=/@home\n",
         {"c=/", "d=/home"}},
        {"the top of that btrfs, which holds both", root + "2 1 0:31 /@home /home rw - btrfs /dev/sda2 rw\n"
                                                           "3 1 0:31 / /mnt/top rw - btrfs /dev/sda2 rw,subvol=/\n",
         {"c=/", "d=/home"}},
        {"ZFS datasets", "1 0 0:40 / / rw - zfs rpool/ROOT rw\n2 1 0:41 / /home rw - zfs rpool/home rw\n"
                         "3 1 0:42 / /srv/data rw - zfs tank/data rw\n",
         {"c=/", "d=/home", "e=/srv/data"}},
        {"a bind mount of a directory a drive holds", root + "2 1 0:31 /@/srv /mnt/srv rw - btrfs /dev/sda2 rw\n", {"c=/"}},
        {"an sshfs mount of another machine", root + "2 1 0:50 / /mnt/far rw - fuse.sshfs me@far.example:/data rw\n",
         {"c=/", "d=/mnt/far"}},
        {"an sshfs mount of this machine", root + "2 1 0:50 / /mnt/near rw - fuse.sshfs me@localhost:/data rw\n", {"c=/"}},
        {"an sshfs mount of this machine by address", root + "2 1 0:50 / /mnt/near rw - fuse.sshfs 127.0.0.1:/srv rw\n"
                                                             "3 1 0:51 / /mnt/six rw - fuse.sshfs [::1]:/srv rw\n",
         {"c=/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Roots(CDriveMap::FromMountInfo(c.mountinfo)), c.roots) << c.what;
}

// Devices 7:0 and 7:1 share an identity, so /sub on the second lies inside the whole file system
// already mounted at /mnt/a and gets no drive. Device 7:2 has its own identity and takes e: a
// mount left out uses up no letter.
TEST(DriveMap, OneFileSystemOnTwoDevicesIsOneDrive)
{
    // One disk image on two loop devices: the identity each mount reports says they are one.
    const std::string mountinfo = "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                                  "2 1 7:0 / /mnt/a rw - ext4 /dev/loop0 rw\n"
                                  "3 1 7:1 /sub /mnt/b rw - ext4 /dev/loop1 rw\n"
                                  "4 1 7:2 / /mnt/c rw - ext4 /dev/loop2 rw\n";
    // Stands in for asking the real devices. It looks only at the device number, and any device
    // but the two loop devices gets an identity built from its own number, which therefore matches
    // no other.
    const auto identify = [](const std::string& device, const std::string&, const std::string&) {
        if (device == "7:0" || device == "7:1")
            return std::vector<std::string>{"image 1:2"};
        return std::vector<std::string>{"itself " + device};
    };
    EXPECT_EQ(Roots(CDriveMap::FromMountInfo(mountinfo, identify)),
              (std::vector<std::string>{"c=/", "d=/mnt/a", "e=/mnt/c"}));
}

// Nothing is mounted here: the directories are plain and unrelated on disk, and only the mount
// table text passed to FromText ties them together. Each path is traced to a device and a place on
// it. For example, b leads to the place of a on 8:1, where a itself lies through the root mount,
// so the two are one directory.
TEST(DriveMap, DrivesAreComparedByTheirPlaceInTheFileSystem)
{
    CTempTree tree;
    for (const char* d : {"a/inner", "b", "c", "d/sub", "e", "f", "g", "h", "i", "up", "work"})
        tree.Dir(d);
    // Gives the absolute path, so that the table and the drive text name each directory by the
    // same string.
    const auto path = [&](const char* d) { return tree.Path(d).string(); };
    // What the mount table says of them: b is a bind mount of a, c of a/inner; d is another file
    // system and e a bind mount of its sub; f and g are two subvolumes of one btrfs.
    const std::string mountinfo = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "2 1 8:1 " + path("a") + " " + path("b") + " rw - ext4 /dev/sda1 rw\n"
                                  "3 1 8:1 " + path("a/inner") + " " + path("c") + " rw - ext4 /dev/sda1 rw\n"
                                  "4 1 8:2 / " + path("d") + " rw - ext4 /dev/sdb1 rw\n"
                                  "5 1 8:2 /sub " + path("e") + " rw - ext4 /dev/sdb1 rw\n"
                                  "6 1 0:40 /@home " + path("f") + " rw - btrfs /dev/sdc1 rw,subvol=/@home\n"
                                  "7 1 0:40 /@snap " + path("g") + " rw - btrfs /dev/sdc1 rw,subvol=/@snap\n"
                                  // h: an overlay of a over up; i: a FUSE mirror of d/sub.
                                  "8 1 0:60 / " + path("h") + " rw - overlay overlay rw,lowerdir=" + path("a") +
                                  ",upperdir=" + path("up") + ",workdir=" + path("work") + "\n"
                                  "9 1 0:61 / " + path("i") + " rw - fuse " + path("d/sub") + " rw\n";
    // The first directory becomes c and the second d, so swapping the two names tests the same
    // overlap from the other side, as the cases with a and c do.
    struct Case {
        const char* what;
        const char* second; // d= after c=first
        const char* first;
        bool bRefused;
    };
    // The overlay is tied to its layers by the lowerdir and upperdir options, and the FUSE mirror
    // to its original by the source field. That source is d/sub, so i clashes with d but not with
    // f.
    const Case cases[] = {
        {"a bind mount of the same directory", "b", "a", true},
        {"a bind mount of a directory inside", "c", "a", true},
        {"a bind mount of a directory around", "a", "c", true},
        {"a bind mount inside another file system's drive", "e", "d", true},
        {"two file systems", "d", "a", false},
        {"two subvolumes of one btrfs", "g", "f", false},
        {"an overlay of a directory", "h", "a", true},
        {"a lower directory inside an overlay's drive", "a/inner", "h", true},
        {"an overlay's upper directory", "up", "h", true},
        {"a FUSE mirror of a directory inside", "i", "d", true},
        {"a FUSE mirror of another directory", "i", "f", false},
    };
    // Only d can be refused, since c comes first in the text. A refusal must leave d without a
    // root and make exactly one report; an accepted pair must make none.
    for (const Case& c : cases) {
        std::vector<std::string> reports;
        const std::string text = "c=" + path(c.first) + ",d=" + path(c.second);
        const CDriveMap map = CDriveMap::FromText(text, [&](const std::string& l) { reports.push_back(l); }, mountinfo);
        EXPECT_EQ(map.Root('d') == nullptr, c.bRefused) << c.what;
        EXPECT_EQ(reports.size(), c.bRefused ? 1u : 0u) << c.what;
    }
}

// The same rule against a mount the kernel really made, with no table text passed in.
TEST(DriveMap, ARealBindMountIsTheSameDrive)
{
    // A bind mount needs an existing target, so bound is created empty beforehand.
    CTempTree tree;
    tree.File("photos/a.jpg");
    tree.Dir("bound");
    const std::string photos = tree.Path("photos").string();
    const std::string bound = tree.Path("bound").string();
    // The first function makes the mount and the second judges the map while the mount is in
    // place.
    const CNamespaceResult result = RunInOwnMountNamespace(
        [&] { return mount(photos.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) == 0; },
        [&] {
            // All three conditions count: one report, c kept and d turned down.
            int nReports = 0;
            const CDriveMap map = CDriveMap::FromText("c=" + photos + ",d=" + bound, [&](const std::string&) { ++nReports; });
            return nReports == 1 && map.Root('c') && !map.Root('d');
        });
    // Being unable to mount says nothing about the drive map, so the test is skipped rather than
    // failed.
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "a bind mount needs root and a mount namespace";
    EXPECT_EQ(result, CNamespaceResult::Passed);
}
