#include "DriveMap.h"

#include <libmount/libmount.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace {

int LetterIndex(char ch)
{
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a';
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    return -1;
}

struct DirInfo {
    std::string canonical;
    dev_t dev;
};


std::optional<DirInfo> ResolveDirectory(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    struct stat st;
    if (!resolved || stat(resolved.get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return DirInfo{resolved.get(), st.st_dev};
}

bool IsMountRoot(const std::string& path, dev_t dev)
{
    struct statx stx;
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &stx) != 0)
        return true;
    if (makedev(stx.stx_dev_major, stx.stx_dev_minor) != dev)
        return true;
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// True when a walk of outer, which stays on its file system and enters no mount, reaches inner.
bool WalkReaches(const DirInfo& outer, const DirInfo& inner)
{
    if (outer.dev != inner.dev)
        return false;
    if (inner.canonical == outer.canonical)
        return true;
    const std::string prefix = outer.canonical == "/" ? "/" : outer.canonical + "/";
    if (inner.canonical.compare(0, prefix.size(), prefix) != 0)
        return false;
    // Every directory from inner up to, not including, outer must be an ordinary directory.
    for (std::string p = inner.canonical; p.size() > outer.canonical.size(); p.erase(p.rfind('/'))) {
        if (IsMountRoot(p, outer.dev))
            return false;
        if (p.rfind('/') == 0)
            break;
    }
    return true;
}

// One mount of the mount table.
struct CMount {
    std::string device; // major:minor
    std::string root;   // the directory of the file system that is mounted
    std::string point;  // where it is mounted
    std::string type;
    std::string source;
    bool bPseudo;  // proc, sysfs, tmpfs, cgroup and the like
    bool bNetwork; // NFS, CIFS, sshfs and the like
};

// The mount table as the system reads it (libmount: escapes, roots, kinds of file system).
std::vector<CMount> ParseMountInfo(std::string_view mountinfo)
{
    std::vector<CMount> mounts;
    if (mountinfo.empty())
        return mounts;
    std::string text(mountinfo);
    const std::unique_ptr<FILE, decltype(&std::fclose)> stream(fmemopen(text.data(), text.size(), "r"), &std::fclose);
    const std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(mnt_new_table(), &mnt_unref_table);
    const std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> it(mnt_new_iter(MNT_ITER_FORWARD), &mnt_free_iter);
    if (!stream || !table || !it)
        return mounts;
    // A line it cannot read is left out, as the system leaves it out.
    mnt_table_set_parser_errcb(table.get(), [](libmnt_table*, const char*, int) { return 1; });
    mnt_table_parse_stream(table.get(), stream.get(), "mountinfo");
    const auto string = [](const char* p) { return std::string(p ? p : ""); };
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), it.get(), &fs) == 0) {
        const dev_t devno = mnt_fs_get_devno(fs);
        mounts.push_back({std::to_string(major(devno)) + ":" + std::to_string(minor(devno)), string(mnt_fs_get_root(fs)),
                          string(mnt_fs_get_target(fs)), string(mnt_fs_get_fstype(fs)), string(mnt_fs_get_source(fs)),
                          mnt_fs_is_pseudofs(fs) != 0, mnt_fs_is_netfs(fs) != 0});
    }
    return mounts;
}

