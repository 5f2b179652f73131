#pragma once
// The four texts of a line of the list, as drawn: the name in upper case, the last write, the
// size in kilobytes and the directory in lower case, control characters shown escaped.

#include "CString.h"
#include "FileEntry.h"

struct CLineTexts {
    CString strName;
    CString strWritten;
    CString strSize;
    CString strDir;
};

CLineTexts MakeLineTexts(const CFileEntry& entry);
