// AddFile: the catalogue, the duplicate list and where the finger stops, case by case, and a
// long random sequence against a simple model.

#include "TwinlistDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

CFindRecord Record(const std::string& name)
{
    CFindRecord r;
    r.name = CString(name);
    r.attrib = _A_ARCH;
    return r;
}

std::vector<std::string> Names(const CFileEntryList& list, bool bWithDir = false)
{
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CFileEntry* e = list.GetNext(pos);
        out.push_back(std::string(e->m_strName.View()) + (bWithDir ? "@" + std::string(e->m_strDir.View()) : ""));
    }
    return out;
}

std::string FingerName(const CTwinlistDoc& doc)
{
    return doc.m_posFinger ? std::string(doc.m_catalogue.GetAt(doc.m_posFinger)->m_strName.View()) : "none";
}

POSITION Find(const CFileEntryList& list, const std::string& name)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (list.GetNext(pos)->m_strName == name.c_str())
            return at;
    }
    return nullptr;
}

} // namespace

TEST(AddFile, OutcomeTable)
{
    struct Case {
        const char* what;
        std::vector<std::string> before; // names added first, each from its own directory
        const char* finger;              // where the finger is set before the call
        const char* name;
        std::vector<std::string> catalogue;
        std::vector<std::string> duplicates;
        const char* fingerAfter;
    };
    const std::vector<Case> cases = {
        {"first file into the empty catalogue", {}, "none", "m", {"m"}, {}, "none"},
        {"forward walk runs past the last entry", {"b", "d", "f"}, "none", "g", {"b", "d", "f", "g"}, {}, "none"},
        {"backward walk runs past the first entry", {"b", "d", "f"}, "none", "a", {"a", "b", "d", "f"}, {}, "none"},
        {"forward walk stops at a greater name", {"b", "d", "f"}, "b", "c", {"b", "c", "d", "f"}, {}, "d"},
        {"backward walk stops at a smaller name", {"b", "d", "f"}, "f", "e", {"b", "d", "e", "f"}, {}, "d"},
        {"equal to the name at the finger: no walk", {"b", "d", "f"}, "d", "d", {"b", "d", "f"},
         {"d@c:\\new\\", "d@c:\\1\\"}, "d"},
        {"equal name reached walking forward", {"b", "d", "f"}, "b", "d", {"b", "d", "f"}, {"d@c:\\new\\", "d@c:\\1\\"}, "d"},
        {"equal name reached walking backward", {"b", "d", "f"}, "f", "d", {"b", "d", "f"},
         {"d@c:\\new\\", "d@c:\\1\\"}, "d"},
        {"a third file of a name adds only itself, on top", {"b", "d", "d"}, "b", "d", {"b", "d"},
         {"d@c:\\new\\", "d@c:\\2\\", "d@c:\\1\\"}, "d"},
        {"names differing in case are different names", {"b"}, "b", "B", {"B", "b"}, {}, "none"},
        {"a leading part sorts first", {"abc"}, "abc", "ab", {"ab", "abc"}, {}, "none"},
    };
    for (const Case& c : cases) {
        CTwinlistDoc doc;
        for (std::size_t i = 0; i < c.before.size(); ++i)
            doc.AddFile(Record(c.before[i]), CString("c:\\" + std::to_string(i) + "\\"));
        doc.m_posFinger = std::string(c.finger) == "none" ? nullptr : Find(doc.m_catalogue, c.finger);
        doc.AddFile(Record(c.name), CString("c:\\new\\"));
        EXPECT_EQ(Names(doc.m_catalogue), c.catalogue) << c.what;
        EXPECT_EQ(Names(doc.m_duplicates, true), c.duplicates) << c.what;
        EXPECT_EQ(FingerName(doc), c.fingerAfter) << c.what;
    }
}

