// The entry list against a plain vector: positions, the name index and the FindIndex cursor
// must stay right through any mix of insertions and removals.

#include "FileEntryList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CFileEntry> Entry(const std::string& name, int tag)
{
    return std::make_unique<CFileEntry>(CString(name), static_cast<WORD>(tag), 0, 0, CString("c:\\"), 0);
}

} // namespace

TEST(FileEntryList, MatchesAModelThroughRandomChanges)
{
    std::mt19937 rng(7);
    CFileEntryList list;
    std::vector<std::pair<std::string, int>> model; // sorted by name; a new entry goes first of its name
    for (int step = 0; step < 4000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        if (op < 6 || model.empty()) {
            const std::string name = "n" + std::to_string(rng() % 60);
            const auto where = std::lower_bound(model.begin(), model.end(), name,
                                                [](const auto& e, const std::string& n) { return e.first < n; });
            const POSITION pos = list.FindFirstNotLess(CString(name));
            if (pos)
                list.InsertBefore(pos, Entry(name, step));
            else
                list.AddTail(Entry(name, step));
            model.insert(where, {name, step});
        } else if (op < 8) {
            const int i = static_cast<int>(rng() % model.size());
            const POSITION pos = list.FindIndex(i);
            ASSERT_NE(pos, nullptr);
            EXPECT_EQ(list.RemoveAt(pos)->m_wTime, model[i].second);
            model.erase(model.begin() + i);
        } else {
            const int i = static_cast<int>(rng() % (model.size() + 2));
            const POSITION pos = list.FindIndex(i);
            if (i >= static_cast<int>(model.size()))
                EXPECT_EQ(pos, nullptr);
            else
                EXPECT_EQ(list.GetAt(pos)->m_wTime, model[i].second) << "index " << i;
        }
        ASSERT_EQ(list.GetCount(), static_cast<int>(model.size()));
    }
    int i = 0;
    for (POSITION pos = list.GetHeadPosition(); pos; ++i)
        EXPECT_EQ(list.GetNext(pos)->m_wTime, model[i].second);
}

TEST(FileEntryList, IndexFindsWhereTheWalksStop)
{
    CFileEntryList list;
    for (const char* name : {"b", "d", "f"})
        list.AddTail(Entry(name, 0));
    const auto name = [&](POSITION pos) { return pos ? std::string(list.GetAt(pos)->m_strName.View()) : "none"; };
    struct Case {
        const char* probe;
        const char* firstNotLess;
    };
    const Case cases[] = {{"a", "b"}, {"b", "b"}, {"c", "d"}, {"f", "f"}, {"g", "none"}, {"d0", "f"}};
    for (const Case& c : cases)
        EXPECT_EQ(name(list.FindFirstNotLess(CString(c.probe))), c.firstNotLess) << c.probe;
}

// A search leaves a hint for the insertion after it; removals that empty the index free the
// node it points into. An entry of the searched name (the same shared buffer, as every entry of
// a name has) added after that, with no search between, must not follow the old hint.
TEST(FileEntryList, RemovalsForgetTheLastSearch)
{
    CFileEntryList list;
    for (int i = 0; i < 300; ++i)
        list.AddTail(Entry("n" + std::to_string(1000 + i), i));
    const CString strName("n1100");
    list.FindFirstNotLess(strName);
    while (!list.IsEmpty())
        list.RemoveAt(list.GetHeadPosition());
    list.AddHead(std::make_unique<CFileEntry>(strName, 0, 0, 0, CString("c:\\"), 0));
    list.AddTail(std::make_unique<CFileEntry>(strName, 1, 0, 0, CString("c:\\"), 0));
    bool bEqual = false;
    ASSERT_EQ(list.FindFirstNotLess(strName, &bEqual), list.GetHeadPosition());
    EXPECT_TRUE(bEqual);
    EXPECT_EQ(list.GetCount(), 2);
}
