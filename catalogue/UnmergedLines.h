#pragma once
// Lines of the duplicate list that a search has made but not yet merged into the list's name
// order. A search appends them in the order it finds them; they are merged only when the list is
// next read, usually once, at the end. They are kept in runs of a fixed length, each sorted as it
// fills (a moment's work inside the walk), and handed out by a k-way merge of the runs through a
// binary min-heap of their heads (an external merge sort's two phases, in memory), one line at a
// time, so that a long list can be merged in pieces with the window answering between them. No
// single step copies them all: a run is one block, let go once merged.

#include "FileEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CUnmergedLines {
public:
    CUnmergedLines() = default;
    CUnmergedLines(const CUnmergedLines&) = delete;
    CUnmergedLines& operator=(const CUnmergedLines&) = delete;
    ~CUnmergedLines() { DeleteAll(); }

    std::size_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // Takes the entry over; of lines of one name, the one with the larger nFound goes first.
    // Throws std::bad_alloc, the entry still the caller's, when a new run cannot be had.
    void Add(std::unique_ptr<CFileEntry>& pEntry, std::uint32_t nFound);
    // Makes room for nLines more (at most a run's length) without a new run, or throws
    // std::bad_alloc with nothing changed.
    void MakeRoom(std::size_t nLines);

    // A merge hands out the lines that are here when it begins, the smallest name first and,
    // among lines of one name, the one found last first. Lines added meanwhile go to the next one.
    bool Merging() const { return m_bMerging; }
    void BeginMerge();
    // The line that goes next while merging; it stays the next until Pop, which hands it over.
    CFileEntry* Front() const { return Head(m_heap.front()).pEntry; }
    // Whether the line that goes next has the name of the one handed over before it.
    bool FrontHasLastName() const;
    void Pop();

    // Destroys every entry not handed out.
    void DeleteAll();

private:
    static constexpr std::size_t kRunLength = 16384;
    // A line with the first sixteen bytes of its name as two numbers and its length, which
    // decide comparisons without reading the entry but for names longer than that, and when it
    // was found among the lines.
    struct CLine {
        std::uint64_t nKey0;
        std::uint64_t nKey1;
        CFileEntry* pEntry;
        std::uint32_t nFound;
        std::uint32_t nLength;
    };
    static bool SameName(const CLine& a, const CLine& b);
    struct CRun {
        std::unique_ptr<CLine[]> lines;
        std::size_t nCount = 0;
        std::size_t nNext = 0; // the next line merged
    };
    static bool Before(const CLine& a, const CLine& b);
    // Sorts the run being filled; lines added later start a run of their own.
    void SortFilling();
    void SiftDown(std::size_t i);
    const CLine& Head(std::size_t nRun) const { return m_runs[nRun].lines[m_runs[nRun].nNext]; }

    // Sorted, but for the last one while m_bFilling. Lines added while a merge is on go into runs
    // of their own, merged by the next merge.
    std::vector<CRun> m_runs;
    bool m_bFilling = false;
    std::vector<std::size_t> m_heap; // while merging: the runs with lines left, by their heads
    bool m_bMerging = false;
    CLine m_last{}; // the line handed over last
    bool m_bHandedOver = false; // in this merge
    std::size_t m_nCount = 0;
};
