#pragma once
// The character-set operations: the name order and the case conversions used for display.

#include "CString.h"

// Byte-wise, case-sensitive comparison; only the sign of the result means anything.
int lstrcmp(const CString& a, const CString& b);

// Case conversion in place, for what is shown only. Valid UTF-8 letters are converted whole;
// bytes that are not valid UTF-8 stay as they are.
void AnsiUpper(CString& s);
void AnsiLower(CString& s);

// Makes a name safe to show, in place: control bytes (below 0x20, and 0x7F) become \n, \r, \t or
// \xHH, and the bidirectional controls U+202A..U+202E and U+2066..U+2069 become \uHHHH, so that no
// name reads as two lines or as another path, or reorders what follows it. File-system calls
// keep the exact bytes.
void AnsiEscapeControls(CString& s);
