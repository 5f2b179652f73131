/*
 * Measures text in one font by adding up cached character advances. ASCII advances are computed in
 * the constructor, others when first met. Since characters are measured singly, kerning between
 * neighbours is not counted.
 */
#include "TextWidths.h"

#include "CDC.h"

#include <QFontMetricsF>
#include <QList>
#include <QString>

#include <cmath>

struct CTextWidths::CFont {
    QFontMetricsF metrics;
};

CTextWidths::CTextWidths(const CDC& dc) : m_pFont(std::make_unique<CFont>(CFont{QFontMetricsF(dc.Font())}))
{
    for (char32_t c = 0; c < m_ascii.size(); ++c)
        m_ascii[c] = m_pFont->metrics.horizontalAdvance(QChar(c));
}

// Defined here, where CFont is complete, as unique_ptr needs in order to delete it.
CTextWidths::~CTextWidths() = default;

double CTextWidths::Advance(char32_t c)
{
    if (c < m_ascii.size())
        return m_ascii[c];
    const auto it = m_other.find(c);
    if (it != m_other.end())
        return it->second;
    const char32_t s[] = {c};
    const double w = m_pFont->metrics.horizontalAdvance(QString::fromUcs4(s, 1));
    m_other.emplace(c, w);
    return w;
}

int CTextWidths::Width(std::string_view text)
{
    double w = 0;
    std::size_t i = 0;
    // Leading ASCII is summed without decoding; the first byte from 0x80 up sends the whole
    // remainder through the slower path.
    for (; i < text.size() && static_cast<unsigned char>(text[i]) < 0x80; ++i)
        w += m_ascii[static_cast<unsigned char>(text[i])];
    if (i < text.size()) {
        // Decoded as the painter decodes it, bytes that are not UTF-8 included.
        const QString rest = QString::fromUtf8(text.data() + i, static_cast<qsizetype>(text.size() - i));
        for (const char32_t c : rest.toUcs4())
            w += Advance(c);
    }
    // Rounded up once, after summing: three advances of 6.4 make 19.2 and return 20, not 21.
    return static_cast<int>(std::ceil(w));
}
