// The growing hash table through its growths: the first table (1,024 slots) is taken at the first
// addition, the next ones at the 717th, 1,434th and 2,868th, whose old slots move over during the
// 128, 256 and 512 additions after. Then a user's keys: the directories a search entered.

#include "GrowingHashTable.h"
#include "ChildProcess.h"
#include "EnteredDirectories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

// Keys well spread, in runs of 16 that share a hash (found by their key only), or laid one after
// another (each old slot moved over lands beside the last). Outside the unnamed namespace, so
// that the tests' names give them as hashes::Mixed and so on.
namespace hashes {
inline std::uint64_t Mix(std::uint64_t n) { return (n * 0x9E3779B97F4A7C15ull) ^ (n >> 7); }
struct Mixed {
    static std::uint64_t Of(std::uint64_t key) { return Mix(key); }
};
struct SharedBy16 {
    static std::uint64_t Of(std::uint64_t key) { return Mix(key / 16); }
};
struct Identity {
    static std::uint64_t Of(std::uint64_t key) { return key; }
};
} // namespace hashes

namespace {

struct CEntry {
    std::uint64_t key; // 0: empty
    std::uint64_t value;
};

template <class HashOf>
struct CTraits {
    using Key = std::uint64_t;
    static bool IsEmpty(const CEntry& entry) { return entry.key == 0; }
    static std::uint64_t Hash(std::uint64_t key) { return HashOf::Of(key); }
    static std::uint64_t Hash(const CEntry& entry) { return Hash(entry.key); }
    static bool Matches(const CEntry& entry, std::uint64_t key) { return entry.key == key; }
};

template <class HashOf>
class GrowingHashTable : public testing::Test {
protected:
    using Table = CGrowingHashTable<CEntry, CTraits<HashOf>>;
    Table table;

    // Adds key, new: its slot is the one made.
    void Add(std::uint64_t key)
    {
        const auto [entry, bNew] = table.FindOrAdd(key, [&] { return CEntry{key, key * 3}; });
        ASSERT_TRUE(bNew) << key;
        ASSERT_EQ(entry.key, key);
    }
    // Keys 1 to n, each found with its value, each listed once, nothing else.
    void ExpectHolds(std::uint64_t n)
    {
        ASSERT_EQ(table.GetCount(), n);
        for (std::uint64_t key = 1; key <= n; ++key) {
            const CEntry* pEntry = table.Find(key);
            ASSERT_TRUE(pEntry && pEntry->key == key && pEntry->value == key * 3) << key << " of " << n;
        }
        ASSERT_EQ(table.Find(n + 1), nullptr);
        std::vector<int> listed(n + 1);
        table.ForEach([&](const CEntry& entry) {
            ASSERT_TRUE(entry.key >= 1 && entry.key <= n) << entry.key;
            ++listed[entry.key];
        });
        for (std::uint64_t key = 1; key <= n; ++key)
            ASSERT_EQ(listed[key], 1) << key << " of " << n;
    }
};

using Hashes = testing::Types<hashes::Mixed, hashes::SharedBy16, hashes::Identity>;
TYPED_TEST_SUITE(GrowingHashTable, Hashes);

// Every key once, at every count through three growths and their moves and after many more: a key
// added again is found, its slot unchanged, and not added twice.
TYPED_TEST(GrowingHashTable, EveryKeyOnceThroughTheGrowths)
{
    for (std::uint64_t n = 1; n <= 4000; ++n) {
        ASSERT_NO_FATAL_FAILURE(this->Add(n));
        const std::uint64_t again = n / 2 + 1;
        const auto [entry, bNew] = this->table.FindOrAdd(again, [] { return CEntry{1, 0}; });
        ASSERT_FALSE(bNew) << again << " of " << n;
        ASSERT_EQ(entry.value, again * 3);
        ASSERT_NO_FATAL_FAILURE(this->ExpectHolds(n));
    }
    for (std::uint64_t n = 4001; n <= 300'000; ++n)
        ASSERT_NO_FATAL_FAILURE(this->Add(n));
    this->ExpectHolds(300'000);
}

// Emptied in the middle of a move, every slot is handed over once (the old table's too), and the
// table fills again from nothing.
TYPED_TEST(GrowingHashTable, ClearedWhileGrowingHoldsOnlyWhatComesAfter)
{
    for (std::uint64_t n = 1; n <= 750; ++n)
        ASSERT_NO_FATAL_FAILURE(this->Add(n));
    std::vector<int> cleared(751);
    this->table.Clear([&](CEntry& entry) { ++cleared[entry.key]; });
    EXPECT_EQ(std::count(cleared.begin() + 1, cleared.end(), 1), 750);
    EXPECT_EQ(this->table.GetCount(), 0u);
    EXPECT_EQ(this->table.Find(1), nullptr);
    for (std::uint64_t n = 1; n <= 2000; ++n)
        ASSERT_NO_FATAL_FAILURE(this->Add(n));
    this->ExpectHolds(2000);
}

// An addition that fails holds what the table held, and the next succeeds: the slot's maker
// throwing at the addition that takes the next table, and no memory for the next table (a real
// address-space limit, in a child process).
TYPED_TEST(GrowingHashTable, AFailedAdditionLeavesItAsItWas)
{
    for (std::uint64_t n = 1; n <= 716; ++n)
        ASSERT_NO_FATAL_FAILURE(this->Add(n));
    EXPECT_THROW(this->table.FindOrAdd(717, []() -> CEntry { throw std::runtime_error("no entry"); }),
                 std::runtime_error);
    ASSERT_NO_FATAL_FAILURE(this->ExpectHolds(716));
    ASSERT_NO_FATAL_FAILURE(this->Add(717));
    ASSERT_NO_FATAL_FAILURE(this->ExpectHolds(717));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory fits under no address-space limit";
#else
    for (std::uint64_t n = 718; n <= 1433; ++n)
        ASSERT_NO_FATAL_FAILURE(this->Add(n));
    const int nExit = InChildProcess([&] {
        LimitAddressSpaceToNow();
        try {
            this->table.FindOrAdd(1434, [] { return CEntry{1434, 1434 * 3}; });
            return 2;
        } catch (const std::bad_alloc&) {
        }
        this->ExpectHolds(1433);
        return testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(nExit, 0) << "2: no bad_alloc; 1: the table changed";
#endif
}

// Through several growths of the table: each directory is entered once, by device, inode, last
// write and birth together; an identity not read (inode 0) is always entered.
TEST(EnteredDirectories, EachDirectoryOnceAcrossGrowths)
{
    CEnteredDirectories entered;
    const auto id = [](std::uint64_t n, std::int64_t nTime) {
        return CFileIdentity{n % 3 + 1, n / 3 + 1, nTime, 0, nTime + 1};
    };
    constexpr std::uint64_t kCount = 100'000;
    for (std::uint64_t n = 0; n < kCount; ++n)
        ASSERT_TRUE(entered.Enter(id(n, 7))) << n;
    for (std::uint64_t n = 0; n < kCount; n += 7) {
        EXPECT_FALSE(entered.Enter(id(n, 7))) << n;
        EXPECT_TRUE(entered.Enter(id(n, 8))) << n << ": another last write is another directory";
    }
    EXPECT_TRUE(entered.Enter(CFileIdentity{}));
    EXPECT_TRUE(entered.Enter(CFileIdentity{}));
}

} // namespace
