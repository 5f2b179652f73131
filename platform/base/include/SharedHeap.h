#pragma once
// The program's heap set up for searches when an owner of much memory (the document) is made,
// for the rest of the process: every thread allocates from this one heap, so that a search reuses
// the memory the previous one left, and the heap grows in large steps. No huge pages: on this kind
// of machine the kernel's zeroing of a huge page at its first touch cost more than the page-table
// walks it saved (the 1,000,000-file search took 13 to 15 % longer with them, on 2 cores and on 8).

class CSharedHeap {
public:
    CSharedHeap();
    CSharedHeap(const CSharedHeap&) = delete;
    CSharedHeap& operator=(const CSharedHeap&) = delete;
};
