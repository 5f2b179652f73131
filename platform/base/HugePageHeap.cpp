#include "HugePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t kHugePage = 2 << 20;
// Each growth of the heap at least this much, so that most of a stretch is marked before use.
constexpr int kGrowth = 64 << 20;

} // namespace

CHugePageHeap::CHugePageHeap() : m_nMarkedTo(Top())
{
    mallopt(M_TOP_PAD, kGrowth);
    // Every thread allocates from this one heap: what the reading threads allocate for a search
    // (the names the catalogue keeps) is freed into it and reused by the next search, instead of
    // spreading over heaps of their own that each keep what was freed (twenty searches of a
    // million files grew the resident size 1.28 times from the third on).
    mallopt(M_ARENA_MAX, 1);
}

std::uintptr_t CHugePageHeap::Top() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

void CHugePageHeap::MarkNewStretch()
{
    const std::uintptr_t nTop = Top();
    if (nTop > m_nMarkedTo) {
        // Whole huge pages only: the stretch's first partial one is already in use.
        const std::uintptr_t nFrom = (m_nMarkedTo + kHugePage - 1) & ~(kHugePage - 1);
        if (nTop > nFrom)
            madvise(reinterpret_cast<void*>(nFrom), nTop - nFrom, MADV_HUGEPAGE);
    }
    m_nMarkedTo = nTop;
}
