#include "FileEntryList.h"

#include <cstdlib>

CFileEntryList::CProbe::CProbe(std::string_view s) : nPrefix(0), name(s)
{
    for (std::size_t i = 0; i < 8; ++i)
        nPrefix = (nPrefix << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
}

CFileEntryList::CFileEntryList(int nBlockSize)
    : m_list(nBlockSize), m_firstOfName(CKeyLess{&m_list})
{
}

CFileEntryList::~CFileEntryList() { DeleteAll(); }

bool CFileEntryList::BeforeCursor(POSITION position, bool bFirstOfName) const
{
    const CString& name = GetAt(position)->m_strName;
    const int n = lstrcmp(name, GetAt(m_posCursor)->m_strName);
    if (n != 0)
        return n < 0;
    // Same name: the name's first entry stands before every other one (where new entries of a
    // name go, so adding stays quick wherever the cursor is); another stands before the cursor
    // when it is met walking back through the name's entries.
    if (bFirstOfName)
        return true;
    POSITION pos = m_posCursor;
    GetPrev(pos);
    while (pos && lstrcmp(GetAt(pos)->m_strName, name) == 0) {
        if (pos == position)
            return true;
        GetPrev(pos);
    }
    return false;
}

template <class LinkFn>
POSITION CFileEntryList::Link(std::unique_ptr<CFileEntry> pNew, LinkFn link)
{
    // What runs out of memory after the entry is linked is undone. The hint is only a hint: a
    // wrong one costs time, never correctness.
    const bool bHinted = m_pHintName == pNew->m_strName.GetString();
    const CIndex::const_iterator hint = m_hint;
    m_pHintName = nullptr;
    const POSITION position = link(pNew.get());
    const CProbe probe(pNew->m_strName.View());
    CIndex::const_iterator it;
    bool bNewName = false;
    if (bHinted && hint != m_firstOfName.cend() && Matches(hint, probe)) {
        it = hint; // the search just made found the name: nothing to insert, no second search
    } else {
        try {
            const std::size_t nBefore = m_firstOfName.size();
            const CKey key{probe.nPrefix, position};
            it = bHinted ? m_firstOfName.insert(hint, key) : m_firstOfName.insert(key).first;
            bNewName = m_firstOfName.size() != nBefore;
        } catch (...) {
            m_list.RemoveAt(position);
            throw;
        }
    }
    pNew.release();
    // In a list in name order, an entry linked right before the first of its name is the new first.
    POSITION next = position;
    GetNext(next);
    const bool bFirstOfName = bNewName || next == it->position;
    if (bFirstOfName)
        it->position = position;
    if (m_posCursor && BeforeCursor(position, bFirstOfName))
        ++m_nCursor;
    return position;
}

POSITION CFileEntryList::AddHead(std::unique_ptr<CFileEntry> pNew)
{
    return Link(std::move(pNew), [&](CFileEntry* p) { return m_list.AddHead(p); });
}

POSITION CFileEntryList::AddTail(std::unique_ptr<CFileEntry> pNew)
{
    return Link(std::move(pNew), [&](CFileEntry* p) { return m_list.AddTail(p); });
}

POSITION CFileEntryList::InsertBefore(POSITION position, std::unique_ptr<CFileEntry> pNew)
{
    return Link(std::move(pNew), [&](CFileEntry* p) { return m_list.InsertBefore(position, p); });
}

std::unique_ptr<CFileEntry> CFileEntryList::RemoveAt(POSITION position)
{
    std::unique_ptr<CFileEntry> pEntry(GetAt(position));
    m_pHintName = nullptr;
    const auto it = m_firstOfName.find(CProbe(pEntry->m_strName.View()));
    const bool bFirstOfName = it != m_firstOfName.end() && it->position == position;
    if (bFirstOfName) {
        POSITION next = position;
        GetNext(next);
        if (next && lstrcmp(GetAt(next)->m_strName, pEntry->m_strName) == 0)
            it->position = next;
        else
            m_firstOfName.erase(it);
    }
    if (m_posCursor == position) {
        GetNext(m_posCursor); // the next entry takes the same index
        if (!m_posCursor)
            m_nCursor = 0;
    } else if (m_posCursor && BeforeCursor(position, bFirstOfName)) {
        --m_nCursor;
    }
    m_list.RemoveAt(position);
    return pEntry;
}

void CFileEntryList::DeleteAll()
{
    for (POSITION pos = GetHeadPosition(); pos;)
        delete GetNext(pos);
    m_list.RemoveAll();
    m_firstOfName.clear();
    m_pHintName = nullptr;
    m_posCursor = nullptr;
    m_nCursor = 0;
}

POSITION CFileEntryList::FindIndex(int nIndex) const
{
    const int nCount = GetCount();
    if (nIndex < 0 || nIndex >= nCount)
        return nullptr;
    // Start from whichever of head, tail and cursor is nearest.
    POSITION pos = GetHeadPosition();
    int nAt = 0;
    if (nCount - 1 - nIndex < nIndex) {
        pos = GetTailPosition();
        nAt = nCount - 1;
    }
    if (m_posCursor && std::abs(m_nCursor - nIndex) < std::abs(nAt - nIndex)) {
        pos = m_posCursor;
        nAt = m_nCursor;
    }
    for (; nAt < nIndex; ++nAt)
        GetNext(pos);
    for (; nAt > nIndex; --nAt)
        GetPrev(pos);
    m_posCursor = pos;
    m_nCursor = nIndex;
    return pos;
}

bool CFileEntryList::Matches(CIndex::const_iterator it, const CProbe& probe) const
{
    return it->nPrefix == probe.nPrefix && GetAt(it->position)->m_strName.View() == probe.name;
}

POSITION CFileEntryList::FindFirstNotLess(const CString& strName, bool* pbEqual) const
{
    const CProbe probe(strName.View());
    const auto it = m_firstOfName.lower_bound(probe);
    m_hint = it;
    m_pHintName = strName.GetString();
    const bool bFound = it != m_firstOfName.end();
    if (pbEqual)
        *pbEqual = bFound && Matches(it, probe);
    return bFound ? it->position : nullptr;
}

