#pragma once
// A directory as a search lists it, every file with its details.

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

// The entries of pattern (x:\dir\*.*), directories with files.
std::vector<CListed> ListWithDetails(CFileSystem& files, const std::string& pattern);
