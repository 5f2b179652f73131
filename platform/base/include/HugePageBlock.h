#pragma once
// Zeroed memory of a mapping of its own, in huge pages where the system grants them: for a
// large table read at random, where a lookup in 4 KiB pages costs a page-table walk besides the
// cache miss. The heap would map a block this large on its own, without huge pages. Under
// AddressSanitizer it is an ordinary heap block.

#include <cstddef>

class CHugePageBlock {
public:
    CHugePageBlock() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit CHugePageBlock(std::size_t nBytes);
    CHugePageBlock(CHugePageBlock&& other) noexcept;
    CHugePageBlock& operator=(CHugePageBlock&& other) noexcept;
    CHugePageBlock(const CHugePageBlock&) = delete;
    CHugePageBlock& operator=(const CHugePageBlock&) = delete;
    ~CHugePageBlock();

    void* Get() const { return m_p; }
    std::size_t Size() const { return m_nBytes; }
    // Makes the next 2 MiB of the block resident, its content unchanged; true once the whole
    // block is. The kernel zeroes a huge page when it is first written (0.1 to 5 ms here), so a
    // table written all over at once, as a growing hash table is, would take that for every
    // huge page together: touched a stretch at a time beforehand, it costs one at a time.
    bool TouchNext();

private:
    void* m_p = nullptr;
    std::size_t m_nBytes = 0;
    std::size_t m_nMapped = 0;
    std::size_t m_nTouched = 0;
};
