// Random sequences of AddFile, highlighting, removal and reading the whole list, checked against
// a simple model of both lists.

#include "TwinlistDoc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

// Names from a byte: short, with case variants and leading parts of each other, and long ones
// that share far more than their first eight bytes.
std::string Name(std::uint8_t b)
{
    static const char* const kNames[] = {"a", "A", "ab", "aB", "abc", "b", "B", "ba", "", "\xff", "\xc3\xa4", "a.txt",
                                         "A.TXT", "z", "zz", "zzz", "IMG_20231224_153012.JPG",
                                         "IMG_20231224_153013.JPG", "IMG_20231224_15301", "IMG_20231224"};
    return kNames[b % std::size(kNames)];
}

// The duplicate list walked whole against the model: names, files and the highlight count.
void CheckList(CTwinlistDoc& doc, const std::vector<std::pair<std::string, int>>& duplicates)
{
    int nMarked = 0;
    std::size_t k = 0;
    for (POSITION pos = doc.m_duplicates.GetHeadPosition(); pos; ++k) {
        const CFileEntry* e = doc.m_duplicates.GetNext(pos);
        Check(k < duplicates.size());
        Check(e->m_strName == duplicates[k].first.c_str() && static_cast<int>(e->m_lSize) == duplicates[k].second);
        nMarked += e->m_bMark != 0;
    }
    Check(k == duplicates.size() && nMarked == doc.m_nMarked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CTwinlistDoc doc;
    std::map<std::string, int> found;                   // name -> files found
    std::vector<std::pair<std::string, int>> duplicates; // the model of the duplicate list: name, file id
    int nFile = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        // Files found, clicks and deletions (which read the list, merging its unmerged lines),
        // and whole walks; between reads, new lines stay unmerged.
        const std::uint8_t op = data[i] % 5;
        const std::uint8_t arg = data[i + 1];
        if (op <= 1) {
            const std::string name = Name(arg);
            CFindRecord record;
            record.name = CString(name);
            record.size = static_cast<std::uint64_t>(nFile);
            doc.AddFile(record, CString("c:\\" + std::to_string(nFile) + "\\"));
            auto where = std::lower_bound(duplicates.begin(), duplicates.end(), name,
                                          [](const auto& e, const std::string& n) { return e.first < n; });
            if (++found[name] == 2) {
                // The first-found file goes in first, then the new one above it.
                int nFirst = -1;
                if (const CFileEntry* e = doc.m_catalogue.Find(name))
                    nFirst = static_cast<int>(e->m_lSize);
                where = duplicates.insert(where, {name, nFirst});
            }
            if (found[name] >= 2)
                duplicates.insert(where, {name, nFile});
            ++nFile;
        } else if (op == 4) {
            CheckList(doc, duplicates);
        } else if (!duplicates.empty()) {
            const int nIndex = arg % static_cast<int>(duplicates.size());
            const POSITION pos = doc.m_duplicates.FindIndex(nIndex);
            Check(pos != nullptr);
            CFileEntry* e = doc.m_duplicates.GetAt(pos);
            if (op == 2) { // a click
                e->m_bMark = static_cast<BYTE>(~e->m_bMark);
                doc.m_nMarked += e->m_bMark ? 1 : -1;
            } else if (e->m_bMark) { // a deletion
                doc.m_duplicates.RemoveAt(pos);
                --doc.m_nMarked;
                duplicates.erase(duplicates.begin() + nIndex);
            }
        }
        // The counts, which lines waiting count in, and the catalogue's marks.
        Check(doc.m_catalogue.GetCount() == static_cast<int>(found.size()));
        Check(doc.m_duplicates.GetCount() == static_cast<int>(duplicates.size()));
        doc.m_catalogue.ForEach([&](const CFileEntry& e) {
            const auto f = found.find(std::string(e.m_strName.View()));
            Check(f != found.end() && e.m_bMark == (f->second >= 2 ? 1 : 0));
        });
    }
    CheckList(doc, duplicates);
    return 0;
}
