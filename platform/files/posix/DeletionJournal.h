#pragma once
// Platform-internal: the journal of deletions in progress. A file moves to a private hidden name
// for the moment between the last check and the unlink; should the program end in that moment
// (a kill, a crash, a logout, a drive given up), the journal tells the next start where it is,
// so that no file stays hidden for good.
//
// The journal obeys only itself: its directory must be the user's own and writable by no one
// else, its files are never reached through a link, and an entry is obeyed only where its names
// are single components, its private name has the form a deletion gives, and the file under it
// is the one recorded.

#include "Fd.h"
#include "FileSystem.h"
#include "FileSystemIdentity.h"
#include "MountTable.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One deletion: the file name in the host directory dir is about to be, or is, named hidden.
// The file is told by its file system, inode number, birth time (0 where not kept) and size;
// its directory is found again by its path in that file system wherever it is mounted now.
struct CJournalEntry {
    std::string dir;
    std::string name;
    std::string hidden;
    std::string fileSystem; // DirectoryInFileSystem of dir: its UUID where it has one, else its device
    std::string pathInFileSystem;
    std::uint64_t ino = 0;
    std::int64_t btimeNs = 0;
    std::uint64_t size = 0;
    std::string owner; // the random id of the process deleting it
    // An entry in the form earlier versions wrote (the pid of its owner, the device of its
    // directory and the file's inode, nothing more): obeyed only in that directory on that device,
    // for the file of that device and inode.
    bool bEarlierForm = false;
    std::uint64_t earlierDevice = 0;
};

// A name of our own in the file's directory for the moment between the last check and the
// unlink: hidden, so no walk lists it, and of 128 random bits, so no one else has it.
std::string NewPrivateName();

// Whether name is one that a deletion gives a file for a moment: ".twinlist-delete-" and 32
// hexadecimal digits.
bool IsPrivateName(std::string_view name);

class CDeletionJournal {
public:
    // The journal in $XDG_STATE_HOME/twinlist/ (default ~/.local/state/twinlist/), shared by
    // every deletion of this process.
    static CDeletionJournal& Instance();
    explicit CDeletionJournal(std::string directory);
    CDeletionJournal(const CDeletionJournal&) = delete;
    CDeletionJournal& operator=(const CDeletionJournal&) = delete;
    ~CDeletionJournal();

    // Records the entry durably (written, flushed to the disk, renamed into place, its directory
    // flushed) before the file moves. FALSE when that fails, or the directory is not the user's
    // own: the file must not move then.
    bool Record(CJournalEntry entry);
    // The deletion of hidden has ended with its file deleted or back under its name.
    void Clear(const std::string& hidden);
    // The deletion of hidden has ended either way (its entry stays where its file keeps the
    // private name): ending the program no longer waits for it.
    void Ended(const std::string& hidden);

    // Puts back under its own name every file that an ended process, or an ended deletion of
    // this one, left under a private name, never over another file: in its directory wherever
    // its file system is mounted now (a disk back on another device or at another place).
    // Entries whose file system is not mounted now stay for a later time; so do files whose name
    // is taken, told once a run. An entry it does not obey is told once and dropped; a directory
    // that is not the user's own is told once a run and left alone. The files of ended owners
    // and temporary files left by ended writers go. The drives are asked with no lock held: a
    // call that does not return holds up nothing but itself (and later replays, which return at
    // once meanwhile).
    CRestoreReport Replay();

    // A walk met the private name hidden in the directory dirFd: where the journal holds it for
    // a deletion that has ended and the file under it is the one recorded, it goes back under its
    // own name right there, wherever the drive is now (the private name's 128 random bits make
    // it unique); the next replay tells it.
    void PutBackMet(int dirFd, const std::string& hidden);

    // Waits at most timeout for this process's deletions under way: ending the program gives
    // them a moment to finish, what is left is in the journal.
    void WaitForDeletions(std::chrono::milliseconds timeout);

private:
    // The journal's directory, opened without following a link, made (0700) with its parents
    // where bCreate and it is missing; invalid where it is missing or not the user's own
    // (m_bUnsafe then).
    CFd OpenDirectory(bool bCreate);
    // The journal's directory with its lock held against other processes, for the length of a
    // read, change and write: the lock goes first, as the lock's descriptor closes.
    struct CLockedDirectory {
        CFd dirFd;
        CFd lockFd;
    };
    // Nothing where OpenDirectory gives no directory or the lock cannot be taken.
    std::optional<CLockedDirectory> OpenLocked(bool bCreate);
    std::vector<CJournalEntry> Read(int dirFd, std::vector<std::string>* pMalformed = nullptr) const;
    bool Write(int dirFd, const std::vector<CJournalEntry>& entries) const;
    bool OwnerEnded(int dirFd, const std::string& owner) const;
    bool HoldOwnership(int dirFd);
    bool IsOurs(const std::string& owner) const;
    bool IsDue(int dirFd, const CJournalEntry& e) const;
    // Whether file, what statx gave of e's private name in dirFd (its type, inode, size and birth
    // time), is the one recorded (for an entry of the earlier form: dirFd and the file are on its
    // device, and the file has its inode).
    static bool IsRecordedFile(int dirFd, const CJournalEntry& e, const struct statx& file);
    // Takes the entries for which settled holds out of the journal, under its lock.
    void Erase(const std::function<bool(const CJournalEntry&)>& settled);
    // Takes the entries settled out of the journal, each by its directory and private name.
    void Drop(const std::set<std::pair<std::string, std::string>>& settled);
    void RemoveLeftovers(int dirFd) const;
    // Puts the file of one due entry back, wherever its directory is now; what became of it.
    enum class CPutBack { Settled, NotThere, Kept };
    CPutBack PutBack(const CJournalEntry& e, const std::vector<CMount>& mounts, CUuids& uuids, CRestoreReport& report);

    std::string m_directory;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::set<std::string> m_underWay; // private names of this process's deletions not ended
    std::set<std::string> m_reported; // private names told as kept: told once a run
    std::vector<CString> m_metRestored; // put back where a walk met them, for the next replay to tell
    bool m_bReplaying = false;
    bool m_bUnsafe = false;       // the directory is not the user's own, or others may write to it
    bool m_bToldUnsafe = false;   // that was told
    CFd m_ownerFd;                // held, locked, while this process lives: it is alive
    std::string m_owner;          // this process's random id, with m_ownerFd
    unsigned m_nOwnerForks = 0;   // the forks counted when m_owner was made: a child makes its own
};
