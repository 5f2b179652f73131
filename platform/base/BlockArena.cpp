/*
 * Hands out memory aligned to std::max_align_t by moving an offset through chunks; requests above
 * kChunk, and every request under the address sanitizer, get a block of their own, which Reset
 * frees.
 */
#include "BlockArena.h"

void* CBlockArena::Allocate(std::size_t nBytes)
{
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    nBytes = (nBytes + kAlign - 1) & ~(kAlign - 1);
#if !defined(__SANITIZE_ADDRESS__)
    if (nBytes <= kChunk) {
        if (m_chunks.empty() || m_nUsed + nBytes > kChunk) {
            // Reset keeps the chunks, so one made earlier is used again before another is added.
            const std::size_t nNext = m_chunks.empty() ? 0 : m_nChunk + 1;
            if (nNext == m_chunks.size())
                m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunk));
            m_nChunk = nNext;
            m_nUsed = 0;
        }
        void* p = m_chunks[m_nChunk].get() + m_nUsed;
        m_nUsed += nBytes;
        return p;
    }
#endif
    m_own.reserve(m_own.size() + 1); // before the block: running out of memory leaks nothing
    m_own.push_back(std::make_unique_for_overwrite<std::byte[]>(nBytes));
    return m_own.back().get();
}

void CBlockArena::Reset()
{
    m_own.clear();
    m_nChunk = 0;
    m_nUsed = 0;
}
