#pragma once
// The file services the program uses: find first / find next over a drive pattern, and delete.
// One interface with the host implementation and an in-memory one for tests.

#include "CString.h"
#include "ScopedOverride.h"
#include "Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Attribute bits of a find record.
constexpr BYTE _A_RDONLY = 0x01;
constexpr BYTE _A_HIDDEN = 0x02;
constexpr BYTE _A_SYSTEM = 0x04;
constexpr BYTE _A_VOLID = 0x08;
constexpr BYTE _A_SUBDIR = 0x10;
constexpr BYTE _A_ARCH = 0x20;

// What FindFirst and FindNext return when the pump gave up (the enumeration is over).
constexpr int FIND_INTERRUPTED = 2;

// What the caller runs to keep its window answering while a call blocks: between the batches of
// entries an enumeration hands over, and about every 10 ms while it waits for a directory being
// read, a deletion or a label. FALSE gives up.
using CPumpHook = std::function<bool()>;

// Which file a record describes (device and inode), and which version of it: last write, last
// change of its inode (a rewrite with its old last-write time restored still changes this), and
// birth (a new file on a reused inode; 0 where the file system does not tell).
struct CFileIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::int64_t btimeNs = 0;
    bool operator==(const CFileIdentity&) const = default;
    bool SameFile(const CFileIdentity& other) const { return dev == other.dev && ino == other.ino; }
};

// What a file must still be for a deletion to go ahead.
struct CFileExpectation {
    CFileIdentity id;
    std::uint64_t size = 0;
    // Another line of the list names the same file: it goes only while it has another name (a
    // hard link), so that one file is never deleted as its own copy.
    bool bNamedTwice = false;
    // The paths (X:\dir\name) of the other lines of its name: at least one of them must still
    // lead to a file of its own, one that is not this file seen through another road.
    std::vector<CString> others;
    // It was read-only when found: a change time moved since, all else as found, is taken for
    // its being made writable so that it could be deleted (a rewrite that keeps its size and
    // puts its last-write time back, done meanwhile, cannot be told from that).
    bool bWasReadOnly = false;
};

// How a deletion ended.
enum class CDeleteResult {
    Deleted,
    Refused,   // not a regular file, read-only (also for root), missing, or a link or another mount on the way
    Changed,   // no longer the file that was found: another file, size, last write, change or birth
    LastCopy,  // no other line still leads to a copy, or another line shows this very file
    Unproven,  // the other copies are all on network drives or FUSE drives without a disk, which may show this file
    LowerLayer, // it lies in an overlay's lower layer: deleting it frees nothing, and moving it copies it up
    NoAnswer,  // the drive did not answer within a few seconds: reported as not done
    LeftAs,    // a check failed and the file could not go back to its name: it has the name strLeftAs now
    NoJournal, // the deletion could not be recorded in the journal first, so it was not begun
};

struct CDeleteOutcome {
    CDeleteOutcome(CDeleteResult r, CString left = {}) : result(r), strLeftAs(std::move(left)) {}
    CDeleteResult result;
    CString strLeftAs; // with LeftAs: the path (X:\dir\name) the file has now
};

// What putting back the files that interrupted deletions left under a private name did: host
// paths.
struct CRestoreReport {
    std::vector<CString> restored;
    std::vector<std::pair<CString, CString>> kept; // its own name, and the name it keeps
    // Entries of the journal that were not obeyed: the path each names where it is not of the form
    // a deletion writes, the file under the private name where that is not the one recorded.
    std::vector<CString> ignored;
    // The journal's directory, where it was not used: another user's, or others may write to it.
    CString unusedJournal;
};

// Continuation state of one enumeration; each file system keeps its own kind inside the record.
class CFindState {
public:
    virtual ~CFindState() = default;
};

// The hash the catalogue files a name under: the same on every thread of one run, so that the
// threads that read a directory can hash its names for the thread that files them.
std::uint64_t NameHash(std::string_view name);

// One enumeration's record, owned by the caller; nested enumerations use separate records.
struct CFindRecord {
    BYTE attrib = 0;
    WORD wr_time = 0;
    WORD wr_date = 0;
    std::uint64_t size = 0;
    CString name;
    CFileIdentity id; // with the last write, the size and the read-only bit: read while the directory was open
    std::uint64_t nameHash = 0; // NameHash(name) where the file system made it beforehand, else 0
    // The hashes of names this enumeration returns next (a few on, the first time more), so that
    // their places in the catalogue are fetched from memory before they are asked for.
    std::array<std::uint64_t, 8> upcoming{};
    int nUpcoming = 0;
    // The directory being listed, as FindFirst found it: a walk that meets it again by another
    // road (a bind mount, a directory moved meanwhile) can tell.
    CFileIdentity directory;
    std::unique_ptr<CFindState> state;
};

class CFileSystem {
public:
    virtual ~CFileSystem() = default;
    // Starts an enumeration of pattern (X:\dir\*.*); 0 with the first entry, non-zero when there
    // is none or the directory cannot be read, FIND_INTERRUPTED when the pump gave up. Running out
    // of memory while reading throws std::bad_alloc here, on the caller's thread.
    virtual int FindFirst(const CString& pattern, UINT attrib, CFindRecord& record) = 0;
    // The next entry: 0, or non-zero at the end or on error (the state is then released), or
    // FIND_INTERRUPTED when the pump gave up.
    virtual int FindNext(CFindRecord& record) = 0;
    // The search is over: every descriptor held for enumerations and reading ahead is given
    // back (a searched drive can be unmounted). A read stuck in the file system is left behind.
    virtual void ReleaseDirectories() {}
    // Deletes the file at path (X:\dir\name), or says in the outcome why not. With pExpected it
    // goes only while it is still the file that was found and a copy of it remains elsewhere.
    // No other file is ever deleted in its place, even when names are exchanged meanwhile; a
    // deletion given up (a drive that did not answer, a pump that gave up) never happens later.
    virtual CDeleteOutcome Delete(const CString& path, const CFileExpectation* pExpected = nullptr) = 0;
    // Puts back under its own name every file that an interrupted deletion (a kill, a crash, a
    // drive given up) left under a private name, never over another file. A drive that does not
    // answer is left for a later time, never waited on long.
    virtual CRestoreReport RestoreInterruptedDeletions() { return {}; }
    // The drive letters there are, lower case, in letter order.
    virtual std::vector<char> GetDrives() = 0;
    // The label of a drive's file system; where it has none, the drive's directory (a host
    // path); empty when the drive cannot be read.
    virtual CString GetVolumeLabel(char chLetter) = 0;

    // Installed by a caller that must keep answering while it enumerates, deletes or asks for
    // labels; none: never gives up.
    CPumpHook pump;

protected:
    // Runs the pump, where there is one: false where the caller gives up.
    bool Pump() const { return !pump || pump(); }
};

// Ending the program: waits a moment for deletions under way to finish; whatever is left is
// in the journal that the next start replays.
void AfxWaitForDeletions();

// The file system in use: the host's, unless a test has installed another.
CFileSystem& AfxGetFileSystem();

// Installs a file system for its lifetime (tests); the previous one returns afterwards.
class CFileSystemOverride : public CScopedOverride<CFileSystem*> {
public:
    explicit CFileSystemOverride(CFileSystem& fs);
};

inline int _dos_findfirst(const CString& pattern, UINT attrib, CFindRecord* pRecord)
{
    return AfxGetFileSystem().FindFirst(pattern, attrib, *pRecord);
}
inline int _dos_findnext(CFindRecord* pRecord) { return AfxGetFileSystem().FindNext(*pRecord); }
