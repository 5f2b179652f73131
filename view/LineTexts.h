#pragma once
// The four texts of a line of the list, as drawn: the name in upper case, the last write, the
// size in kilobytes and the directory in lower case, control characters shown escaped.

#include "CString.h"
#include "FileEntry.h"

#include <array>
#include <cstdint>
#include <string_view>

struct CLineTexts {
    CString strName;
    CString strWritten;
    CString strSize;
    CString strDir;
};

CLineTexts MakeLineTexts(const CFileEntry& entry);

// The texts one at a time, for what measures some of them; the last write and the size are
// written into a buffer of the caller's, as measuring a million of them must not allocate.
using CTextBuffer = std::array<char, 32>;
CString ShownName(const CString& strName);
std::string_view WrittenText(WORD wDate, WORD wTime, CTextBuffer& buffer);
std::string_view SizeText(std::uint64_t lSize, CTextBuffer& buffer);
