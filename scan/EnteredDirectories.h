#pragma once
// The directories one search has entered, by identity (device and inode), across all its
// drives: a directory met a second time, by a bind mount or because it moved during the walk,
// is not walked again, so no file is listed as its own duplicate.
// An open-addressing table that grows by moving a few slots over at each entry, so that no
// single entry holds the search (a node-based set took 22 to 27 ms for the one insertion that
// rehashed its 173,000 directories), into a table made resident a stretch at a time first.

#include "FileSystem.h"
#include "ZeroedBlock.h"

#include <cstddef>
#include <cstdint>

class CEnteredDirectories {
public:
    // TRUE the first time a directory is entered, FALSE when it was entered before. A directory
    // whose identity could not be read is always entered. Throws std::bad_alloc when the table
    // cannot grow.
    bool Enter(const CFileIdentity& directory);

private:
    // Device and inode; where inode numbers may repeat (FUSE), the listing adds the directory's
    // last write and birth, which a second road to it or a move does not change. A slot with
    // inode 0 is empty.
    struct CKey {
        std::uint64_t dev;
        std::uint64_t ino;
        std::int64_t mtimeNs;
        std::int64_t btimeNs;
        bool operator==(const CKey&) const = default;
    };
    struct CTable {
        CZeroedBlock block; // a power of two of slots, zeroed
        CKey* Slots() const { return static_cast<CKey*>(block.Get()); }
        std::size_t Count() const { return block.Size() / sizeof(CKey); }
        // The slot of the key, or the empty one where it would go.
        CKey& Probe(const CKey& key) const;
    };
    void Grow();
    // Moves the next slots of the old table over; once all are, the old table goes.
    void MoveSome(std::size_t nSlots);

    CTable m_table;
    // While the table grows: the one before, whose slots from m_nMoved on are not in m_table yet.
    CTable m_old;
    std::size_t m_nMoved = 0;
    // The table grown into next, while it is made resident.
    CTable m_next;
    std::size_t m_nCount = 0;
};
