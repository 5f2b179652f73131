// TWINLIST_DRIVES text: never a crash; every accepted drive is an absolute directory.

#include "DriveMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CDriveMap map = CDriveMap::FromText(text, [](const std::string& line) {
        if (line.rfind("twinlist: TWINLIST_DRIVES: skipped", 0) != 0)
            std::abort();
    });
    for (char c : map.Letters())
        if (map.Root(c)->GetAt(0) != '/')
            std::abort();
    return 0;
}
