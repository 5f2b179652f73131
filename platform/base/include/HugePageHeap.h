#pragma once
// Asks the kernel for huge pages under the program's heap while an owner of much memory lives
// (the catalogue of a search: a million entries touched in name order make the page-table walks
// of 4 KiB pages a large share of each insertion). The heap grows in large steps, and each new
// stretch is marked for huge pages before it is touched; where the system grants none, nothing
// changes. Follow() costs a comparison unless the heap has grown. Every thread allocates from this
// heap, so that a search reuses the memory the previous one left.

#include <cstdint>

class CHugePageHeap {
public:
    CHugePageHeap();
    CHugePageHeap(const CHugePageHeap&) = delete;
    CHugePageHeap& operator=(const CHugePageHeap&) = delete;

    void Follow()
    {
        if (Top() != m_nMarkedTo)
            MarkNewStretch();
    }

private:
    static std::uintptr_t Top();
    void MarkNewStretch();

    std::uintptr_t m_nMarkedTo;
};
