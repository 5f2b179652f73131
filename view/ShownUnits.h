#pragma once
// A shown text (escaped, see AnsiEscapeControls) in the units a cut or a line break may fall
// between: characters, and each escape ("‹0A›") whole.

#include <cstddef>
#include <string_view>
#include <vector>

// Where each unit starts; the last entry is the text's end.
std::vector<std::size_t> ShownUnitStarts(std::string_view shown);
