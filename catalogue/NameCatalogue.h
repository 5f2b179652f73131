#pragma once
// One entry per distinct name found: the search asks it whether a name is new. Its order is
// never shown, so it is a hash of the names: a lookup touches a slot group and, when the name is
// there, its entry, where an ordered index searched a tree of half a million names.

#include "FileEntry.h"

#include <absl/container/flat_hash_set.h>
#include <cstddef>
#include <memory>
#include <string_view>

class CNameCatalogue {
public:
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }

    // The entry of the name, or null.
    CFileEntry* Find(std::string_view name) const;
    // Takes the entry over; its name must not be there yet.
    void Add(std::unique_ptr<CFileEntry> pEntry);
    // Destroys every entry.
    void DeleteAll() { m_entries.clear(); }

    template <class Fn>
    void ForEach(Fn fn) const
    {
        for (const auto& pEntry : m_entries)
            fn(static_cast<const CFileEntry&>(*pEntry));
    }

private:
    static std::string_view Name(std::string_view name) { return name; }
    static std::string_view Name(const std::unique_ptr<CFileEntry>& pEntry) { return pEntry->m_strName.View(); }
    // Entries are found by the name's bytes, exactly: names that differ only in case are two.
    struct CHash {
        using is_transparent = void;
        template <class K>
        std::size_t operator()(const K& key) const
        {
            return absl::Hash<std::string_view>()(Name(key));
        }
    };
    struct CEqual {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return Name(a) == Name(b);
        }
    };
    absl::flat_hash_set<std::unique_ptr<CFileEntry>, CHash, CEqual> m_entries;
};
