#include "Listing.h"

std::vector<CListed> ListWithDetails(CFileSystem& files, const std::string& pattern)
{
    std::vector<CListed> listed;
    std::vector<std::size_t> asked;
    CFindRecord r;
    for (int n = files.FindFirst(CString(pattern), _A_SUBDIR, r); n == 0; n = files.FindNext(r)) {
        listed.push_back(CListed{std::string(r.name.View()), r.attrib, r.wr_time, r.wr_date, r.size, r.id});
        if (!r.bDetails) {
            files.AskDetails(r.nPlace, r.name, listed.size() - 1);
            asked.push_back(listed.size() - 1);
        }
    }
    std::vector<CFileDetails> details;
    while (files.TakeDetails(details) == CDetailsTaken::Coming) {
    }
    std::vector<bool> gone(listed.size());
    for (const std::size_t i : asked)
        gone[i] = true;
    for (const CFileDetails& d : details) {
        if (!d.bFound)
            continue;
        CListed& l = listed[d.nCookie];
        l.attrib = d.attrib;
        l.wr_time = d.wr_time;
        l.wr_date = d.wr_date;
        l.size = d.size;
        l.id = d.id;
        gone[d.nCookie] = false;
    }
    std::vector<CListed> kept;
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (!gone[i])
            kept.push_back(std::move(listed[i]));
    return kept;
}
