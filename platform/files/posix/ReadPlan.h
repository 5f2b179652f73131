#pragma once
// Platform-internal: what the reading threads of one walk read, and in which order. First the
// directory the walk enumerates (a few batches ahead of it), then, within a bound, those it will
// ask for next, in the order it will ask: a directory's subdirectories follow it, first one
// first. A directory read in part or whole waits here until the walk asks for it. Not safe to
// share: the reading threads' lock guards it, and a directory's hand-off lock its listing's
// entries, end and identity.

#include "DirectoryChain.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// A directory of the plan, or the one the walk enumerates.
struct CPlannedDirectory {
    CPathOnDrive dir;
    CListing listing;
    std::uint64_t nGeneration = 0; // the walk it belongs to
    bool bReading = false;
    bool bTaken = false; // the walk enumerates it: its entries no longer count as read ahead
    bool bOutOfMemory = false;
    // Where the walk will ask for it: the index of each directory on the way among its parent's
    // subdirectories. The walk asks in the order of these, compared element by element.
    std::vector<std::uint32_t> order;
    std::uint32_t nChildren = 0;
    // The hand-off to the walk. A reading thread adds entries, ends the listing or marks it out
    // of memory under handoff (within the readers' lock); the walk takes them under handoff
    // alone, so that it does not contend for the lock every reader takes for every batch.
    // bReady: there is something to take (entries, the end), set and cleared under handoff,
    // looked at without it. nWaiting: the entries not taken yet, for the plan's bound.
    std::mutex handoff;
    std::atomic<bool> bReady{false};
    std::atomic<std::size_t> nWaiting{0};

    // Ends the listing where reading it ran out of memory: the walk reports that.
    void EndOutOfMemory();
};

// The walk's order of planned directories: by where the walk will ask for them.
struct CWalkOrder {
    bool operator()(const std::shared_ptr<CPlannedDirectory>& a, const std::shared_ptr<CPlannedDirectory>& b) const
    {
        return a->order < b->order;
    }
};

class CReadPlan {
public:
    using CPlanned = std::unordered_map<std::string, std::shared_ptr<CPlannedDirectory>>;
    using CUnread = std::set<std::shared_ptr<CPlannedDirectory>, CWalkOrder>;
    // The subdirectories of a batch, as the nodes the plan keeps them in: made, and let go,
    // outside the lock, since an allocation or a free there may wait for another thread's heap
    // while every reader and the walk wait for the lock.
    struct CChild {
        CPlanned::node_type planned;
        CUnread::node_type unread;
    };
    // What the plan let go of under the lock, freed by the caller after it.
    struct CSpent {
        CPlanned::node_type planned;
        CUnread::node_type unread;
        CPathOnDrive dir;
        std::vector<std::uint32_t> order;
    };
    // Made by the thread that read the batch, without the lock: the other threads and the walk
    // wait for that.
    static std::vector<CChild> Children(const CPlannedDirectory& directory, const CListing& batch);

    // The directory the walk begins to enumerate, from the plan where it was read ahead; a
    // drive's root, or another mask, begins a new walk, and what was planned for an earlier
    // one goes.
    std::shared_ptr<CPlannedDirectory> Begin(const CPathOnDrive& dir, UINT attribMask, CSpent& spent);
    // The walk enumerates this one again, back from a subdirectory.
    void Want(const std::shared_ptr<CPlannedDirectory>& pDirectory) { m_wanted = pDirectory; }
    // What to read next, or null: the walk's own directory first, then the plan within its bound.
    std::shared_ptr<CPlannedDirectory> NextWork() const;
    // Whether an idle reading thread should be woken: the walk's own directory waits, or there
    // is room to read ahead again (below half the bound, so that readers stopped by the bound do
    // not wake for every directory the walk takes).
    bool WorthWaking() const;
    // Takes a batch read for a directory: its entries, and its subdirectories into the plan.
    void Merge(const std::shared_ptr<CPlannedDirectory>& pDirectory, CListing& batch,
               std::vector<CChild>& children, CSpent& spent);
    // Whether nothing is planned and the walk enumerates nothing: no descriptor is needed.
    bool Idle() const { return m_planned.empty() && !m_wanted; }
    std::uint64_t Generation() const { return m_nGeneration; }
    UINT Mask() const { return m_nMask; }

private:
    // The directories the walk will ask for, and those of them still to be read, in its order.
    CPlanned m_planned;
    CUnread m_unread;
    std::shared_ptr<CPlannedDirectory> m_wanted; // the enumeration the walk is in
    std::size_t m_nReadAhead = 0;                // entries held by planned directories
    std::uint64_t m_nGeneration = 0;
    UINT m_nMask = _A_SUBDIR;
};
