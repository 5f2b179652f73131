/*
 * Lists the file's directory, turns the matching entry into an expectation, and passes that to
 * Delete on the same file system object.
 */
#include "DeleteAsListed.h"

#include "Listing.h"
#include "posix/PosixFileSystem.h"

CDeleteResult DeleteAsListed(const CDriveMap& map, const std::string& line, const std::string& other,
                             std::function<void(const std::string&)> onMoved)
{
    CPosixFileSystem files(&map);
    files.onMoved = std::move(onMoved);
    // c:\a\b.txt gives the pattern c:\a\*.* and the name b.txt.
    const std::string pattern = line.substr(0, line.rfind('\\') + 1) + "*.*";
    const std::string name = line.substr(line.rfind('\\') + 1);
    CFileExpectation expected;
    for (const CListed& l : ListWithDetails(files, pattern))
        if (l.name == name && !(l.attrib & _A_SUBDIR))
            expected = {l.id, l.size, false, {CString(other)}};
    files.ReleaseDirectories();
    // Still zero when no entry matched, or only a directory did.
    if (expected.id.ino == 0)
        return CDeleteResult::Refused;
    return files.Delete(CString(line), &expected).result;
}
