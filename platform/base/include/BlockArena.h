#pragma once
// Many small blocks that all go at once: given out one after another from chunks, and all taken
// back together by Reset, which keeps the chunks for the next use. A chunk is under the size the
// heap would map on its own, so chunks come from the heap, which a search reuses. Under
// AddressSanitizer each block is an allocation of its own, freed by Reset, so that a block used
// after it keeps being caught.

#include <cstddef>
#include <memory>
#include <vector>

class CBlockArena {
public:
    CBlockArena() = default;
    CBlockArena(const CBlockArena&) = delete;
    CBlockArena& operator=(const CBlockArena&) = delete;

    // nBytes, aligned for any scalar. Throws std::bad_alloc when no chunk can be had.
    void* Allocate(std::size_t nBytes);
    // Takes every block back; their objects must have been destroyed.
    void Reset();

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::size_t m_nChunk = 0; // the chunk blocks come from now
    std::size_t m_nUsed = 0;  // bytes given out of it
    // Blocks larger than a chunk, and under AddressSanitizer every block: one allocation each.
    std::vector<std::unique_ptr<std::byte[]>> m_own;
};
