/*
 * Marks each name by setting two bits chosen from its hash, and takes it for met when both were
 * set already.
 */
#include "NameFilter.h"

#include <atomic>
#include <functional>

CNameFilter::CNameFilter() : m_bits(kBits / 8) {}

bool CNameFilter::TestAndSet(std::string_view name)
{
    const std::uint64_t nHash = std::hash<std::string_view>()(name);
    // A line of 512 bits, and two bits in it: one cache miss a name.
    constexpr std::uint64_t kLines = kBits / 512;
    auto* pWords = static_cast<std::uint64_t*>(m_bits.Get()) + (nHash % kLines) * 8;
    bool bMet = true;
    for (const unsigned nBit : {static_cast<unsigned>(nHash >> 40) & 511u, static_cast<unsigned>(nHash >> 49) & 511u}) {
        const std::uint64_t nMask = std::uint64_t{1} << (nBit & 63);
        std::atomic_ref<std::uint64_t> word(pWords[nBit >> 6]);
        // fetch_or stands left of bMet so that the second bit is set even when the first was new.
        // Its old value decides, as another thread may have set the bit since the load.
        if (!(word.load(std::memory_order_relaxed) & nMask))
            bMet = (word.fetch_or(nMask, std::memory_order_relaxed) & nMask) != 0 && bMet;
    }
    return bMet;
}
