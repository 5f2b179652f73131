#pragma once
// Zeroed memory of a mapping of its own, for a large table: made resident a stretch at a time,
// so that a table written all over at once (a growing hash table) does not take the kernel's
// zeroing of every page together. Under AddressSanitizer it is an ordinary heap block.

#include <cstddef>

class CZeroedBlock {
public:
    CZeroedBlock() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit CZeroedBlock(std::size_t nBytes);
    CZeroedBlock(CZeroedBlock&& other) noexcept;
    CZeroedBlock& operator=(CZeroedBlock&& other) noexcept;
    CZeroedBlock(const CZeroedBlock&) = delete;
    CZeroedBlock& operator=(const CZeroedBlock&) = delete;
    ~CZeroedBlock();

    void* Get() const { return m_p; }
    std::size_t Size() const { return m_nBytes; }
    // Makes the next 2 MiB of the block resident, its content unchanged; true once the whole
    // block is. The kernel zeroes a page when it is first written: touched a stretch at a time
    // beforehand, a table costs that a little at a time rather than all at once.
    bool TouchNext();

private:
    void* m_p = nullptr;
    std::size_t m_nBytes = 0;
    std::size_t m_nTouched = 0;
};
