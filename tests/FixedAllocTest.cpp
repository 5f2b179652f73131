// Objects from fixed-size chunks: each keeps its own bytes across chunks and reuse, and a
// derived class of another size still gets room of its own.

#include "FixedAlloc.h"
#include "MemoryReserve.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <memory>
#include <vector>

namespace {

class CSmall {
public:
    explicit CSmall(long n) : m_n(n), m_nCheck(~n) {}
    virtual ~CSmall() = default;
    bool Intact(long n) const { return m_n == n && m_nCheck == ~n; }

private:
    long m_n;
    long m_nCheck;
    DECLARE_FIXED_ALLOC(CSmall)
};
IMPLEMENT_FIXED_ALLOC(CSmall, 7)

class CLarger : public CSmall {
public:
    explicit CLarger(long n) : CSmall(n), m_more(n) {}
    long m_more;
};

} // namespace

TEST(FixedAlloc, ObjectsKeepTheirBytesAcrossChunksAndReuse)
{
    std::vector<std::unique_ptr<CSmall>> objects;
    for (long i = 0; i < 50; ++i)
        objects.push_back(std::make_unique<CSmall>(i));
    // Every other one goes; new ones take places among those that stay.
    for (long i = 0; i < 50; i += 2)
        objects[static_cast<std::size_t>(i)] = std::make_unique<CSmall>(1000 + i);
    for (long i = 0; i < 50; ++i)
        EXPECT_TRUE(objects[static_cast<std::size_t>(i)]->Intact(i % 2 ? i : 1000 + i)) << i;
}

TEST(FixedAlloc, ADerivedClassOfAnotherSizeGetsRoomOfItsOwn)
{
    std::vector<std::unique_ptr<CSmall>> objects;
    for (long i = 0; i < 20; ++i) {
        if (i % 3 == 0)
            objects.push_back(std::make_unique<CLarger>(i));
        else
            objects.push_back(std::make_unique<CSmall>(i));
    }
    // A derived object carved from a slot of the base's size would overwrite its neighbour.
    for (long i = 0; i < 20; ++i)
        EXPECT_TRUE(objects[static_cast<std::size_t>(i)]->Intact(i)) << i;
}

// What the reserve gives back stays in the heap as free memory that small allocations can use;
// one large block would go back to the system, and the heap could not grow again by a step.
TEST(MemoryReserve, ReleasedMemoryStaysFreeInTheHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of this kind";
#else
    constexpr std::size_t kBytes = 4 << 20;
    CMemoryReserve reserve(kBytes);
    const std::size_t nFreeBefore = mallinfo2().fordblks;
    reserve.Release();
    EXPECT_GE(mallinfo2().fordblks, nFreeBefore + kBytes);
    reserve.Take();
    EXPECT_LE(mallinfo2().fordblks, nFreeBefore + (64 << 10));
#endif
}
