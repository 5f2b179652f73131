#pragma once
// The widths of many texts in one font, each the sum of its characters' advances, every
// character measured once: for keeping the widest of a long list without shaping each text.
// Texts of simple scripts are drawn unshaped, so the sum is the drawn width; shaped scripts may
// come out a little narrower or wider.

#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>

class CDC;

class CTextWidths {
public:
    // Measures in the font dc draws with.
    explicit CTextWidths(const CDC& dc);
    CTextWidths(const CTextWidths&) = delete;
    CTextWidths& operator=(const CTextWidths&) = delete;
    ~CTextWidths();

    // Pixels, rounded up; text as drawn (UTF-8, bytes that are not UTF-8 as the painter shows them).
    int Width(std::string_view text);
    // One character's advance, in fractions of a pixel.
    double Advance(char32_t c);

private:

    struct CFont;
    std::unique_ptr<CFont> m_pFont;
    std::array<double, 128> m_ascii{};
    std::unordered_map<char32_t, double> m_other;
};
