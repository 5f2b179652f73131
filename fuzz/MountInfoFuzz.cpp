// Mount-table text: never a crash; c is always the root, and no letter past z.

#include "DriveMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CDriveMap map = CDriveMap::FromMountInfo(std::string(reinterpret_cast<const char*>(data), size));
    if (!map.Root('c') || !(*map.Root('c') == "/"))
        std::abort();
    for (char c : map.Letters())
        if (c < 'c' || c > 'z')
            std::abort();
    return 0;
}
