#include "NameFit.h"

#include "ShownUnits.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";
constexpr int kContext = 3; // characters kept on each side of a difference, at the least

// The unit where s first differs from other, or none (-1) when other is empty or the same.
int FirstDifference(std::string_view s, std::string_view other, const std::vector<std::size_t>& units)
{
    if (other.empty() || other == s)
        return -1;
    const std::size_t n = std::min(s.size(), other.size());
    std::size_t i = 0;
    while (i < n && s[i] == other[i])
        ++i;
    const auto it = std::upper_bound(units.begin(), units.end(), i);
    const int nUnit = static_cast<int>(it - units.begin()) - 1;
    return std::min(nUnit, static_cast<int>(units.size()) - 2);
}

class CComposer {
public:
    CComposer(std::string_view s, std::vector<std::size_t> units)
        : m_s(s), m_units(std::move(units)), m_keep(m_units.size() - 1, false)
    {
    }
    int Count() const { return static_cast<int>(m_keep.size()); }
    void Keep(int nFrom, int nTo) // [nFrom, nTo), clipped
    {
        for (int i = std::max(0, nFrom); i < std::min(nTo, Count()); ++i)
            m_keep[static_cast<std::size_t>(i)] = true;
    }
    bool Kept(int i) const { return i >= 0 && i < Count() && m_keep[static_cast<std::size_t>(i)]; }
    std::string Text() const
    {
        std::string out;
        for (int i = 0; i < Count(); ++i) {
            if (Kept(i))
                out.append(m_s.substr(m_units[static_cast<std::size_t>(i)], m_units[static_cast<std::size_t>(i) + 1] - m_units[static_cast<std::size_t>(i)]));
            else if (i == 0 || Kept(i - 1))
                out += kEllipsis;
        }
        return out;
    }

private:
    std::string_view m_s;
    std::vector<std::size_t> m_units;
    std::vector<bool> m_keep;
};

} // namespace

CString FitName(const CString& shown, const CString& prev, const CString& next, int cx,
                const std::function<int(std::string_view)>& width)
{
    const std::string_view s = shown.View();
    if (width(s) <= cx)
        return shown;
    std::vector<std::size_t> units = ShownUnitStarts(s);
    const int nDiffPrev = FirstDifference(s, prev.View(), units);
    const int nDiffNext = FirstDifference(s, next.View(), units);
    CComposer c(s, units);
    const int n = c.Count();
    // The extension: from the last dot, where it is short; else the last few characters.
    int nExt = n - kContext;
    for (int i = n - 1; i >= std::max(0, n - 12); --i)
        if (s[units[static_cast<std::size_t>(i)]] == '.') {
            nExt = i;
            break;
        }
    c.Keep(0, 1);
    c.Keep(nExt, n);
    for (const int d : {nDiffPrev, nDiffNext})
        if (d >= 0)
            c.Keep(d - kContext, d + kContext + 1);
    // Then as much more as fits: around each difference, the beginning, then more around each
    // difference.
    const auto grow = [&](int nUnit) {
        if (nUnit < 0 || nUnit >= n || c.Kept(nUnit))
            return true;
        CComposer tried = c;
        tried.Keep(nUnit, nUnit + 1);
        if (width(tried.Text()) > cx)
            return false;
        c = tried;
        return true;
    };
    const auto widen = [&](int nFrom, int nTo) { // around each difference, from nFrom to nTo units
        for (int k = nFrom; k < nTo; ++k) {
            bool bAny = false;
            for (const int d : {nDiffPrev, nDiffNext})
                if (d >= 0)
                    bAny |= grow(d - k) | grow(d + k);
            if (!bAny)
                return;
        }
    };
    widen(kContext + 1, 3 * kContext); // a few words around each difference first
    for (int i = 1; i < n && grow(i); ++i) {
    }
    widen(3 * kContext, n);
    const std::string text = c.Text();
    return CString(std::string_view(text));
}
