/*
 * Looks the line up in its own directory, turns the id and size found there into an expectation
 * that names the other line, and hands that to the file system's delete.
 */
#include "DeleteAsListed.h"

#include "PosixFileSystem.h"

CDeleteResult DeleteAsListed(const CDriveMap& map, const std::string& line, const std::string& other,
                             std::function<void(const std::string&)> onMoved)
{
    CPosixFileSystem files(&map);
    files.onMoved = std::move(onMoved);
    CFindRecord r;
    // Both cuts fall after the last separator: x:\dir\name gives x:\dir\*.* and name.
    const std::string pattern = line.substr(0, line.rfind('\\') + 1) + "*.*";
    const std::string name = line.substr(line.rfind('\\') + 1);
    CFileExpectation expected;
    for (int n = files.FindFirst(CString(pattern), 0, r); n == 0; n = files.FindNext(r))
        if (r.name.View() == name)
            expected = {r.id, r.size, false, {CString(other)}};
    files.ReleaseDirectories();
    if (expected.id.ino == 0)
        return CDeleteResult::Refused;
    return files.Delete(CString(line), &expected).result;
}
