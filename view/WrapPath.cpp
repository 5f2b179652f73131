#include "WrapPath.h"

#include "ShownUnits.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// The path in units a line may break between: characters, and escapes whole.
std::vector<std::string_view> Units(std::string_view s)
{
    const std::vector<std::size_t> starts = ShownUnitStarts(s);
    std::vector<std::string_view> units;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        units.push_back(s.substr(starts[i], starts[i + 1] - starts[i]));
    return units;
}

} // namespace

CString WrapPath(const CString& shown, int nWidth, char chSeparator)
{
    const std::vector<std::string_view> units = Units(shown.View());
    std::string out;
    int nLine = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // At the start of a component: the component goes to the next line if it would not fit.
        const std::string_view separator(&chSeparator, 1);
        if (i > 0 && units[i - 1] == separator && nLine > 0) {
            int nComponent = 0;
            for (std::size_t j = i; j < units.size() && units[j] != separator; ++j)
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