TEST(AddFile, MarksAndCopies)
{
    CTwinlistDoc doc;
    CFindRecord first = Record("x");
    first.size = 5;
    first.wr_date = 0x1234;
    doc.AddFile(first, CString("c:\\a\\"));
    doc.AddFile(Record("x"), CString("c:\\b\\"));
    const CFileEntry* cat = doc.m_catalogue.GetAt(doc.m_catalogue.GetHeadPosition());
    EXPECT_EQ(cat->m_bMark, 1);
    POSITION pos = doc.m_duplicates.GetHeadPosition();
    const CFileEntry* newest = doc.m_duplicates.GetNext(pos);
    const CFileEntry* copy = doc.m_duplicates.GetNext(pos);
    EXPECT_EQ(newest->m_bMark, 0);
    EXPECT_EQ(copy->m_bMark, 0);
    EXPECT_NE(copy, cat); // the duplicate list holds its own copy
    EXPECT_EQ(copy->m_lSize, 5u);
    EXPECT_EQ(copy->m_wDate, 0x1234);
    EXPECT_EQ(copy->m_strDir, "c:\\a\\");
}

namespace {

// The finger after an AddFile, from the names catalogued before it: a greater name walks
// forward to the first name not less (none past the end), a smaller one backward to the last
// name not greater (none before the head), an equal one stays. No finger means the head.
std::string ModelFinger(const std::map<std::string, std::vector<std::string>>& before, const std::string& finger,
                        const std::string& name)
{
    if (before.empty())
        return "none";
    const std::string at = finger == "none" ? before.begin()->first : finger;
    if (name > at) {
        const auto it = before.lower_bound(name);
        return it == before.end() ? "none" : it->first;
    }
    if (name < at) {
        auto it = before.upper_bound(name);
        return it == before.begin() ? "none" : std::prev(it)->first;
    }
    return at;
}

} // namespace

TEST(AddFile, RandomSequenceMatchesModel)
{
    std::mt19937 rng(42);
    CTwinlistDoc doc;
    std::map<std::string, std::vector<std::string>> found; // name -> directories in finding order
    std::string finger = "none";
    for (int i = 0; i < 20000; ++i) {
        // Short names, and long ones that share their first 16 bytes and differ only at the end.
        std::string name = (rng() % 2 ? "f" : "IMG_20231224_153") + std::to_string(rng() % 3000);
        if (rng() % 7 == 0)
            name[0] = static_cast<char>(name[0] ^ 0x20);
        const std::string dir = "c:\\" + std::to_string(i) + "\\";
        const std::string expected = ModelFinger(found, finger, name);
        doc.AddFile(Record(name), CString(dir));
        found[name].push_back(dir);
        finger = FingerName(doc);
        ASSERT_EQ(finger, expected) << "adding " << name;
    }
    std::vector<std::string> catalogue;
    std::vector<std::string> duplicates;
    for (const auto& [name, dirs] : found) { // std::map orders bytewise, as lstrcmp does
        catalogue.push_back(name);
        if (dirs.size() >= 2)
            for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
                duplicates.push_back(name + "@" + *it);
    }
    EXPECT_EQ(Names(doc.m_catalogue), catalogue);
    EXPECT_EQ(Names(doc.m_duplicates, true), duplicates);
    for (POSITION pos = doc.m_catalogue.GetHeadPosition(); pos;) {
        const CFileEntry* e = doc.m_catalogue.GetNext(pos);
        EXPECT_EQ(e->m_bMark, found[std::string(e->m_strName.View())].size() >= 2 ? 1 : 0);
    }
}

TEST(Document, NewDocumentResetsOnlyTheScrollExtent)
{
    CTwinlistDoc doc;
    doc.AddFile(Record("a"), CString("c:\\"));
    doc.AddFile(Record("a"), CString("d:\\"));
    doc.m_strDrives = "c\n";
    doc.m_nMarked = 1;
    doc.m_sizeDoc = CSize{0, 48};
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_sizeDoc, (CSize{0, 0}));
    EXPECT_EQ(doc.m_catalogue.GetCount(), 1);
    EXPECT_EQ(doc.m_duplicates.GetCount(), 2);
    EXPECT_EQ(doc.m_strDrives, "c\n");
    EXPECT_EQ(doc.m_nMarked, 1);
}
