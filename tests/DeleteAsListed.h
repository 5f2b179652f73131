#pragma once
// Deletes a file of a real drive as Delete Files does for a line of the list.

#include "DriveMap.h"
#include "FileSystem.h"

#include <functional>
#include <string>

// Finds line (x:\dir\name) as a search would, then deletes it with what was found as the
// expectation and other as the other line of its name; onMoved runs the moment the file has its
// private name. Refused when the line is not found.
CDeleteResult DeleteAsListed(const CDriveMap& map, const std::string& line, const std::string& other,
                             std::function<void(const std::string&)> onMoved = {});
