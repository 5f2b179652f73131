/*
 * Splits a text at character and escape boundaries, as byte offsets: an escape of 8 bytes followed
 * by "b" gives 0, 8, 9, and an empty text just 0.
 */
#include "ShownUnits.h"

#include <algorithm>

std::vector<std::size_t> ShownUnitStarts(std::string_view shown)
{
    constexpr std::string_view kLead = "\xe2\x80\xb9";
    constexpr std::string_view kEnd = "\xe2\x80\xba";
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < shown.size();) {
        starts.push_back(i);
        if (shown.substr(i, kLead.size()) == kLead) {
            if (const std::size_t end = shown.find(kEnd, i + kLead.size()); end != std::string_view::npos) {
                i = end + kEnd.size();
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(shown[i]);
        // The UTF-8 lead byte gives the length; a stray continuation byte counts as one, so the
        // loop still advances.
        const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        i = std::min(shown.size(), i + len);
    }
    starts.push_back(shown.size());
    return starts;
}
