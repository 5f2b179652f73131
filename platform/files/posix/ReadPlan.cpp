/*
 * Keeps reading threads ahead of a directory walk. Begin sets the directory being enumerated,
 * NextWork picks one to read, Children prepares a batch's subdirectories without the lock, and
 * Merge then files them and hands the entries over. The path map and the ordered unread set share
 * the same directory objects. Begin and Merge move discarded nodes into CSpent, for the caller to
 * free after unlocking.
 */
#include "ReadPlan.h"

#include <utility>

namespace {

// Entries read ahead of the walk within the directory it enumerates, and across the directories
// it will ask for next.
constexpr std::size_t kAheadInDirectory = 4096;
constexpr std::size_t kAheadInPlan = 1 << 16;

} // namespace

void CPlannedDirectory::EndOutOfMemory()
{
    std::lock_guard lock(handoff);
    bOutOfMemory = true;
    listing.bEnd = true;
    bReady.store(true, std::memory_order_release);
}

std::vector<CReadPlan::CChild> CReadPlan::Children(const CPlannedDirectory& directory, const CListing& batch)
{
    // Local containers serve only to allocate the nodes; extracting them lets Merge link them in
    // under the lock without allocating nodes.
    std::vector<CChild> children;
    CPlanned planned;
    CUnread unread;
    std::uint32_t nChild = directory.nChildren;
    for (const CEntry& e : batch.entries) {
        if (e.attrib & _A_SUBDIR) {
            auto pChild = std::make_shared<CPlannedDirectory>();
            pChild->dir = directory.dir;
            pChild->dir.components.emplace_back(batch.names, e.nName, e.nNameLength);
            pChild->order = directory.order;
            // Numbering continues from earlier batches: with order {0} and nChildren 2, the next
            // two subdirectories get {0,2} and {0,3}. Merge advances nChildren by the same count.
            pChild->order.push_back(nChild++);
            const auto itUnread = unread.insert(pChild).first;
            const auto itPlanned = planned.emplace(pChild->dir.HostPath(), std::move(pChild)).first;
            children.push_back(CChild{planned.extract(itPlanned), unread.extract(itUnread)});
        }
    }
    return children;
}

std::shared_ptr<CPlannedDirectory> CReadPlan::Begin(const CPathOnDrive& dir, UINT attribMask, CSpent& spent)
{
    if (dir.components.empty() || attribMask != m_nMask) {
        ++m_nGeneration;
        m_planned.clear();
        m_unread.clear();
        m_wanted.reset();
        m_nReadAhead = 0;
        m_nMask = attribMask;
    }
    std::shared_ptr<CPlannedDirectory> pDirectory;
    if (const auto found = m_planned.find(dir.HostPath()); found != m_planned.end()) {
        pDirectory = found->second;
        spent.planned = m_planned.extract(found);
        spent.unread = m_unread.extract(pDirectory);
        // Takes back what Merge counted for this directory; once bTaken is set, later batches are
        // not counted.
        m_nReadAhead -= pDirectory->nWaiting.load();
    } else {
        pDirectory = std::make_shared<CPlannedDirectory>();
        pDirectory->dir = dir;
        pDirectory->nGeneration = m_nGeneration;
    }
    pDirectory->bTaken = true;
    m_wanted = pDirectory;
    return pDirectory;
}

std::shared_ptr<CPlannedDirectory> CReadPlan::NextWork() const
{
    if (m_wanted && !m_wanted->bReading && !m_wanted->listing.bEnd &&
        m_wanted->nWaiting.load() < kAheadInDirectory)
        return m_wanted;
    // Checked before a batch is read, so the total may pass the bound by what is then merged.
    if (m_nReadAhead >= kAheadInPlan)
        return nullptr;
    for (const auto& pDirectory : m_unread) // past those the other threads read now
        if (!pDirectory->bReading)
            return pDirectory;
    return nullptr;
}

bool CReadPlan::WorthWaking() const
{
    const bool bWanted = m_wanted && !m_wanted->bReading && !m_wanted->listing.bEnd;
    // With 40000 entries ahead, a running reader still gets work, but an idle one is woken only
    // below 32768.
    return bWanted || (m_nReadAhead < kAheadInPlan / 2 && NextWork());
}

void CReadPlan::Merge(const std::shared_ptr<CPlannedDirectory>& pDirectory, CListing& batch,
                      std::vector<CChild>& children, CSpent& spent)
{
    CPlannedDirectory& directory = *pDirectory;
    CListing& listing = directory.listing;
    listing.offset = batch.offset;
    listing.nRead = batch.nRead;
    listing.held = std::move(batch.held);
    // Counted now, because the swap below can empty the batch.
    const std::size_t nNew = batch.entries.size();
    for (CChild& child : children) {
        // Children runs without the lock, so the generation is stamped here.
        child.unread.value()->nGeneration = m_nGeneration;
        ++directory.nChildren;
        m_unread.insert(std::move(child.unread));
        if (auto placed = m_planned.insert(std::move(child.planned)); !placed.inserted)
            placed.position->second = std::move(placed.node.mapped());
    }
    {
        std::lock_guard lock(directory.handoff);
        if (!listing.bOpened)
            listing.directory = batch.directory;
        listing.bOpened = batch.bOpened;
        if (listing.entries.empty()) {
            listing.entries.swap(batch.entries);
            listing.names.swap(batch.names);
        } else {
            // Names are offsets into one string: after 10 bytes already held, an entry at 3 moves
            // to 13.
            const auto nShift = static_cast<std::uint32_t>(listing.names.size());
            listing.names += batch.names;
            for (CEntry& e : batch.entries)
                e.nName += nShift;
            listing.entries.insert(listing.entries.end(), batch.entries.begin(), batch.entries.end());
        }
        listing.bEnd = batch.bEnd;
        directory.nWaiting.store(listing.entries.size());
        if (!listing.entries.empty() || listing.bEnd)
            directory.bReady.store(true, std::memory_order_release);
    }
    if (!directory.bTaken)
        m_nReadAhead += nNew;
    if (listing.bEnd) {
        // Must come before order is emptied, since the unread set finds its elements by order.
        // Begin has already extracted a taken directory.
        if (!directory.bTaken)
            spent.unread = m_unread.extract(pDirectory);
        // Read whole: where it is is no longer needed. An enumeration that goes on below it (a
        // deep tree) must not hold a path per level.
        spent.dir = std::exchange(directory.dir, CPathOnDrive());
        spent.order = std::exchange(directory.order, std::vector<std::uint32_t>());
    }
}