// True when path is dir or lies below it ("/" holds every path).
bool IsWithin(const std::string& path, const std::string& dir)
{
    if (path == dir || dir == "/")
        return true;
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

// Where a directory lies in its file system: the device of the mount that holds it and the path
// from that file system's root. Every road to one directory (a bind mount, a second mount of
// the file system, a link) gives one place.
struct CPlace {
    std::string device;
    std::string path;
};

std::optional<CPlace> PlaceOf(const std::string& canonical, const std::vector<CMount>& mounts)
{
    const CMount* pHolder = nullptr;
    for (const CMount& m : mounts) // the last of equal mount points is the one in force
        if (IsWithin(canonical, m.point) && (!pHolder || m.point.size() >= pHolder->point.size()))
            pHolder = &m;
    if (!pHolder)
        return std::nullopt;
    const std::string below = pHolder->point == "/" ? canonical : canonical.substr(pHolder->point.size());
    std::string path = pHolder->root == "/" ? below : pHolder->root + below;
    if (path.empty())
        path = "/";
    return CPlace{pHolder->device, path};
}

bool PlacesOverlap(const std::optional<CPlace>& a, const std::optional<CPlace>& b)
{
    return a && b && a->device == b->device && (IsWithin(a->path, b->path) || IsWithin(b->path, a->path));
}

std::string ReadMountInfo()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

CDriveMap CDriveMap::FromText(std::string_view text, const Reporter& report)
{
    return FromText(text, report, ReadMountInfo());
}

CDriveMap CDriveMap::FromText(std::string_view text, const Reporter& report, std::string_view mountinfo)
{
    const std::vector<CMount> mounts = ParseMountInfo(mountinfo);
    CDriveMap map;
    struct CAccepted {
        char chLetter;
        DirInfo info;
        std::optional<CPlace> place;
    };
    std::vector<CAccepted> accepted;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string item(text.substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        const auto skip = [&](const std::string& why) {
            report("twinlist: TWINLIST_DRIVES: skipped \"" + item + "\": " + why);
        };
        const int nIndex = item.size() >= 2 && item[1] == '=' ? LetterIndex(item[0]) : -1;
        if (nIndex < 0) {
            skip("an item is a drive letter a to z, \"=\" and a directory");
            continue;
        }
        const char chLetter = static_cast<char>('a' + nIndex);
        const std::string path = item.substr(2);
        if (!map.m_roots[nIndex].IsEmpty()) {
            skip(std::string("drive ") + chLetter + " is given twice");
            continue;
        }
        if (path.empty() || path[0] != '/') {
            skip("the directory must be an absolute path");
            continue;
        }
        const auto info = ResolveDirectory(path);
        if (!info) {
            skip("no such directory");
            continue;
        }
        // Overlap by the paths, and by the places in the file system that every road leads to.
        const std::optional<CPlace> place = PlaceOf(info->canonical, mounts);
        const auto overlap = std::find_if(accepted.begin(), accepted.end(), [&](const CAccepted& a) {
            return WalkReaches(a.info, *info) || WalkReaches(*info, a.info) || PlacesOverlap(a.place, place);
        });
        if (overlap != accepted.end()) {
            skip(std::string("its tree overlaps drive ") + overlap->chLetter +
                 "'s, so every file in the overlap would be listed as its own duplicate");
            continue;
        }
        map.m_roots[nIndex] = CString(info->canonical);
        accepted.push_back({chLetter, *info, place});
    }
    return map;
}

CDriveMap CDriveMap::FromMountInfo(std::string_view mountinfo)
{
    const std::vector<CMount> mounts = ParseMountInfo(mountinfo);
    const CMount* pRoot = nullptr; // the mount in force on /: the last one there
    std::vector<const CMount*> candidates;
    for (const CMount& m : mounts) {
        if (m.point == "/") {
            pRoot = &m;
            continue;
        }
        // A real file system: a disk's (btrfs subvolumes and bind mounts too), a ZFS dataset's,
        // or a network's; not pseudo file systems or package images.
        if (!m.bPseudo && m.type != "squashfs" && (m.source.rfind("/dev/", 0) == 0 || m.type == "zfs" || m.bNetwork))
            candidates.push_back(&m);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CMount* a, const CMount* b) { return a->point < b->point; });

    CDriveMap map;
    map.m_roots['c' - 'a'] = CString("/");
    // Drives never overlap: a mount whose directories another drive already holds (a bind mount
    // of a directory inside it, a second mount of it), or that holds another drive's (the top of
    // a btrfs whose subvolumes are mounted too), is left out.
    std::vector<const CMount*> taken;
    if (pRoot)
        taken.push_back(pRoot);
    int nNext = 'd' - 'a';
    for (const CMount* m : candidates) {
        if (nNext >= 26)
            break;
        const bool bCovered = std::any_of(taken.begin(), taken.end(), [&](const CMount* t) {
            return t->device == m->device && (IsWithin(m->root, t->root) || IsWithin(t->root, m->root));
        });
        if (bCovered)
            continue;
        taken.push_back(m);
        map.m_roots[nNext++] = CString(m->point);
    }
    return map;
}

const CString* CDriveMap::Root(char chLetter) const
{
    const int nIndex = LetterIndex(chLetter);
    return nIndex >= 0 && !m_roots[nIndex].IsEmpty() ? &m_roots[nIndex] : nullptr;
}

std::vector<char> CDriveMap::Letters() const
{
    std::vector<char> letters;
    for (int i = 0; i < 26; ++i)
        if (!m_roots[i].IsEmpty())
            letters.push_back(static_cast<char>('a' + i));
    return letters;
}

void CDriveMap::Set(char chLetter, const CString& root)
{
    const int nIndex = LetterIndex(chLetter);
    if (nIndex >= 0)
        m_roots[nIndex] = root;
}

namespace {

CDriveMap& DriveMapInForce()
{
    static CDriveMap map = [] {
        if (const char* drives = std::getenv("TWINLIST_DRIVES"))
            return CDriveMap::FromText(drives, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        return CDriveMap::FromMountInfo(ReadMountInfo());
    }();
    return map;
}

} // namespace

const CDriveMap& AfxGetDriveMap() { return DriveMapInForce(); }

void AfxRefreshDriveMap()
{
    if (!std::getenv("TWINLIST_DRIVES"))
        DriveMapInForce() = CDriveMap::FromMountInfo(ReadMountInfo());
}
void AfxSetDriveMap(const CDriveMap& map) { DriveMapInForce() = map; }
