#include "DrivePath.h"

namespace {

std::optional<CDrivePath> Parse(const CString& text, bool bPattern)
{
    const std::string_view s = text.View();
    if (s.size() < 3 || s[1] != ':' || s[2] != '\\')
        return std::nullopt;
    CDrivePath result;
    result.chLetter = s[0];
    std::string_view rest = s.substr(3);
    if (bPattern) {
        const auto last = rest.rfind('\\');
        if (rest.substr(last == std::string_view::npos ? 0 : last + 1) != "*.*")
            return std::nullopt;
        rest = last == std::string_view::npos ? std::string_view() : rest.substr(0, last);
    }
    while (!rest.empty()) {
        const auto sep = rest.find('\\');
        const std::string_view part = rest.substr(0, sep);
        // Empty, "." and ".." components would name another directory than the one meant.
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        result.components.emplace_back(part);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    }
    if (!bPattern && result.components.empty())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<CDrivePath> ParseDrivePattern(const CString& pattern) { return Parse(pattern, true); }
std::optional<CDrivePath> ParseDrivePath(const CString& path) { return Parse(path, false); }
