#include "ZeroedBlock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>

CZeroedBlock::CZeroedBlock(std::size_t nBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    // A heap block, whose pointers the leak checker follows as it does no mapping of its own.
    m_p = std::calloc(1, nBytes);
    if (!m_p)
        throw std::bad_alloc();
    m_nBytes = nBytes;
#else
    void* p = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_p = p;
    m_nBytes = nBytes;
#endif
}

CZeroedBlock::CZeroedBlock(CZeroedBlock&& other) noexcept
    : m_p(std::exchange(other.m_p, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0)),
      m_nTouched(std::exchange(other.m_nTouched, 0))
{
}

CZeroedBlock& CZeroedBlock::operator=(CZeroedBlock&& other) noexcept
{
    if (this != &other) {
        CZeroedBlock old(std::move(*this));
        m_p = std::exchange(other.m_p, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
        m_nTouched = std::exchange(other.m_nTouched, 0);
    }
    return *this;
}

CZeroedBlock::~CZeroedBlock()
{
#if defined(__SANITIZE_ADDRESS__)
    std::free(m_p);
#else
    if (m_p)
        munmap(m_p, m_nBytes);
#endif
}

bool CZeroedBlock::TouchNext()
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
