/*
 * Tops the reserve up to a fixed number of blocks and, on release, frees them down to one. Take()
 * may follow Release() and adds only the missing blocks.
 */
#include "MemoryReserve.h"

#include <algorithm>
#include <functional>
#include <new>

namespace {

// Below the heap's own mapping threshold (128 KiB).
constexpr std::size_t kBlock = 64 << 10;

} // namespace

void CMemoryReserve::Take()
{
    // One block more than the size needs: 100 KiB rounds up to 2 blocks, so 3 are taken.
    const std::size_t nBlocks = (m_nBytes + kBlock - 1) / kBlock + 1;
    if (m_blocks.capacity() < nBlocks) {
        try {
            // With the room made here, push_back below never has to allocate.
            m_blocks.reserve(nBlocks);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    while (m_blocks.size() < nBlocks) {
        std::unique_ptr<char[]> pBlock(new (std::nothrow) char[kBlock]);
        if (!pBlock)
            return;
        m_blocks.push_back(std::move(pBlock));
    }
}

void CMemoryReserve::Release()
{
    if (m_blocks.empty())
        return;
    auto itHighest = std::max_element(m_blocks.begin(), m_blocks.end(), [](const auto& a, const auto& b) {
        return std::less<const char*>()(a.get(), b.get());
    });
    std::iter_swap(itHighest, m_blocks.begin());
    m_blocks.erase(m_blocks.begin() + 1, m_blocks.end());
}
