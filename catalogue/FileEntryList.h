#pragma once
// An ordered list of file entries that owns them. Beside the linked list it keeps an index from
// each name to the first entry of that name, so the place where a walk over the list would stop
// is found by search; and a cursor (an index and its position) that FindIndex starts from and
// that stays right while entries come and go.

#include "Ansi.h"
#include "CObList.h"
#include "FileEntry.h"

#include <cstdint>
#include <string_view>
#include <absl/container/btree_set.h>
#include <memory>

class CFileEntryList {
public:
    explicit CFileEntryList(int nBlockSize = 10);
    CFileEntryList(const CFileEntryList&) = delete;
    CFileEntryList& operator=(const CFileEntryList&) = delete;
    ~CFileEntryList();

    int GetCount() const { return m_list.GetCount(); }
    bool IsEmpty() const { return m_list.IsEmpty(); }
    POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
    POSITION GetTailPosition() const { return m_list.GetTailPosition(); }
    CFileEntry* GetNext(POSITION& rPosition) const { return Entry(m_list.GetNext(rPosition)); }
    CFileEntry* GetPrev(POSITION& rPosition) const { return Entry(m_list.GetPrev(rPosition)); }
    CFileEntry* GetAt(POSITION position) const { return Entry(m_list.GetAt(position)); }

    // The list takes the entry over. The caller keeps the list in name order.
    POSITION AddHead(std::unique_ptr<CFileEntry> pNew);
    POSITION AddTail(std::unique_ptr<CFileEntry> pNew);
    POSITION InsertBefore(POSITION position, std::unique_ptr<CFileEntry> pNew);

    POSITION FindIndex(int nIndex) const;

    // Unlinks the entry and hands it back: letting the result go destroys it.
    std::unique_ptr<CFileEntry> RemoveAt(POSITION position);
    // Unlinks and destroys every entry.
    void DeleteAll();

    // Where a walk forward over names that sort before strName stops: the first entry whose name
    // is equal or greater, or null. *pbEqual tells whether its name is strName.
    POSITION FindFirstNotLess(const CString& strName, bool* pbEqual = nullptr) const;

private:
    // A name with its first eight bytes as one number: most comparisons end there. A search
    // only looks at the bytes of the name it is given.
    struct CProbe {
        explicit CProbe(std::string_view name);
        std::uint64_t nPrefix;
        std::string_view name;
    };
    // The index holds the first bytes of each name and where its first entry is: the rest of
    // the name is read from that entry only when the first bytes tie, so a node holds many keys.
    struct CKey {
        std::uint64_t nPrefix;
        // Changes only to another entry of the same name, which keeps the order.
        mutable POSITION position;
    };
    struct CKeyLess {
        using is_transparent = void;
        const CObList* pList;
        std::string_view Name(const CKey& k) const { return Entry(pList->GetAt(k.position))->m_strName.View(); }
        std::string_view Name(const CProbe& p) const { return p.name; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            if (a.nPrefix != b.nPrefix)
                return a.nPrefix < b.nPrefix;
            return Name(a) < Name(b);
        }
    };
    using CIndex = absl::btree_set<CKey, CKeyLess>;
    static CFileEntry* Entry(CObject* p) { return static_cast<CFileEntry*>(p); }
    bool Matches(CIndex::const_iterator it, const CProbe& probe) const;
    // Links pNew by link(entry) and keeps the index and the cursor right.
    template <class LinkFn>
    POSITION Link(std::unique_ptr<CFileEntry> pNew, LinkFn link);
    // True when the entry at position (the first of its name, or not) stands before the
    // cursor's entry.
    bool BeforeCursor(POSITION position, bool bFirstOfName) const;

    CObList m_list; // before the index, whose order reads it
    // A B-tree: its nodes hold many names' first bytes side by side, so a search touches few
    // cache lines.
    CIndex m_firstOfName;
    // Where the last search of the index stopped, for the insertion that usually follows it,
    // and the buffer of the name searched: null once the index has changed, which leaves the
    // iterator dangling (even an end iterator). Entries of one name share one buffer.
    mutable CIndex::const_iterator m_hint;
    mutable const char* m_pHintName = nullptr;
    mutable POSITION m_posCursor = nullptr;
    mutable int m_nCursor = 0;
};
