#pragma once
// The character-set operations: the name order and the case conversions used for display.

#include "CString.h"

// Byte-wise, case-sensitive comparison; only the sign of the result means anything.
int lstrcmp(const CString& a, const CString& b);

// Case conversion in place, for what is shown only. Valid UTF-8 letters are converted whole;
// bytes that are not valid UTF-8 stay as they are.
void AnsiUpper(CString& s);
void AnsiLower(CString& s);
