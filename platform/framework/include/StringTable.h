#pragma once
// The string resources: the program registers its table once at start.

#include "CString.h"
#include "Types.h"

#include <span>

struct CStringResource {
    UINT nID;
    const char* lpszText;
};

void AfxSetStringTable(std::span<const CStringResource> table);
// The string with the identifier; FALSE and an empty string when there is none.
BOOL AfxLoadString(UINT nID, CString& rString);
CString AfxLoadString(UINT nID);
