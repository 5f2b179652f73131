#include "DriveMap.h"

#include "posix/FileSystemIdentity.h"
#include "posix/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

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

// Where a directory lies in its file system, in this mount table's terms: the file system by a
// device (the device of the mount that holds it, or of the first mount of the same file system)
// and the path from its root. Every road to one directory (a bind mount, a second mount of the
// file system, a link) gives the same one: a drive's places.
struct CDirectoryOnDevice {
    std::string device;
    std::string path;
};

const CMount* HolderOf(const std::string& path, const std::vector<CMount>& mounts)
{
    const CMount* pHolder = nullptr;
    for (const CMount& m : mounts) // the last of equal mount points is the one in force
        if (IsWithin(path, m.point) && (!pHolder || m.point.size() >= pHolder->point.size()))
            pHolder = &m;
    return pHolder;
}

// The part of path below its holder's mount point ("" for the mount point, else "/...").
std::string Below(const std::string& path, const CMount& holder)
{
    return holder.point == "/" ? (path == "/" ? "" : path) : path.substr(holder.point.size());
}

std::string Canonical(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// Every place a directory shows: its own, and, where it lies in a view of other directories (an
// overlay, a FUSE mirror of this machine's directories), each place that the view shows there,
// and so on through views of views.
void AddPlaces(const std::string& path, const std::vector<CMount>& mounts, int nDepth,
               std::vector<CDirectoryOnDevice>& places)
{
    const CMount* pHolder = HolderOf(path, mounts);
    if (!pHolder || nDepth > 8)
        return;
    const std::string below = Below(path, *pHolder);
    const std::string inside = pHolder->root == "/" ? below : pHolder->root + below;
    places.push_back({pHolder->device, inside.empty() ? "/" : inside});
    for (const std::string& dir : ViewedDirectories(*pHolder)) {
        const std::string shown = Canonical(dir) + below;
        // A layer that is not reachable here (the layers of a container's own root) leads back
        // into the view itself: it adds nothing.
        if (HolderOf(shown, mounts) != pHolder)
            AddPlaces(shown, mounts, nDepth + 1, places);
    }
}

std::vector<CDirectoryOnDevice> PlacesOf(const std::string& path, const std::vector<CMount>& mounts)
{
    std::vector<CDirectoryOnDevice> places;
    AddPlaces(path, mounts, 0, places);
    return places;
}

bool PlacesOverlap(const std::vector<CDirectoryOnDevice>& a, const std::vector<CDirectoryOnDevice>& b)
{
    return std::any_of(a.begin(), a.end(), [&](const CDirectoryOnDevice& x) {
        return std::any_of(b.begin(), b.end(), [&](const CDirectoryOnDevice& y) {
            return x.device == y.device && (IsWithin(x.path, y.path) || IsWithin(y.path, x.path));
        });
    });
}

// The mount table with one device for each file system, by identify where one is given.
std::vector<CMount> MountsOf(std::string_view mountinfo, const CDriveMap::Identify& identify)
{
    if (identify)
        return MountsOfFileSystems(ParseMountInfo(mountinfo), identify);
    CUuids uuids;
    return MountsOfFileSystems(ParseMountInfo(mountinfo), uuids);
}

} // namespace

CDriveMap CDriveMap::FromText(std::string_view text, const Reporter& report)
{
    return FromText(text, report, ReadMountInfo());
}

CDriveMap CDriveMap::FromText(std::string_view text, const Reporter& report, std::string_view mountinfo,
                              const Identify& identify)
{
    const std::vector<CMount> mounts = MountsOf(mountinfo, identify);
    CDriveMap map;
    struct CAccepted {
        char chLetter;
        DirInfo info;
        std::vector<CDirectoryOnDevice> places;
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
        // Overlap by the paths, and by the places in the file systems that every road leads to.
        const std::vector<CDirectoryOnDevice> places = PlacesOf(info->canonical, mounts);
        const auto overlap = std::find_if(accepted.begin(), accepted.end(), [&](const CAccepted& a) {
            return WalkReaches(a.info, *info) || WalkReaches(*info, a.info) || PlacesOverlap(a.places, places);
        });
        if (overlap != accepted.end()) {
            skip(std::string("its tree overlaps drive ") + overlap->chLetter +
                 "'s, so every file in the overlap would be listed as its own duplicate");
            continue;
        }
        map.m_roots[nIndex] = CString(info->canonical);
        accepted.push_back({chLetter, *info, places});
    }
    return map;
}

CDriveMap CDriveMap::FromMountInfo(std::string_view mountinfo, const Identify& identify)
{
    const std::vector<CMount> mounts = MountsOf(mountinfo, identify);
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
    // of a directory inside it, a second mount of it, a view of it such as an sshfs mount of this
    // machine), or that holds another drive's (the top of a btrfs whose subvolumes are mounted
    // too), is left out.
    std::vector<std::vector<CDirectoryOnDevice>> taken;
    if (pRoot)
        taken.push_back(PlacesOf("/", mounts));
    int nNext = 'd' - 'a';
    for (const CMount* m : candidates) {
        if (nNext >= 26)
            break;
        std::vector<CDirectoryOnDevice> places = PlacesOf(m->point, mounts);
        if (std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return PlacesOverlap(t, places); }))
            continue;
        taken.push_back(std::move(places));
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

void AfxSetDriveMap(const CDriveMap& map) { DriveMapInForce() = map; }
