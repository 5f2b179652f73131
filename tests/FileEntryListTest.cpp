// The duplicate list against a plain vector: lines appended in any order, put in name order when
// read (all at once or in pieces, more lines arriving between the pieces), positions and the
// FindIndex cursor right through any mix of appends, reads and removals.

#include "FileEntryList.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CFileEntry> Entry(const std::string& name, int tag)
{
    return std::make_unique<CFileEntry>(CString(name), 0, 0, static_cast<std::uint64_t>(tag), CString("c:\\"), 0);
}

int Tag(const CFileEntry* p) { return static_cast<int>(p->m_lSize); }

} // namespace

TEST(FileEntryList, MatchesAModelThroughRandomChanges)
{
    struct Case {
        const char* what;
        int nSteps;
        unsigned nNames;
        int nReadEvery; // about one step in this many reads the list
    };
    // Names that tie on their first eight and first sixteen bytes, and short ones; in the second
    // case tens of thousands of lines stay unmerged between reads, several runs of them.
    const Case cases[] = {{"few names, read often", 4000, 60, 3}, {"many lines between reads", 150000, 20000, 30000}};
    const std::string kPrefixes[] = {"n", "IMG_2023", "IMG_20231224_1530", "IMG_20231224_153012_holiday_"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(7);
        CFileEntryList list;
        // In name order; within a name, the line appended last first: by name and step, the
        // later step first.
        std::map<std::pair<std::string, int>, int> model;
        const auto at = [&](int i) { return std::next(model.begin(), i); };
        for (int step = 0; step < c.nSteps; ++step) {
            const bool bRead = rng() % static_cast<unsigned>(c.nReadEvery) == 0;
            const int op = bRead ? static_cast<int>(rng() % 4) : 4;
            if (op == 4 || model.empty()) {
                const std::string name = kPrefixes[rng() % 4] + std::to_string(rng() % c.nNames);
                model[{name, -step}] = step;
                list.Append(Entry(name, step), static_cast<std::uint32_t>(step));
            } else if (op == 0) {
                const int i = static_cast<int>(rng() % model.size());
                const POSITION pos = list.FindIndex(i);
                ASSERT_NE(pos, nullptr);
                EXPECT_EQ(Tag(list.RemoveAt(pos).get()), at(i)->second);
                model.erase(at(i));
            } else if (op == 1) {
                const int i = static_cast<int>(rng() % (model.size() + 2));
                const POSITION pos = list.FindIndex(i);
                if (i >= static_cast<int>(model.size()))
                    EXPECT_EQ(pos, nullptr);
                else
                    ASSERT_EQ(Tag(list.GetAt(pos)), at(i)->second) << "index " << i;
            } else if (op == 2) {
                list.MergeSome(1 + rng() % 50); // a piece; lines may arrive before the next
            } else {
                auto it = model.begin();
                for (POSITION pos = list.GetHeadPosition(); pos; ++it)
                    ASSERT_EQ(Tag(list.GetNext(pos)), it->second);
            }
            ASSERT_EQ(list.GetCount(), static_cast<int>(model.size()));
        }
        auto it = model.begin();
        for (POSITION pos = list.GetHeadPosition(); pos; ++it)
            ASSERT_EQ(Tag(list.GetNext(pos)), it->second);
        auto back = model.rbegin();
        for (POSITION pos = list.GetTailPosition(); pos; ++back)
            ASSERT_EQ(Tag(list.GetPrev(pos)), back->second);
    }
}
