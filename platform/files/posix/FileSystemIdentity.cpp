/*
 * Turns devices and mounts into identity strings, folds the mount table so that mounts of one file
 * system share a device, and translates directories to and from a file system plus a path inside
 * it. UUID lookups on behalf of a mount go through the CUuids map the caller hands in, which also
 * keeps empty answers, so a source without a UUID is not probed again. DirectoryInFileSystem and
 * WhereMountedNow are two halves of one translation: the second compares the file system string
 * the first made and puts its path under the mounts of the table it is given.
 */
#include "FileSystemIdentity.h"

#include "DirectoryOf.h"
#include "Fd.h"
#include "HexDigit.h"

#include <blkid/blkid.h>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// udev's name for the UUID of the device: the link under /dev/disk/by-uuid that leads to it.
std::string UuidFromUdev(dev_t device)
{
    // Given ec, a directory that cannot be opened makes an empty loop rather than an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-uuid", ec)) {
        struct stat st;
        // stat follows the link, so st_rdev is the number of the device node it leads to.
        if (stat(e.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device)
            return e.path().filename().string();
    }
    return {};
}

} // namespace

std::string FileSystemUuid(const std::string& devicePath)
{
    struct stat st;
    if (stat(devicePath.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    const CFd fd(open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        return UuidFromUdev(st.st_rdev); // a disk only its group may read
    // Declared after fd, so the probe is freed before the descriptor it reads from is closed.
    const std::unique_ptr<std::remove_pointer_t<blkid_probe>, decltype(&blkid_free_probe)> probe(blkid_new_probe(),
                                                                                                 &blkid_free_probe);
    const char* uuid = nullptr;
    // blkid_do_safeprobe returns non-zero also where it finds nothing or finds conflicting
    // signatures; an ambiguous disk therefore has no UUID here.
    if (!probe || blkid_probe_set_device(probe.get(), fd.Get(), 0, 0) != 0 ||
        blkid_probe_enable_superblocks(probe.get(), 1) != 0 ||
        blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE) != 0 ||
        blkid_do_safeprobe(probe.get()) != 0 || blkid_probe_lookup_value(probe.get(), "UUID", &uuid, nullptr) != 0 ||
        !uuid)
        return {};
    // uuid points into the probe's memory; the returned string copies it before the probe goes.
    return uuid;
}

const std::string& FileSystemUuid(const std::string& source, CUuids& uuids)
{
    auto it = uuids.find(source);
    // Inserting into a std::map moves no other element, so references returned earlier stay valid.
    if (it == uuids.end())
        it = uuids.emplace(source, FileSystemUuid(source)).first;
    return it->second;
}

std::vector<std::string> FileSystemIdentities(const std::string& device, const std::string& point,
                                              const std::string& source, CUuids& uuids)
{
    std::vector<std::string> identities;
    // Only a mount point that the device is mounted on now is asked (not one hidden since).
    struct stat here;
    if (stat(point.c_str(), &here) != 0 ||
        std::to_string(major(here.st_dev)) + ":" + std::to_string(minor(here.st_dev)) != device)
        return identities;
    // A loop device stands for its image file: the same image on two loop devices is one file
    // system.
    std::ifstream backing("/sys/dev/block/" + device + "/loop/backing_file");
    // For a device that is no loop device there is no such file to read: getline fails and no
    // image identity is added.
    std::string image;
    struct stat st;
    if (std::getline(backing, image) && stat(image.c_str(), &st) == 0)
        identities.push_back("image " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
    // The identity the file system gives itself: its UUID, whatever device it is read through;
    // else what it reports (which XFS, vfat and exFAT derive from the device).
    if (const std::string& uuid = FileSystemUuid(source, uuids); !uuid.empty()) {
        identities.push_back("uuid " + uuid);
        return identities;
    }
    struct statfs sfs;
    if (statfs(point.c_str(), &sfs) == 0) {
        // An f_fsid of all zeros tells nothing apart; used as an identity, it would join unrelated
        // file systems of one type.
        static const fsid_t none{};
        if (std::memcmp(&sfs.f_fsid, &none, sizeof none) != 0)
            identities.push_back("fsid " + std::to_string(sfs.f_type) + ":" + LowerHex(&sfs.f_fsid, sizeof sfs.f_fsid));
    }
    return identities;
}

std::vector<CMount> MountsOfFileSystems(std::vector<CMount> mounts, const CDriveMap::Identify& identify)
{
    std::vector<std::pair<std::string, std::string>> seen; // identity, device
    for (CMount& m : mounts) {
        if (m.bPseudo || m.bNetwork || m.source.rfind("/dev/", 0) != 0)
            continue;
        for (const std::string& identity : identify(m.device, m.point, m.source)) {
            const auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == identity; });
            if (it != seen.end()) {
                // Compared before the next line overwrites m.device. If 8:1 was seen with a UUID
                // and 253:0 comes with the same one, the second mount becomes 8:1 and is marked; a
                // bind mount already on 8:1 is not.
                m.bLaterMount = m.device != it->second;
                m.device = it->second;
                break;
            }
            seen.emplace_back(identity, m.device);
        }
    }
    return mounts;
}

std::vector<CMount> MountsOfFileSystems(std::vector<CMount> mounts, CUuids& uuids)
{
    return MountsOfFileSystems(std::move(mounts),
                               [&](const std::string& device, const std::string& point, const std::string& source) {
                                   return FileSystemIdentities(device, point, source, uuids);
                               });
}

const CMount* MountOf(int dirFd, const std::vector<CMount>& mounts)
{
    const std::uint64_t nId = MountId(dirFd);
    const auto it = std::find_if(mounts.begin(), mounts.end(), [&](const CMount& m) { return m.nId == nId; });
    // An id of 0 never counts as a match. The pointer leads into mounts and lasts only while that
    // vector is unchanged.
    return nId != 0 && it != mounts.end() ? &*it : nullptr;
}

std::string FileSystemOf(const CMount& mount, CUuids& uuids)
{
    // The prefix here is "uuid:" with a colon, while FileSystemIdentities writes "uuid " with a
    // space; strings from the two never compare equal.
    if (!mount.bPseudo && !mount.bNetwork && mount.source.rfind("/dev/", 0) == 0) {
        if (const std::string& uuid = FileSystemUuid(mount.source, uuids); !uuid.empty())
            return "uuid:" + uuid;
    }
    return "dev:" + mount.device;
}

CDirectoryInFileSystem DirectoryInFileSystem(int dirFd, const std::vector<CMount>& mounts, CUuids& uuids)
{
    struct statx stx;
    if (statx(dirFd, "", AT_EMPTY_PATH, 0, &stx) != 0)
        return {};
    // The answer kept if the steps below fail: the device as statx gives it, and no path.
    CDirectoryInFileSystem place{"dev:" + std::to_string(stx.stx_dev_major) + ":" + std::to_string(stx.stx_dev_minor),
                                 {}};
    const CMount* pMount = MountOf(dirFd, mounts);
    const std::string dir = PathOf(dirFd);
    if (!pMount || dir.empty())
        return place;
    if (const std::string fileSystem = FileSystemOf(*pMount, uuids); fileSystem.rfind("uuid:", 0) == 0)
        place.fileSystem = fileSystem;
    if (dir[0] == '/' && IsWithin(dir, pMount->point)) {
        // With a mount point /mnt that shows the root /@home, /mnt/a/b leaves /a/b below and gives
        // /@home/a/b. For the mount point / the directory is itself the part below, and / counts
        // as empty so that no slash is doubled.
        const std::string below = pMount->point == "/" ? (dir == "/" ? "" : dir) : dir.substr(pMount->point.size());
        place.path = pMount->root == "/" ? (below.empty() ? "/" : below) : pMount->root + below;
    }
    return place;
}

std::vector<std::string> WhereMountedNow(const std::string& fileSystem, const std::string& path,
                                         const std::vector<CMount>& mounts, CUuids& uuids)
{
    std::vector<std::string> dirs;
    // An empty path is how DirectoryInFileSystem says that it could not tell the place.
    if (path.empty() || path[0] != '/')
        return dirs;
    for (const CMount& m : mounts) {
        // The path is tested first, so that only mounts whose root covers it may cost a UUID
        // probe.
        if (!IsWithin(path, m.root) || FileSystemOf(m, uuids) != fileSystem)
            continue;
        // The reverse step: /@home/a/b through root /@home at /mnt gives /mnt/a/b, and through a
        // bind mount of /@home/a at /srv gives /srv/b.
        const std::string below = m.root == "/" ? (path == "/" ? "" : path) : path.substr(m.root.size());
        dirs.push_back(m.point == "/" ? (below.empty() ? "/" : below) : m.point + below);
    }
    return dirs;
}
