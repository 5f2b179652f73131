/*
 * Walks a search from FindFirst through FindNext until either returns nonzero, so a failed search
 * gives an empty vector.
 */
#include "Listing.h"

std::vector<CListed> ListWithDetails(CFileSystem& files, const std::string& pattern)
{
    std::vector<CListed> listed;
    CFindRecord r;
    for (int n = files.FindFirst(CString(pattern), _A_SUBDIR, r); n == 0; n = files.FindNext(r))
        listed.push_back(CListed{std::string(r.name.View()), r.attrib, r.wr_time, r.wr_date, r.size, r.id});
    return listed;
}
