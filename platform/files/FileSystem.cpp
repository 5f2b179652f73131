/*
 * Keeps the file system in use behind one static pointer, first the host's, which an override is
 * given by reference.
 */
#include "FileSystem.h"

#include "PosixFileSystem.h"

namespace {

CFileSystem*& CurrentFileSystem()
{
    static CPosixFileSystem host;
    static CFileSystem* current = &host;
    return current;
}

} // namespace

CFileSystem& AfxGetFileSystem() { return *CurrentFileSystem(); }

CFileSystemOverride::CFileSystemOverride(CFileSystem& fs) : CScopedOverride(CurrentFileSystem(), &fs) {}
