#include "WrapPath.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// The path in units a line may break between: characters, and escapes ("‹0A›") whole.
std::vector<std::string_view> Units(std::string_view s)
{
    constexpr std::string_view kLead = "\xe2\x80\xb9";
    constexpr std::string_view kEnd = "\xe2\x80\xba";
    std::vector<std::string_view> units;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len;
        if (s.substr(i, kLead.size()) == kLead && s.find(kEnd, i) != std::string_view::npos) {
            len = s.find(kEnd, i) + kEnd.size() - i;
        } else {
            const auto c = static_cast<unsigned char>(s[i]);
            len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        }
        len = std::min(len, s.size() - i);
        units.push_back(s.substr(i, len));
        i += len;
    }
    return units;
}

} // namespace

CString WrapPath(const CString& shown, int nWidth)
{
    const std::vector<std::string_view> units = Units(shown.View());
    std::string out;
    int nLine = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // At the start of a component: the component goes to the next line if it would not fit.
        if (i > 0 && units[i - 1] == "\\" && nLine > 0) {
            int nComponent = 0;
            for (std::size_t j = i; j < units.size() && units[j] != "\\"; ++j)
                ++nComponent;
            if (nLine + nComponent + 1 > nWidth) {
                out += '\n';
                nLine = 0;
            }
        }
        if (nLine == nWidth) { // a name longer than a line
            out += '\n';
            nLine = 0;
        }
        out.append(units[i]);
        ++nLine;
    }
    return CString(std::string_view(out));
}
