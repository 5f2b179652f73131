#pragma once
// Platform-internal: the journal of deletions in progress. A file moves to a private hidden name
// for the moment between the last check and the unlink; should the program end in that moment
// (a kill, a crash, a logout, a drive given up), the journal tells the next start where it is,
// so that no file stays hidden for good.

#include "FileSystem.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// One deletion: the file name in the host directory dir is about to be, or is, named hidden.
struct CJournalEntry {
    std::string dir;
    std::string name;
    std::string hidden;
    std::uint64_t dev = 0; // the file's, which its directory shares: a drive not mounted differs
    std::uint64_t ino = 0;
    long nOwner = 0; // the process deleting it
};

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
    // flushed) before the file moves. FALSE when that fails: the file must not move then.
    bool Record(CJournalEntry entry);
    // The deletion of hidden has ended with its file deleted or back under its name.
    void Clear(const std::string& hidden);
    // The deletion of hidden has ended either way (its entry stays where its file keeps the
    // private name): ending the program no longer waits for it.
    void Ended(const std::string& hidden);

    // Puts back under its own name every file that an ended process, or an ended deletion of
    // this one, left under a private name, never over another file. Entries whose directory is
    // not on the drive it was (not mounted now) stay for a later time; so do files whose name is
    // taken, told once a run. The drives are asked with no lock held: a call that does not
    // return holds up nothing but itself (and later replays, which return at once meanwhile).
    CRestoreReport Replay();

    // Waits at most timeout for this process's deletions under way: ending the program gives
    // them a moment to finish, what is left is in the journal.
    void WaitForDeletions(std::chrono::milliseconds timeout);

private:
    std::vector<CJournalEntry> Read() const;
    bool Write(const std::vector<CJournalEntry>& entries) const;
    bool OwnerEnded(long nOwner) const;
    bool HoldOwnership();

    std::string m_directory;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::set<std::string> m_underWay; // private names of this process's deletions not ended
    std::set<std::string> m_reported; // private names told as kept: told once a run
    bool m_bReplaying = false;
    int m_ownerFd = -1; // held, locked, while this process lives: it is alive
};
