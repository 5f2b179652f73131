#pragma once
// Memory held back for the moment the program runs out, so that reporting it has room.
// It is held as heap blocks smaller than the size the heap maps on its own: released, they stay
// free inside the heap, where small allocations find them. One large block would go back to the
// system instead, and the heap asks the system for far more than that at each growth. The
// highest block stays held, so the others, below it, never join the top of the heap, where the
// heap would shrink.

#include <cstddef>
#include <memory>
#include <vector>

class CMemoryReserve {
public:
    explicit CMemoryReserve(std::size_t nBytes) : m_nBytes(nBytes) { Take(); }

    // Takes what is missing, as far as memory allows.
    void Take();
    void Release();

private:
    std::size_t m_nBytes;
    std::vector<std::unique_ptr<char[]>> m_blocks;
};
