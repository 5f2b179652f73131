/*
 * Looks up strings by ID in a table that AfxSetStringTable installs without copying its entries.
 */
#include "StringTable.h"

namespace {

std::span<const CStringResource>& Table()
{
    static std::span<const CStringResource> table;
    return table;
}

} // namespace

void AfxSetStringTable(std::span<const CStringResource> table) { Table() = table; }

BOOL AfxLoadString(UINT nID, CString& rString)
{
    for (const CStringResource& r : Table()) {
        if (r.nID == nID) {
            rString = CString(r.lpszText);
            return TRUE;
        }
    }
    // A failed lookup clears the caller's string, so no earlier text survives in it.
    rString.Empty();
    return FALSE;
}

CString AfxLoadString(UINT nID)
{
    CString s;
    // A missing ID gives an empty string here.
    AfxLoadString(nID, s);
    return s;
}
