#pragma once
// One entry per distinct name found: the search asks it whether a name is new. Its order is
// never shown, so it is a hash of the names, a slot being the name's hash and its entry (four to
// a cache line): a lookup reads a slot or two and, only where the hash matches, the entry and the
// name's bytes, which lie beside it. Entries and names come from chunks of the catalogue's own,
// one after another; they and the slots stay from one search to the next.

#include "BlockArena.h"
#include "FileEntry.h"
#include "FileSystem.h"
#include "GrowingHashTable.h"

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

    int GetCount() const { return static_cast<int>(m_slots.GetCount()); }
    bool IsEmpty() const { return m_slots.GetCount() == 0; }

    // The entry of the name (its bytes exactly: names that differ in case are two), or null.
    CFileEntry* Find(std::string_view name) const
    {
        const CSlot* pSlot = IsEmpty() ? nullptr : m_slots.Find(CName{name, NameHash(name)});
        return pSlot ? pSlot->pEntry : nullptr;
    }
    // Starts fetching from memory the slot a name of this NameHash is looked up in first: a lookup
    // of a name that far ahead then finds it in the cache.
    void Prefetch(std::uint64_t nHash) const { m_slots.Prefetch(nHash); }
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
        const auto [slot, bNew] = m_slots.FindOrAdd(CName{name, nHash}, [&] {
            auto* pStorage = static_cast<std::byte*>(m_arena.Allocate(sizeof(CFileEntry) + CString::StorageFor(name)));
            const CString strName = CString::InStorage(pStorage + sizeof(CFileEntry), name);
            return CSlot{nHash, ::new (pStorage) CFileEntry(make(strName))};
        });
        return {slot.pEntry, bNew};
    }
    // Destroys every entry; the slots and the chunks stay for the next search. Other strings
    // that share a name's buffer must be gone before.
    void DeleteAll();

    template <class Fn>
    void ForEach(Fn fn) const
    {
        m_slots.ForEach([&](const CSlot& slot) { fn(*slot.pEntry); });
    }

private:
    // An empty slot has no entry. The catalogue owns the entries, which lie in its arena.
    struct CSlot {
        std::uint64_t nHash;
        CFileEntry* pEntry;
    };
    struct CName {
        std::string_view name;
        std::uint64_t nHash;
    };
    struct CSlotTraits {
        using Key = CName;
        static bool IsEmpty(const CSlot& slot) { return !slot.pEntry; }
        static std::uint64_t Hash(const CSlot& slot) { return slot.nHash; }
        static std::uint64_t Hash(const CName& name) { return name.nHash; }
        // The name's bytes only where the hash matches.
        static bool Matches(const CSlot& slot, const CName& name)
        {
            return slot.nHash == name.nHash && slot.pEntry->m_strName.View() == name.name;
        }
    };

    CGrowingHashTable<CSlot, CSlotTraits> m_slots;
    CBlockArena m_arena; // each entry, and its name's buffer behind it
};
