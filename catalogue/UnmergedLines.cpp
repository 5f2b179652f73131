#include "UnmergedLines.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The bytes from nFrom on, as a number in their order; zeros past the end of the name, which no
// name holds.
std::uint64_t KeyAt(std::string_view name, std::size_t nFrom)
{
    unsigned char bytes[8] = {};
    if (nFrom < name.size())
        std::memcpy(bytes, name.data() + nFrom, std::min<std::size_t>(8, name.size() - nFrom));
    std::uint64_t n = 0;
    for (const unsigned char b : bytes)
        n = (n << 8) | b;
    return n;
}

// The order of two names whose first sixteen bytes are the same, by what follows.
int CompareTails(const CFileEntry& a, const CFileEntry& b)
{
    const std::string_view nameA = a.m_strName.View();
    const std::string_view nameB = b.m_strName.View();
    return nameA.substr(std::min<std::size_t>(16, nameA.size())).compare(nameB.substr(std::min<std::size_t>(16, nameB.size())));
}

} // namespace

bool CUnmergedLines::Before(const CLine& a, const CLine& b)
{
    if (a.nKey0 != b.nKey0)
        return a.nKey0 < b.nKey0;
    if (a.nKey1 != b.nKey1)
        return a.nKey1 < b.nKey1;
    // The same first sixteen bytes (zeros past the end, which no name holds): two names of at
    // most sixteen bytes are the same name.
    if (a.nLength > 16 || b.nLength > 16) {
        if (const int n = CompareTails(*a.pEntry, *b.pEntry); n != 0)
            return n < 0;
    }
    return a.nFound > b.nFound; // within a name, the one found last first
}

bool CUnmergedLines::SameName(const CLine& a, const CLine& b)
{
    return a.nKey0 == b.nKey0 && a.nKey1 == b.nKey1 && a.nLength == b.nLength &&
           (a.nLength <= 16 || CompareTails(*a.pEntry, *b.pEntry) == 0);
}

bool CUnmergedLines::FrontHasLastName() const { return m_bHandedOver && SameName(Head(m_heap.front()), m_last); }

void CUnmergedLines::SortFilling()
{
    if (!m_bFilling)
        return;
    CRun& run = m_runs.back();
    std::sort(run.lines.get(), run.lines.get() + run.nCount, Before);
    m_bFilling = false;
}

void CUnmergedLines::MakeRoom(std::size_t nLines)
{
    if (m_bFilling && m_runs.back().nCount + nLines > kRunLength)
        SortFilling();
    if (!m_bFilling) {
        CRun run;
        run.lines = std::make_unique_for_overwrite<CLine[]>(kRunLength);
        m_runs.push_back(std::move(run));
        m_bFilling = true;
    }
}

void CUnmergedLines::Add(std::unique_ptr<CFileEntry>& pEntry, std::uint32_t nFound)
{
    MakeRoom(1);
    CRun& run = m_runs.back();
    const std::string_view name = pEntry->m_strName.View();
    run.lines[run.nCount++] = CLine{KeyAt(name, 0), KeyAt(name, 8), pEntry.release(), nFound, static_cast<std::uint32_t>(name.size())};
    ++m_nCount;
}

// Sorts the run that was filling, and makes the runs' heads the heap that merges them.
void CUnmergedLines::BeginMerge()
{
    SortFilling();
    m_heap.clear();
    for (std::size_t i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].nNext < m_runs[i].nCount)
            m_heap.push_back(i);
    for (std::size_t i = m_heap.size() / 2; i-- > 0;)
        SiftDown(i);
    m_bMerging = !m_heap.empty();
    m_bHandedOver = false;
}

void CUnmergedLines::SiftDown(std::size_t i)
{
    for (;;) {
        std::size_t nLeast = i;
        for (const std::size_t nChild : {2 * i + 1, 2 * i + 2})
            if (nChild < m_heap.size() && Before(Head(m_heap[nChild]), Head(m_heap[nLeast])))
                nLeast = nChild;
        if (nLeast == i)
            return;
        std::swap(m_heap[i], m_heap[nLeast]);
        i = nLeast;
    }
}

void CUnmergedLines::Pop()
{
    if (!m_bMerging)
        return;
    CRun& run = m_runs[m_heap.front()];
    m_last = run.lines[run.nNext];
    m_bHandedOver = true;
    ++run.nNext;
    --m_nCount;
    if (run.nNext == run.nCount) {
        run.lines.reset(); // merged whole: its block goes now
        m_heap.front() = m_heap.back();
        m_heap.pop_back();
    }
    if (!m_heap.empty()) {
        SiftDown(0);
        return;
    }
    m_bMerging = false;
    // Only runs begun while the merge was on are left.
    std::erase_if(m_runs, [](const CRun& r) { return !r.lines; });
}

void CUnmergedLines::DeleteAll()
{
    for (CRun& run : m_runs)
        for (std::size_t i = run.nNext; i < run.nCount; ++i)
            delete run.lines[i].pEntry;
    m_runs.clear();
    m_heap.clear();
    m_bFilling = m_bMerging = false;
    m_nCount = 0;
}
