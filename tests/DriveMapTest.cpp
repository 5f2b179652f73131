// The drive map: TWINLIST_DRIVES text and the mount table.

#include "DriveMap.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Roots(const CDriveMap& map)
{
    std::vector<std::string> out;
    for (char c : map.Letters())
        out.push_back(std::string(1, c) + "=" + std::string(map.Root(c)->View()));
    return out;
}

} // namespace

TEST(DriveMap, ItemsAreCheckedOneByOne)
{
    CTempTree tree;
    tree.Dir("one/inner");
    tree.Dir("two");
    const std::string one = tree.Path("one").string();
    const std::string two = tree.Path("two").string();
    const std::string inner = tree.Path("one/inner").string();
    std::filesystem::create_directory_symlink(tree.Path("two"), tree.Path("alias"));

    struct Case {
        std::string text;
        std::vector<std::string> roots;
        int nReports;
    };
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
        std::vector<std::string> reports;
        const CDriveMap map = CDriveMap::FromText(c.text, [&](const std::string& line) { reports.push_back(line); });
        EXPECT_EQ(Roots(map), c.roots) << c.text;
        EXPECT_EQ(static_cast<int>(reports.size()), c.nReports) << c.text;
        for (const std::string& line : reports)
            EXPECT_EQ(line.rfind("twinlist: TWINLIST_DRIVES: skipped", 0), 0u) << line;
    }
}

TEST(DriveMap, MountTableGivesDisksAndNetworkFileSystemsOnce)
{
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
