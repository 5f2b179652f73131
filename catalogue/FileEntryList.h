#pragma once
// The duplicate list: an ordered list of file entries that owns them. A search appends lines in
// the order it finds them; they stay unmerged (CUnmergedLines) until the list is next read, and
// are then merged into name order, in front of the lines of their name already there and the one
// found last first: every operation that gives a position does that first, and so is not const;
// GetNext, GetPrev and GetAt only read on from a position given. Merging a long list can also be
// done in pieces (MergeSome). The list keeps a cursor (an index and its position) that FindIndex
// starts from and that stays right while entries come and go.

#include "CObList.h"
#include "FileEntry.h"
#include "UnmergedLines.h"

#include <absl/container/btree_set.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class CFileEntryList {
public:
    explicit CFileEntryList(int nBlockSize = 10);
    CFileEntryList(const CFileEntryList&) = delete;
    CFileEntryList& operator=(const CFileEntryList&) = delete;
    ~CFileEntryList();

    // Unmerged lines count: the count is the list's length once they are merged.
    int GetCount() const { return m_list.GetCount() + static_cast<int>(m_unmerged.GetCount()); }
    bool IsEmpty() const { return GetCount() == 0; }
    POSITION GetHeadPosition();
    POSITION GetTailPosition();
    CFileEntry* GetNext(POSITION& rPosition) const { return Entry(m_list.GetNext(rPosition)); }
    CFileEntry* GetPrev(POSITION& rPosition) const { return Entry(m_list.GetPrev(rPosition)); }
    CFileEntry* GetAt(POSITION position) const { return Entry(m_list.GetAt(position)); }
    POSITION FindIndex(int nIndex);

    // A new line of a repeated name; the list takes it over. It stays unmerged until the list is
    // next read: of the lines of one name, the one with the larger nFound (found later) goes first.
    // Never runs out of memory for the lines room was made for.
    void Append(std::unique_ptr<CFileEntry> pNew, std::uint32_t nFound);
    // Makes room for nLines more unmerged lines, or throws std::bad_alloc, the list unchanged.
    void MakeRoom(std::size_t nLines) { m_unmerged.MakeRoom(nLines); }
    // Merges up to nLines of the unmerged lines into the list; true when none is left.
    bool MergeSome(std::size_t nLines);

    // Unlinks the entry and hands it back: letting the result go destroys it.
    std::unique_ptr<CFileEntry> RemoveAt(POSITION position);
    // Unlinks and destroys every entry.
    void DeleteAll();

private:
    void MergeAll() { MergeSome(static_cast<std::size_t>(-1)); }
    // Links an unmerged line where it goes; bNameOfPlaced: it has the name of the line placed
    // before it in this merge.
    void Place(CFileEntry* pEntry, bool bNameOfPlaced);
    // The first eight bytes of a name as one number: most comparisons end there.
    static std::uint64_t Prefix(std::string_view name);
    // The index holds the first bytes of each name and where its first entry is: the rest of
    // the name is read from that entry only when the first bytes tie, so a node holds many keys.
    struct CKey {
        std::uint64_t nPrefix;
        std::string_view name; // a probe's, or empty: the name is read at position
        // Changes only to another entry of the same name, which keeps the order.
        mutable POSITION position;
    };
    struct CKeyLess {
        const CObList* pList;
        std::string_view Name(const CKey& k) const
        {
            return k.position ? Entry(pList->GetAt(k.position))->m_strName.View() : k.name;
        }
        bool operator()(const CKey& a, const CKey& b) const
        {
            if (a.nPrefix != b.nPrefix)
                return a.nPrefix < b.nPrefix;
            return Name(a) < Name(b);
        }
    };
    using CIndex = absl::btree_set<CKey, CKeyLess>;
    static CFileEntry* Entry(CObject* p) { return static_cast<CFileEntry*>(p); }
    // The index of the first entry of each name: made when lines are first merged into a
    // list that has lines already (a read during a search), not for the usual one merge at
    // its end, when every line goes to the tail.
    CIndex& Index();

    CObList m_list;
    CUnmergedLines m_unmerged;
    std::optional<CIndex> m_firstOfName;
    // While unmerged lines are being merged: whether they all go to the tail (the list was
    // empty when it began), and the last one placed, after which another of its name goes.
    bool m_bIntoEmpty = false;
    POSITION m_posPlaced = nullptr;
    POSITION m_posCursor = nullptr;
    int m_nCursor = 0;
};
