#pragma once
// Splitting the program's drive paths (x:\dir\sub\name) into a drive letter and components.

#include "CString.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CDrivePath {
    char chLetter = 0;
    std::vector<std::string> components; // the directories and, for a file path, the name
};

// For a pattern (x:\dir\*.*) the final component is dropped: only a final "*.*" is supported.
std::optional<CDrivePath> ParseDrivePattern(const CString& pattern);
std::optional<CDrivePath> ParseDrivePath(const CString& path);

// A host name as drive paths write it: '\\', '*' and '?', which drive paths use themselves, become
// '/' and two hexadecimal digits ("Why?" is "Why/3F"). No host name holds a '/', so every drive
// path names exactly one host path, and the parsers above turn it back.
std::string DriveName(std::string_view hostName);
// The host name a drive path's component stands for; none where its escapes are not well formed.
std::optional<std::string> HostName(std::string_view driveName);
