#include "FixedAlloc.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)

void* CFixedAlloc::Alloc() { return ::operator new(m_nAllocSize); }

void CFixedAlloc::Free(void* p) noexcept { ::operator delete(p); }

#else

void* CFixedAlloc::Alloc()
{
    const std::lock_guard lock(m_mutex);
    if (!m_pFree) {
        // A chunk is never given back, so nothing needs to know where it starts: its objects
        // go onto the free list, the first one on top.
        auto* pChunk = static_cast<std::byte*>(::operator new(m_nAllocSize * m_nBlockCount));
        for (std::size_t i = m_nBlockCount; i-- > 0;) {
            auto* pFree = reinterpret_cast<CFree*>(pChunk + i * m_nAllocSize);
            pFree->pNext = m_pFree;
            m_pFree = pFree;
        }
    }
    CFree* p = m_pFree;
    m_pFree = p->pNext;
    return p;
}

void CFixedAlloc::Free(void* p) noexcept
{
    if (!p)
        return;
    const std::lock_guard lock(m_mutex);
    auto* pFree = static_cast<CFree*>(p);
    pFree->pNext = m_pFree;
    m_pFree = pFree;
}

#endif
