#pragma once
// The string table: the program's entries and the framework's strings it uses.

#include "StringTable.h"

#include <span>

std::span<const CStringResource> TwinlistStrings();
