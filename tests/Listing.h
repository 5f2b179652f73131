#pragma once
// A directory as a search lists it, every file with its details: where the listing gave a file
// without them (its name not met before), they are asked for, as a search asks for those of a
// name it finds again.

#include "FileSystem.h"

#include <string>
#include <vector>

struct CListed {
    std::string name;
    BYTE attrib = 0;
    WORD wr_time = 0;
    WORD wr_date = 0;
    std::uint64_t size = 0;
    CFileIdentity id;
};

// The entries of pattern (x:\dir\*.*), directories with files; a file whose details say it is
// gone is left out.
std::vector<CListed> ListWithDetails(CFileSystem& files, const std::string& pattern);
