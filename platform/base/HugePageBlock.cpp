#include "HugePageBlock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>

CHugePageBlock::CHugePageBlock(std::size_t nBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    // A heap block, whose pointers the leak checker follows as it does no mapping of its own.
    m_p = std::calloc(1, nBytes);
    if (!m_p)
        throw std::bad_alloc();
    m_nBytes = nBytes;
#else
    // Huge pages need ranges aligned to their size: map one more and give back what lies
    // outside the aligned range.
    constexpr std::size_t kHugePage = 2 << 20;
    const bool bHuge = nBytes >= kHugePage;
    const std::size_t nRounded = bHuge ? (nBytes + kHugePage - 1) & ~(kHugePage - 1) : nBytes;
    // 3 MiB asked for gives nRounded 4 MiB and nMap 6 MiB. If the mapping starts 1 MiB past a
    // boundary, 1 MiB goes at the front and 1 MiB at the tail.
    const std::size_t nMap = bHuge ? nRounded + kHugePage : nRounded;
    void* p = mmap(nullptr, nMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    auto* pStart = static_cast<char*>(p);
    std::size_t nMapped = nMap;
    if (bHuge) {
        const auto nAddress = reinterpret_cast<std::uintptr_t>(pStart);
        auto* pAligned = reinterpret_cast<char*>((nAddress + kHugePage - 1) & ~(kHugePage - 1));
        if (pAligned > pStart)
            munmap(pStart, static_cast<std::size_t>(pAligned - pStart));
        const std::size_t nTail = static_cast<std::size_t>(pStart + nMap - (pAligned + nRounded));
        if (nTail > 0)
            munmap(pAligned + nRounded, nTail);
        pStart = pAligned;
        nMapped = nRounded;
        // Only advice: if it is refused, the block works in ordinary pages, so the result is not
        // checked.
        madvise(pStart, nRounded, MADV_HUGEPAGE);
    }
    m_p = pStart;
    m_nBytes = nBytes;
    // The length munmap needs, which can exceed the size asked for.
    m_nMapped = nMapped;
#endif
}

CHugePageBlock::CHugePageBlock(CHugePageBlock&& other) noexcept
    : m_p(std::exchange(other.m_p, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0)),
      m_nMapped(std::exchange(other.m_nMapped, 0)), m_nTouched(std::exchange(other.m_nTouched, 0))
{
}

CHugePageBlock& CHugePageBlock::operator=(CHugePageBlock&& other) noexcept
{
    if (this != &other) {
        CHugePageBlock old(std::move(*this));
        m_p = std::exchange(other.m_p, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
        m_nMapped = std::exchange(other.m_nMapped, 0);
        m_nTouched = std::exchange(other.m_nTouched, 0);
    }
    return *this;
}

CHugePageBlock::~CHugePageBlock()
{
#if defined(__SANITIZE_ADDRESS__)
    std::free(m_p);
#else
    if (m_p)
        munmap(m_p, m_nMapped);
#endif
}

bool CHugePageBlock::TouchNext()
{
    constexpr std::size_t kStretch = 2 << 20;
    constexpr std::size_t kSmallPage = 4096;
    const std::size_t nEnd = std::min(m_nBytes, m_nTouched + kStretch);
    auto* p = static_cast<char*>(m_p);
    // A write makes the page resident; a read first would map the zero page, which the write
    // then replaces (a second fault, and a flush of every processor's mapping of it). Adding
    // nothing is a write that keeps the contents.
    for (; m_nTouched < nEnd; m_nTouched += kSmallPage)
        std::atomic_ref<char>(p[m_nTouched]).fetch_add(0, std::memory_order_relaxed);
    m_nTouched = nEnd;
    return m_nTouched >= m_nBytes;
}
