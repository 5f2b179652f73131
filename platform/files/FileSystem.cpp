/*
 * Holds the one pointer through which callers reach the current file system; it starts at a static
 * CPosixFileSystem, and CFileSystemOverride points it at another.
 */
#include "FileSystem.h"

#include "posix/PosixFileSystem.h"

#include <absl/hash/hash.h>

namespace {

CFileSystem*& CurrentFileSystem()
{
    static CPosixFileSystem host;
    static CFileSystem* current = &host;
    return current;
}

} // namespace

std::uint64_t NameHash(std::string_view name) { return absl::Hash<std::string_view>()(name); }

CFileSystem& AfxGetFileSystem() { return *CurrentFileSystem(); }

CFileSystemOverride::CFileSystemOverride(CFileSystem& fs) : CScopedOverride(CurrentFileSystem(), &fs) {}
