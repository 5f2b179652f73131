#pragma once
// A long path in a question or message: on lines of its own, never cut.

#include "CString.h"

// The shown path (escaped) on lines of at most nWidth characters, each broken after a directory
// separator (a drive path's '\\', a host path's '/'); a name longer than a line is broken inside,
// never inside an escape. Joining the lines gives the path back.
CString WrapPath(const CString& shown, int nWidth, char chSeparator);
