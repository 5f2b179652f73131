#pragma once
// A set that only grows (but for emptying), looked up before each addition: open addressing
// with linear probing in one zeroed block of a power of two of slots, grown by incremental
// resizing ("incremental rehash"). Growing takes a table twice the size and moves the old one's
// slots over a few at each addition, so that no single addition holds the search: moving half a
// million slots at once took 60 ms, and a node-based set took 22 to 27 ms for the one insertion
// that rehashed its 173,000 directories. Until all have moved a lookup searches the new table and
// then the old one, whose slots stay where they were, so that its searches still end where they
// should. The next table is made resident a stretch at a time before it is taken: the kernel
// zeroing its pages as the moves first wrote them took 20 to 100 ms with huge pages; a stretch
// every 64 additions, since memory the system had not used before took up to 5 ms a stretch, and
// a stretch per addition held one directory's pump for 50 ms.
// The load limit is 70 %: past it the next table is prepared, and taken once resident, which 64
// additions a stretch make it long before 80 %, where it is taken regardless. A search that finds
// nothing reads about 6 slots at 70 % (13 at 80 %): a cache line or two of the names' 16-byte
// slots, two or three of the directories' 32-byte ones. A lower limit only costs memory, up to
// twice the slots: the search over a million files (486,545 names, 52,051 directories) took the
// same time with both tables at 50 % as at 70 % (2 cores).
//
// Traits, whose functions are static:
//   Key                       what is looked up (the slot itself, or the slot's key and hash)
//   IsEmpty(const Slot&)      a zeroed slot (Slot{}) is empty, and only an empty slot is
//   Hash(const Slot&)         a slot's hash, and Hash(const Key&) the same for its key
//   Matches(const Slot&, const Key&)   whether a full slot is the key's
//   (Hash and Matches are only asked about full slots.)

#include "ZeroedBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

template <class Slot, class Traits>
class CGrowingHashTable {
public:
    using Key = typename Traits::Key;

    std::size_t GetCount() const { return m_nCount; }

    // The key's slot, or null.
    const Slot* Find(const Key& key) const
    {
        if (m_nCount == 0)
            return nullptr;
        if (const Slot& slot = m_table.Probe(key); !Traits::IsEmpty(slot))
            return &slot;
        // A slot of the old table is in the new one too once it has been moved.
        if (m_old.Count() == 0)
            return nullptr;
        const Slot& slot = m_old.Probe(key);
        return Traits::IsEmpty(slot) ? nullptr : &slot;
    }
    // Starts fetching from memory the slot a key of this hash is looked up in first: a lookup
    // that far ahead then finds it in the cache.
    void Prefetch(std::uint64_t nHash) const
    {
        if (m_table.Count() > 0)
            __builtin_prefetch(&m_table.Slots()[nHash & (m_table.Count() - 1)]);
    }
    // The key's slot, and false; or, where there is none, the slot make() gives (the key's),
    // added, and true. Throws std::bad_alloc when the table cannot grow, and passes on what
    // make() throws, the table holding what it held.
    template <class MakeFn>
    std::pair<const Slot&, bool> FindOrAdd(const Key& key, MakeFn make)
    {
        if (const Slot* pSlot = Find(key))
            return {*pSlot, false};
        MakeRoom();
        const Slot made = make();
        Slot& slot = m_table.FreeSlot(Traits::Hash(key));
        slot = made;
        ++m_nCount;
        return {slot, true};
    }
    // Every slot once, while the table grows too.
    template <class Fn>
    void ForEach(Fn fn) const
    {
        for (const CTable* pTable : {&m_table, &m_old})
            for (std::size_t i = pTable == &m_old ? m_nMoved : 0; i < pTable->Count(); ++i)
                if (const Slot& slot = pTable->Slots()[i]; !Traits::IsEmpty(slot))
                    fn(slot);
    }
    // Empties the table, fn(slot) on each slot first; its memory stays for what comes next.
    template <class Fn>
    void Clear(Fn fn)
    {
        MoveSome(m_old.Count());
        for (std::size_t i = 0; m_nCount > 0 && i < m_table.Count(); ++i) {
            Slot& slot = m_table.Slots()[i];
            if (!Traits::IsEmpty(slot)) {
                fn(slot);
                slot = Slot{};
                --m_nCount;
            }
        }
    }

private:
    static constexpr std::size_t kFirstSlots = 1024;
    // Old slots moved over at each addition: all have moved before the new table, twice the
    // size, fills from 35 to 70 %.
    static constexpr std::size_t kMovedPerAddition = 8;
    static constexpr std::size_t kAdditionsPerStretch = 64;

