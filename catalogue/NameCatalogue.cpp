#include "NameCatalogue.h"

namespace {

constexpr std::size_t kFirstSlots = 1024;
// Old slots moved over at each addition: all are moved before the new table, twice the size,
// fills from 35 to 70 %.
constexpr std::size_t kMovedPerAddition = 8;
constexpr std::size_t kAdditionsPerStretch = 64;

} // namespace

CNameCatalogue::CSlot& CNameCatalogue::CTable::Probe(std::string_view name, std::uint64_t nHash) const
{
    // Linear probing; the slots are never more than 80 % full, so an empty one ends every search.
    const std::size_t nMask = Count() - 1;
    for (std::size_t i = nHash & nMask;; i = (i + 1) & nMask) {
        CSlot& slot = Slots()[i];
        if (!slot.pEntry || (slot.nHash == nHash && slot.pEntry->m_strName.View() == name))
            return slot;
    }
}

CFileEntry* CNameCatalogue::Find(std::string_view name, std::uint64_t nHash) const
{
    if (m_table.Count() == 0)
        return nullptr;
    if (CFileEntry* pEntry = m_table.Probe(name, nHash).pEntry)
        return pEntry;
    // A name in the old table is in the new one too once its slot has been moved.
    return m_old.Count() > 0 ? m_old.Probe(name, nHash).pEntry : nullptr;
}

void CNameCatalogue::MakeRoom()
{
    const std::size_t nAfter = static_cast<std::size_t>(m_nCount) + 1;
    if (nAfter * 10 > m_table.Count() * 7) {
        // The next table is made resident a stretch every 64 additions while this one takes the
        // names past 70 % (never past 80 %): memory the system has not used before took up to
        // 5 ms a stretch here, so a stretch per addition held one directory's pump for 50 ms.
        const bool bJustMade = !m_next.block.Get();
        if (bJustMade) {
            const std::size_t nSlots = m_table.Count() == 0 ? kFirstSlots : m_table.Count() * 2;
            m_next = CTable{CZeroedBlock(nSlots * sizeof(CSlot))}; // zeroed: every slot empty
        }
        if (((bJustMade || nAfter % kAdditionsPerStretch == 0) && m_next.block.TouchNext()) ||
            nAfter * 10 > m_table.Count() * 8)
            Grow();
    }
    MoveSome(kMovedPerAddition);
}

void CNameCatalogue::Grow()
{
    MoveSome(m_old.Count()); // what an earlier growth left, at once (it leaves nothing in practice)
    m_old = std::move(m_table);
    m_table = std::move(m_next);
    m_next = CTable{};
    m_nMoved = 0;
}

void CNameCatalogue::MoveSome(std::size_t nSlots)
{
    const std::size_t nEnd = std::min(m_old.Count(), m_nMoved + nSlots);
    const std::size_t nMask = m_table.Count() - 1;
    for (; m_nMoved < nEnd; ++m_nMoved) {
        const CSlot& slot = m_old.Slots()[m_nMoved];
        if (!slot.pEntry)
            continue;
        std::size_t j = slot.nHash & nMask;
        while (m_table.Slots()[j].pEntry)
            j = (j + 1) & nMask;
        m_table.Slots()[j] = slot;
    }
    if (m_old.Count() > 0 && m_nMoved == m_old.Count()) {
        m_old = CTable{};
        m_nMoved = 0;
    }
}

void CNameCatalogue::DeleteAll()
{
    MoveSome(m_old.Count());
    for (std::size_t i = 0; m_nCount > 0 && i < m_table.Count(); ++i) {
        CSlot& slot = m_table.Slots()[i];
        if (slot.pEntry) {
            slot.pEntry->~CFileEntry();
            slot = CSlot{};
            --m_nCount;
        }
    }
    m_arena.Reset();
}
