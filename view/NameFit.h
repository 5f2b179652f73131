#pragma once
// A name too wide for its column: which of its parts show.

#include "CString.h"

#include <functional>
#include <string_view>

// The text that a shown name takes in a column cx pixels wide, as width measures texts: the whole
// name where it fits, else its beginning, its extension and the places where it differs from the
// different names before and after it in the list (their shown texts; empty where there is none),
// with "…" for each part left out, so that two names beside each other never read alike. An
// escape ("‹0A›") is kept or left out whole.
CString FitName(const CString& shown, const CString& prev, const CString& next, int cx,
                const std::function<int(std::string_view)>& width);
