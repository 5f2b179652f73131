#include "FileEntryList.h"

#include <cstdlib>

std::uint64_t CFileEntryList::Prefix(std::string_view name)
{
    std::uint64_t nPrefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        nPrefix = (nPrefix << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return nPrefix;
}

CFileEntryList::CFileEntryList(int nBlockSize) : m_list(nBlockSize) {}

CFileEntryList::~CFileEntryList() { DeleteAll(); }

POSITION CFileEntryList::GetHeadPosition()
{
    MergeAll();
    return m_list.GetHeadPosition();
}

POSITION CFileEntryList::GetTailPosition()
{
    MergeAll();
    return m_list.GetTailPosition();
}

void CFileEntryList::Append(std::unique_ptr<CFileEntry> pNew, std::uint32_t nFound) { m_unmerged.Add(pNew, nFound); }

CFileEntryList::CIndex& CFileEntryList::Index()
{
    if (!m_firstOfName) {
        CIndex& index = m_firstOfName.emplace(CKeyLess{&m_list});
        try {
            std::string_view last;
            for (POSITION pos = m_list.GetHeadPosition(); pos;) {
                const POSITION here = pos;
                const std::string_view name = GetNext(pos)->m_strName.View();
                if (here == m_list.GetHeadPosition() || name != last)
                    index.insert(index.end(), CKey{Prefix(name), {}, here});
                last = name;
            }
        } catch (...) {
            m_firstOfName.reset();
            throw;
        }
    }
    return *m_firstOfName;
}

void CFileEntryList::Place(CFileEntry* pEntry, bool bNameOfPlaced)
{
    if (m_bIntoEmpty) {
        // The usual merge, once, into a list that was empty: every line goes to the tail,
        // and nothing of its entry is read.
        m_posPlaced = m_list.AddTail(pEntry);
        return;
    }
    const std::string_view name = pEntry->m_strName.View();
    POSITION position = nullptr;
    if (m_posPlaced && bNameOfPlaced) {
        // After the one of its name placed just before: it was found earlier than that one.
        position = m_list.InsertAfter(m_posPlaced, pEntry);
    } else {
        // In front of every line of its name, or where its name would be.
        CIndex& index = Index();
        const auto it = index.lower_bound(CKey{Prefix(name), name, nullptr});
        if (it != index.end() && GetAt(it->position)->m_strName.View() == name) {
            position = m_list.InsertBefore(it->position, pEntry);
            it->position = position;
        } else {
            position = it == index.end() ? m_list.AddTail(pEntry) : m_list.InsertBefore(it->position, pEntry);
            try {
                index.insert(it, CKey{Prefix(name), {}, position});
            } catch (...) {
                m_list.RemoveAt(position);
                throw;
            }
        }
    }
    // The cursor's entry was merged before this line: a line of its name goes in front.
    if (m_posCursor && name <= GetAt(m_posCursor)->m_strName.View())
        ++m_nCursor;
    m_posPlaced = position;
}

bool CFileEntryList::MergeSome(std::size_t nLines)
{
    for (std::size_t n = 0; n < nLines; ++n) {
        if (!m_unmerged.Merging()) {
            if (m_unmerged.IsEmpty())
                break;
            m_unmerged.BeginMerge();
            m_posPlaced = nullptr;
            m_bIntoEmpty = m_list.IsEmpty() && !m_firstOfName;
        }
        // Linked first, then handed over: running out of memory leaves it unmerged.
        Place(m_unmerged.Front(), m_unmerged.FrontHasLastName());
        m_unmerged.Pop();
    }
    return m_unmerged.IsEmpty();
}

std::unique_ptr<CFileEntry> CFileEntryList::RemoveAt(POSITION position)
{
    MergeAll();
    std::unique_ptr<CFileEntry> pEntry(GetAt(position));
    const std::string_view name = pEntry->m_strName.View();
    POSITION prev = position;
    GetPrev(prev);
    POSITION next = position;
    GetNext(next);
    const bool bFirstOfName = !prev || GetAt(prev)->m_strName.View() != name;
    const bool bNextOfName = next && GetAt(next)->m_strName.View() == name;
    if (m_firstOfName && bFirstOfName) {
        const auto it = m_firstOfName->find(CKey{Prefix(name), name, nullptr});
        if (bNextOfName)
            it->position = next;
        else
            m_firstOfName->erase(it);
    }
    if (m_posCursor == position) {
        m_posCursor = next; // the next entry takes the same index
        if (!m_posCursor)
            m_nCursor = 0;
    } else if (m_posCursor) {
        // Before the cursor: a smaller name, or one of its name met walking back from it.
        const std::string_view cursorName = GetAt(m_posCursor)->m_strName.View();
        bool bBefore = name < cursorName;
        if (name == cursorName) {
            for (POSITION pos = m_posCursor; pos && !bBefore && GetAt(pos)->m_strName.View() == name;) {
                GetPrev(pos);
                bBefore = pos == position;
            }
        }
        if (bBefore)
            --m_nCursor;
    }
    if (m_posPlaced == position)
        m_posPlaced = nullptr;
    m_list.RemoveAt(position);
    return pEntry;
}

void CFileEntryList::DeleteAll()
{
    m_unmerged.DeleteAll();
    for (POSITION pos = m_list.GetHeadPosition(); pos;)
        delete GetNext(pos);
    m_list.RemoveAll();
    m_firstOfName.reset();
    m_posPlaced = nullptr;
    m_posCursor = nullptr;
    m_nCursor = 0;
}

POSITION CFileEntryList::FindIndex(int nIndex)
{
    MergeAll();
    const int nCount = GetCount();
    if (nIndex < 0 || nIndex >= nCount)
        return nullptr;
    // Start from whichever of head, tail and cursor is nearest.
    POSITION pos = m_list.GetHeadPosition();
    int nAt = 0;
    if (nCount - 1 - nIndex < nIndex) {
        pos = m_list.GetTailPosition();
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
