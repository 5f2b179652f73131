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

private:
    void* m_p = nullptr;
    std::size_t m_nBytes = 0;
    std::size_t m_nMapped = 0;
};
