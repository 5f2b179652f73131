#pragma once
// Platform-internal: the names the reading threads of one search have met, two bits of one cache
// line for each. Only files whose name repeats are ever shown, so a file is stat-ed while its
// directory is open only where its name was met before; the first file of each name is asked
// for later, if the walk finds its name again. A name taken for met that was not (two bits that
// other names set) costs one stat, never a result. Any thread may ask at any time.

#include "HugePageBlock.h"

#include <cstdint>
#include <string_view>

class CNameFilter {
public:
    // Throws std::bad_alloc when its memory cannot be had.
    CNameFilter();

    // Whether the name was met before, or looks so; it is met from now on.
    bool TestAndSet(std::string_view name);

private:
    static constexpr std::size_t kBits = std::size_t{1} << 25; // 4 MiB: at 5,000,000 names 8 % look met
    CHugePageBlock m_bits;
};
