#include "SharedHeap.h"

#include <malloc.h>

namespace {

// Each growth of the heap at least this much.
constexpr int kGrowth = 64 << 20;

} // namespace

CSharedHeap::CSharedHeap()
{
    mallopt(M_TOP_PAD, kGrowth);
    // Every thread allocates from this one heap: what the reading threads allocate for a search
    // is freed into it and reused by the next search, instead of spreading over heaps of their
    // own that each keep what was freed (twenty searches of a million files grew the resident
    // size 1.28 times from the third on).
    mallopt(M_ARENA_MAX, 1);
}
