#include "EnteredDirectories.h"

#include <algorithm>

namespace {

constexpr std::size_t kFirstSlots = 4096;
// Old slots moved per entry: the old table (N slots, N/2 used) is empty before the new one
// (2N slots) has taken N/2 more entries and is half full again.
constexpr std::size_t kMovedPerEntry = 8;

std::size_t Hash(std::uint64_t dev, std::uint64_t ino, std::int64_t mtimeNs)
{
    std::uint64_t h = (ino * 0x9E3779B97F4A7C15ull) ^ (dev + static_cast<std::uint64_t>(mtimeNs) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

} // namespace

CEnteredDirectories::CKey& CEnteredDirectories::CTable::Probe(const CKey& key) const
{
    const std::size_t nMask = Count() - 1;
    for (std::size_t i = Hash(key.dev, key.ino, key.mtimeNs) & nMask;; i = (i + 1) & nMask)
        if (Slots()[i].ino == 0 || Slots()[i] == key)
            return Slots()[i];
}

bool CEnteredDirectories::Enter(const CFileIdentity& directory)
{
    if (directory.ino == 0)
        return true;
    const CKey key{directory.dev, directory.ino, directory.mtimeNs, directory.btimeNs};
    if (m_table.Count() > 0 && m_table.Probe(key).ino != 0)
        return false;
    if (m_old.Count() > 0 && m_old.Probe(key).ino != 0)
        return false;
    if ((m_nCount + 1) * 2 > m_table.Count()) {
        if (!m_next.block.Get())
            m_next = CTable{CZeroedBlock(std::max(kFirstSlots, m_table.Count() * 2) * sizeof(CKey))};
        // The next table is made resident a stretch per entry while this one fills past half;
        // never past 60 %.
        if (m_next.block.TouchNext() || (m_nCount + 1) * 10 > m_table.Count() * 6)
            Grow();
    }
    m_table.Probe(key) = key;
    ++m_nCount;
    MoveSome(kMovedPerEntry);
    return true;
}

void CEnteredDirectories::Grow()
{
    MoveSome(m_old.Count()); // what an earlier growth left, at once (nothing, by the rate above)
    m_old = std::move(m_table);
    m_table = std::move(m_next);
    m_next = CTable{};
    m_nMoved = 0;
}

void CEnteredDirectories::MoveSome(std::size_t nSlots)
{
    const std::size_t nEnd = std::min(m_old.Count(), m_nMoved + nSlots);
    for (; m_nMoved < nEnd; ++m_nMoved)
        if (const CKey& key = m_old.Slots()[m_nMoved]; key.ino != 0)
            m_table.Probe(key) = key;
    if (m_old.Count() > 0 && m_nMoved == m_old.Count())
        m_old = CTable{};
}
