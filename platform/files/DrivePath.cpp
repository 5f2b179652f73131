/*
 * Turns drive paths into a drive letter and host file names, and host names back into drive path
 * form. Both parsers share one routine, which cuts the text at backslashes and decodes each
 * component through HostName. Malformed text gives no result rather than a partial one.
 */
#include "DrivePath.h"

#include "HexDigit.h"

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
        // The text after the last backslash must be "*.*". x:\dir\*.* leaves "dir", and x:\*.*
        // leaves nothing, which names the drive's root.
        if (rest.substr(last == std::string_view::npos ? 0 : last + 1) != "*.*")
            return std::nullopt;
        rest = last == std::string_view::npos ? std::string_view() : rest.substr(0, last);
    }
    while (!rest.empty()) {
        const auto sep = rest.find('\\');
        const std::string_view part = rest.substr(0, sep);
        // Empty, "." and ".." components would name another directory than the one meant.
        const auto name = HostName(part);
        // These tests see the decoded name, so "/2E/2E" is refused as "..", "/2F" for its
        // separator, and "/00" for a NUL that would end the name early in C calls.
        if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
            name->find('\0') != std::string::npos)
            return std::nullopt;
        result.components.push_back(*name);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    }
    // Only a pattern may name the root; a file path needs a name.
    if (!bPattern && result.components.empty())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<CDrivePath> ParseDrivePattern(const CString& pattern) { return Parse(pattern, true); }
std::optional<CDrivePath> ParseDrivePath(const CString& path) { return Parse(path, false); }

std::optional<std::string> HostName(std::string_view part)
{
    std::string name;
    name.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '/') {
            name += part[i];
            continue;
        }
        // Both digits must lie inside the component: in "a/3" the index i + 2 is 3, as is the
        // size, so the name is refused.
        const int nByte = i + 2 < part.size() ? HexByteValue(part[i + 1], part[i + 2]) : -1;
        if (nByte < 0)
            return std::nullopt;
        name += static_cast<char>(nByte);
        i += 2;
    }
    return name;
}

std::string DriveName(std::string_view hostName)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(hostName.size());
    for (const char c : hostName) {
        if (c == '\\' || c == '*' || c == '?') {
            out += '/';
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}
