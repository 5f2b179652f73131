#include "NameCatalogue.h"

#include <absl/hash/hash.h>

namespace {

constexpr std::size_t kFirstSlots = 1024;

} // namespace

std::uint64_t CNameCatalogue::Hash(std::string_view name) { return absl::Hash<std::string_view>()(name); }

CNameCatalogue::CSlot& CNameCatalogue::Probe(std::string_view name, std::uint64_t nHash) const
{
    // Linear probing; the slots are never more than 70 % full, so an empty one ends every search.
    const std::size_t nMask = SlotCount() - 1;
    for (std::size_t i = nHash & nMask;; i = (i + 1) & nMask) {
        CSlot& slot = Slots()[i];
        if (!slot.pEntry || (slot.nHash == nHash && slot.pEntry->m_strName.View() == name))
            return slot;
    }
}

CFileEntry* CNameCatalogue::Find(std::string_view name) const
{
    if (m_nCount == 0)
        return nullptr;
    return Probe(name, Hash(name)).pEntry;
}

void CNameCatalogue::Add(std::unique_ptr<CFileEntry> pEntry)
{
    if ((static_cast<std::size_t>(m_nCount) + 1) * 10 > SlotCount() * 7)
        Grow();
    const std::string_view name = pEntry->m_strName.View();
    const std::uint64_t nHash = Hash(name);
    CSlot& slot = Probe(name, nHash);
    slot.nHash = nHash;
    slot.pEntry = pEntry.release();
    ++m_nCount;
}

void CNameCatalogue::Grow()
{
    const std::size_t nSlots = SlotCount() == 0 ? kFirstSlots : SlotCount() * 2;
    CHugePageBlock block(nSlots * sizeof(CSlot)); // zeroed: every slot empty
    auto* pNew = static_cast<CSlot*>(block.Get());
    for (std::size_t i = 0; i < SlotCount(); ++i) {
        const CSlot& slot = Slots()[i];
        if (!slot.pEntry)
            continue;
        std::size_t j = slot.nHash & (nSlots - 1);
        while (pNew[j].pEntry)
            j = (j + 1) & (nSlots - 1);
        pNew[j] = slot;
    }
    m_block = std::move(block);
}

void CNameCatalogue::DeleteAll()
{
    for (std::size_t i = 0; m_nCount > 0 && i < SlotCount(); ++i) {
        CSlot& slot = Slots()[i];
        if (slot.pEntry) {
            delete slot.pEntry;
            slot = CSlot{};
            --m_nCount;
        }
    }
}