    struct CTable {
        CZeroedBlock block; // a power of two of slots
        Slot* Slots() const { return static_cast<Slot*>(block.Get()); }
        std::size_t Count() const { return block.Size() / sizeof(Slot); }
        // The key's slot, or the empty one where it would go.
        Slot& Probe(const Key& key) const
        {
            const std::size_t nMask = Count() - 1;
            for (std::size_t i = Traits::Hash(key) & nMask;; i = (i + 1) & nMask) {
                Slot& slot = Slots()[i];
                if (Traits::IsEmpty(slot) || Traits::Matches(slot, key))
                    return slot;
            }
        }
        // Where a slot of this hash that the table does not hold goes.
        Slot& FreeSlot(std::uint64_t nHash) const
        {
            const std::size_t nMask = Count() - 1;
            std::size_t i = nHash & nMask;
            while (!Traits::IsEmpty(Slots()[i]))
                i = (i + 1) & nMask;
            return Slots()[i];
        }
    };

    // Room for one more slot: the next table prepared and then taken past the load limit, and a
    // few more old slots moved over.
    void MakeRoom()
    {
        if ((m_nCount + 1) * 10 > m_table.Count() * 7)
            PrepareNext();
        MoveSome(kMovedPerAddition);
    }
    // Out of the lookups' way: it runs for a few additions of each growth only.
    [[gnu::noinline]] void PrepareNext()
    {
        const std::size_t nAfter = m_nCount + 1;
        const bool bJustMade = !m_next.block.Get();
        if (bJustMade) {
            const std::size_t nSlots = m_table.Count() == 0 ? kFirstSlots : m_table.Count() * 2;
            m_next = CTable{CZeroedBlock(nSlots * sizeof(Slot))}; // zeroed: every slot empty
        }
        if (((bJustMade || nAfter % kAdditionsPerStretch == 0) && m_next.block.TouchNext()) ||
            nAfter * 10 > m_table.Count() * 8)
            Grow();
    }
    void Grow()
    {
        MoveSome(m_old.Count()); // what an earlier growth left, at once (the rate above leaves nothing)
        m_old = std::move(m_table);
        m_table = std::move(m_next);
        m_next = CTable{};
        m_nMoved = 0;
    }
    // Moves the next slots of the old table over; when all are, the old table goes.
    void MoveSome(std::size_t nSlots)
    {
        const std::size_t nEnd = std::min(m_old.Count(), m_nMoved + nSlots);
        for (; m_nMoved < nEnd; ++m_nMoved)
            if (const Slot& slot = m_old.Slots()[m_nMoved]; !Traits::IsEmpty(slot))
                m_table.FreeSlot(Traits::Hash(slot)) = slot;
        if (m_old.Count() > 0 && m_nMoved == m_old.Count()) {
            m_old = CTable{};
            m_nMoved = 0;
        }
    }

    CTable m_table;
    // While the table grows: the one before, whose slots from m_nMoved on are not in m_table yet.
    CTable m_old;
    std::size_t m_nMoved = 0;
    // The table grown into next, while it is made resident.
    CTable m_next;
    std::size_t m_nCount = 0;
};
