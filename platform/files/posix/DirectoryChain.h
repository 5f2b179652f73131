#pragma once
// Platform-internal: reading directories of a drive, a batch at a time, through a bounded chain
// of open directories.

#include "Fd.h"
#include "FileSystem.h"
#include "MountTable.h"
#include "PathOnDrive.h"
#include "Types.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One entry of a directory as the find service returns it. Its name lies in the names of the
// listing or batch that holds it, so that reading a directory allocates nothing per entry.
struct CEntry {
    std::uint32_t nName; // where the name starts among the names
    std::uint32_t nNameLength;
    std::uint64_t nHash; // a file's NameHash, made by the thread that read it; 0 for a directory
    std::uint64_t size;
    CFileIdentity id;
    WORD wTime;
    WORD wDate;
    BYTE attrib;
};

// The part of a directory read so far.
struct CListing {
    // The directory itself, as it was opened: device and inode; on FUSE, whose inode numbers
    // may repeat, also its last write and birth, so that two directories sharing a number are
    // told apart.
    CFileIdentity directory;
    std::vector<CEntry> entries;
    std::string names; // the entries' names, one after another
    std::int64_t offset = 0; // where the next batch starts (the file system's own cookie)
    std::uint64_t nRead = 0; // the file system's entries read so far, hidden ones too
    // On FUSE, the descriptor the directory was opened with, while it is read in part: a FUSE
    // file system may not be able to go on from an offset through a fresh one (sshfs ends).
    CFd held;
    bool bOpened = false; // it could be opened at all
    bool bEnd = false;    // nothing more to read
};

// The directories from a drive's root down to the last one read stay open, so that a
// subdirectory opens with one lookup of its own name and no link is ever followed on the way.
// The chain keeps the deepest links only, so a deep tree neither pins a descriptor per level nor
// walks from the root for each directory. Without descriptors to spare it gives back what it
// holds and goes on holding two at a time; chains that read side by side share that state, so
// that one short of descriptors is not starved by another that holds many.
class CDirectoryChain {
public:
    // The deepest links a chain keeps, and the most descriptors it holds at once: those, the
    // root, and one being opened.
    static constexpr std::size_t kChainLimit = 64;
    static constexpr std::size_t kMostDescriptors = kChainLimit + 2;

    // bFrugal: shared by the chains that read side by side; set here on running out, and by
    // their owner where the limit leaves no room for a whole chain each.
    explicit CDirectoryChain(std::atomic<bool>& bFrugal) : m_bFrugal(bFrugal) {}
    CDirectoryChain(const CDirectoryChain&) = delete;
    CDirectoryChain& operator=(const CDirectoryChain&) = delete;
    ~CDirectoryChain() { Close(); }

    // Reads the next batch of dir into listing: its regular files and directories of the drive's
    // file system, in the file system's order. The first batch also gives the directory's
    // identity; a directory that cannot be opened ends at once, empty. Every file comes with its
    // details, stat-ed relative to the open directory: a line needs them the moment its name
    // repeats, and reading them later would mean opening the directory again.
    void ReadBatch(const CPathOnDrive& dir, UINT attribMask, CListing& listing);
    // Gives back every descriptor.
    void Close();

private:
    // The identity a listing records of the directory open at fd; with pnMount, also its mount
    // (0 where the system does not tell).
    CFileIdentity Identity(int fd, std::uint64_t* pnMount = nullptr) const;
    // Gives back all but the deepest link, when descriptors are short.
    void Trim();
    // A descriptor of dir, kept by the chain; -1 when it cannot be opened.
    int Open(const CPathOnDrive& dir);
    int OpenFrom(const CPathOnDrive& dir);
    void Push(const std::string& name, int fd);
    // Whether a subdirectory on mount nMount belongs to the drive's tree: on its root's mount,
    // or on a mount that shows the same directories where it is mounted (a directory
    // bind-mounted onto itself), which no drive would walk otherwise.
    bool IsSameTree(std::uint64_t nMount);
    // Whether a file or directory belongs to the drive's tree, not to another mount.
    bool OnDrive(const struct statx& stx);
    // Whether a mount point lies in dir (files bound onto files are told only by a stat).
    bool HoldsMountPoint(const CPathOnDrive& dir) const;

    int m_rootFd = -1;
    std::string m_root;
    std::uint64_t m_nDev = 0;
    std::uint64_t m_nMount = 0; // the root's mount; 0 where the system gives no mount ids
    bool m_bFuse = false; // the drive's file system is FUSE: inode numbers may repeat, offsets may not seek
    std::unordered_map<std::uint64_t, bool> m_sameTree; // other mounts met: part of the tree?
    std::vector<CMount> m_mounts; // the mount table, read when the root is opened
    // The directories below the root, relative to it ("" the root), that hold a mount point.
    std::unordered_set<std::string> m_mountParents;
    std::vector<std::string> m_path; // the components of the deepest directory opened
    std::deque<int> m_fds;           // descriptors of m_path's last m_fds.size() components
    std::atomic<bool>& m_bFrugal;    // out of descriptors: keep none but the last
    bool m_bFresh = false;           // the descriptor Open gave was opened by it
    int m_nLastFd = -1;              // the descriptor the last batch was read from ...
    std::int64_t m_nLastOffset = 0;  // ... and where it stands now
    std::vector<char> m_buffer;
};
