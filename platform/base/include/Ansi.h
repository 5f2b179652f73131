#pragma once
// The character-set operations: the name order and the case conversions used for display.

#include "CString.h"

// Byte-wise, case-sensitive comparison; only the sign of the result means anything.
int lstrcmp(const CString& a, const CString& b);

// Case conversion in place, for what is shown only. Valid UTF-8 letters are converted whole;
// bytes that are not valid UTF-8 stay as they are.
void AnsiUpper(CString& s);
void AnsiLower(CString& s);

// Makes a name or path safe to show, in place, one text for each string of bytes: controls,
// line and paragraph separators, format characters (zero-width and bidirectional controls),
// spaces other than the plain one and characters without a glyph become escapes of their code
// point between "‹" and "›" ("‹0A›", "‹200B›"), bytes that are not UTF-8 become "‹xFF›", and a "‹"
// of the name becomes "‹2039›", so that no name reads as two lines, as another name or path, or
// reorders what follows it. A drive path's "/XX" (a '\\', '*' or '?' of the host name) shows as
// "‹5C›", "*" or "?". A blank at the start or end of a name, or beside another, becomes "‹20›";
// the combining marks of a name not in composed form (NFC), and look-alikes of '\\' and '/' in
// Unicode's confusable data, become escapes ("cafe‹301›", "‹29F5›").
// A text holding right-to-left letters has each component (between '\\' separators) isolated
// (U+2068 ... U+2069), so that it reads left to right, component after component. File-system
// calls keep the exact bytes.
void AnsiEscapeControls(CString& s);
// The same for a text of the host's own, a host path or a file system's label, in place: '/' is
// its separator and nothing in it is decoded; a '\\' of it shows as "‹5C›", so that only a
// drive path's separators read as such.
void AnsiEscapeHostPath(CString& s);

// Whether the fonts the window draws with have a glyph for a character. Installed by the window
// framework once it runs; AnsiEscapeControls then escapes characters that would draw as a box.
using CGlyphTest = bool (*)(char32_t cp);
void AfxSetGlyphTest(CGlyphTest test);
