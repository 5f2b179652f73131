#pragma once
// One entry per distinct name found: the search asks it whether a name is new. Its order is
// never shown, so it is a hash of the names (open addressing, a slot being the name's hash and
// its entry, four to a cache line): a lookup reads a slot or two and, where the hash matches,
// the entry and the name's bytes, which lie beside it. Entries and names come from chunks of the
// catalogue's own, one after another; they and the slots stay from one search to the next.
// Growing moves the slots over a little at each addition, so that no single addition holds
// the search (moving half a million slots at once took 60 ms), into a table made resident a
// stretch at a time beforehand (the kernel zeroing its pages as the moves first wrote them took
// 20 to 100 ms with huge pages).

#include "BlockArena.h"
#include "FileEntry.h"
#include "FileSystem.h"
#include "ZeroedBlock.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

class CNameCatalogue {
public:
    CNameCatalogue() = default;
    CNameCatalogue(const CNameCatalogue&) = delete;
    CNameCatalogue& operator=(const CNameCatalogue&) = delete;
    ~CNameCatalogue() { DeleteAll(); }

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // The entry of the name (its bytes exactly: names that differ in case are two), or null.
    CFileEntry* Find(std::string_view name) const { return m_nCount == 0 ? nullptr : Find(name, NameHash(name)); }
    // Starts fetching from memory the slot a name of this NameHash is looked up in first: a lookup
    // of a name that far ahead then finds it in the cache.
    void Prefetch(std::uint64_t nHash) const
    {
        if (m_table.Count() > 0)
            __builtin_prefetch(&m_table.Slots()[nHash & (m_table.Count() - 1)]);
    }
    // The entry of the name, and false; or, where there is none, a new entry and true: the one
    // make(strName) gives, strName being the name in a buffer beside the entry. The name is hashed
    // once. Throws std::bad_alloc, leaving the catalogue as it was, when the slots cannot grow or
    // no room can be had.
    template <class MakeFn>
    std::pair<CFileEntry*, bool> FindOrAdd(std::string_view name, MakeFn make)
    {
        return FindOrAdd(name, NameHash(name), make);
    }
    // The same with the name's NameHash made beforehand.
    template <class MakeFn>
    std::pair<CFileEntry*, bool> FindOrAdd(std::string_view name, std::uint64_t nHash, MakeFn make)
    {
        if (CFileEntry* pEntry = m_nCount == 0 ? nullptr : Find(name, nHash))
            return {pEntry, false};
        MakeRoom();
        auto* pStorage = static_cast<std::byte*>(m_arena.Allocate(sizeof(CFileEntry) + CString::StorageFor(name)));
        CFileEntry* pNew = ::new (pStorage) CFileEntry(make(CString::InStorage(pStorage + sizeof(CFileEntry), name)));
        CSlot& slot = m_table.Probe(name, nHash);
        slot = CSlot{nHash, pNew};
        ++m_nCount;
        return {slot.pEntry, true};
    }
    // Destroys every entry; the slots and the chunks stay for the next search. Other strings
    // that share a name's buffer must be gone before.
    void DeleteAll();

    template <class Fn>
    void ForEach(Fn fn) const
    {
        for (const CTable* pTable : {&m_table, &m_old})
            for (std::size_t i = pTable == &m_old ? m_nMoved : 0; i < pTable->Count(); ++i)
                if (const CFileEntry* pEntry = pTable->Slots()[i].pEntry)
                    fn(*pEntry);
    }

private:
    // An empty slot has no entry. The catalogue owns the entries, which lie in its arena.
    struct CSlot {
        std::uint64_t nHash;
        CFileEntry* pEntry;
    };
    struct CTable {
        CZeroedBlock block; // a power of two of slots
        CSlot* Slots() const { return static_cast<CSlot*>(block.Get()); }
        std::size_t Count() const { return block.Size() / sizeof(CSlot); }
        // The slot of the name, or the empty one where it would go.
        CSlot& Probe(std::string_view name, std::uint64_t nHash) const;
    };
    CFileEntry* Find(std::string_view name, std::uint64_t nHash) const;
    // Room for one more name: the next table prepared and then taken when the slots are full,
    // and a few more old slots moved over.
    void MakeRoom();
    void Grow();
    // Moves the next slots of the old table over; when all are, the old table goes.
    void MoveSome(std::size_t nSlots);

    CTable m_table;
    // While the slots grow: the table before, whose slots from m_nMoved on are not in m_table
    // yet. Its own slots stay as they were, so that its searches still end where they should.
    CTable m_old;
    std::size_t m_nMoved = 0;
    // The table the slots grow into next, while it is made resident.
    CTable m_next;
    int m_nCount = 0;
    CBlockArena m_arena; // each entry, and its name's buffer behind it
};
