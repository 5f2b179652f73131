// Texts that differ look different once drawn: two paths of right-to-left names, drawn as a
// question draws them, differ by far more than anti-aliasing, and each reads left to right.

#include "Ansi.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QImage Drawn(const std::string& path)
{
    CString shown(path);
    AnsiEscapeControls(shown);
    QLabel label(QString::fromUtf8(shown.GetString(), shown.GetLength()));
    label.setTextFormat(Qt::PlainText);
    label.adjustSize();
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ by more than anti-aliasing could make them.
int Differing(const QImage& a, const QImage& b)
{
    int n = std::abs(a.width() - b.width()) * a.height();
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96;
    return n;
}

// Whether the shown path reads left to right as a question lays it out: every letter of a
// component lies between the separators around it, whatever direction the letters take.
bool ReadsLeftToRight(const std::string& path)
{
    CString shown(path);
    AnsiEscapeControls(shown);
    const QString text = QString::fromUtf8(shown.GetString(), shown.GetLength());
    QTextLayout layout(text, QApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<qreal> separators; // where each separator stands
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == u'\\')
            separators.push_back(line.cursorToX(i));
    std::size_t nComponent = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++nComponent;
            continue;
        }
        if (text[i] == QChar(0x2068) || text[i] == QChar(0x2069))
            continue;
        // The letter's own span: from the cursor before it to the cursor after it.
        const qreal a = line.cursorToX(i), b = line.cursorToX(i + 1);
        const qreal left = std::min(a, b), right = std::max(a, b);
        if ((nComponent > 0 && left < separators[nComponent - 1] - 0.5) ||
            (nComponent < separators.size() && right > separators[nComponent] + 0.5))
            return false;
    }
    return true;
}

} // namespace

TEST(DrawnText, PathsOfRightToLeftNamesReadApart)
{
    // The same letters in other components: drawn without isolation, each path's right-to-left
    // run is reordered across its separators and the two are drawn alike.
    const QImage a = Drawn("c:\\\xd7\xa9\\\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9.txt");
    const QImage b = Drawn("c:\\\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\\\xd7\xa9.txt");
    const int n = Differing(a, b);
    std::printf("two paths of right-to-left names: %d pixels differ\n", n);
    EXPECT_GT(n, 30);
    EXPECT_TRUE(ReadsLeftToRight("c:\\\xd7\xa9\\\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9.txt"));
    EXPECT_TRUE(ReadsLeftToRight("c:\\\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\xd7\xa9\\\xd7\xa9.txt"));
    EXPECT_TRUE(ReadsLeftToRight("c:\\\xd8\xb5\xd9\x88\xd8\xb1\\2023\\\xd9\x85\xd9\x84\xd9\x81.txt")); // Arabic, digits between
}

TEST(DrawnText, PathsThatDrewAlikeDrawApart)
{
    // Pairs of different paths that were drawn alike, one pair of each kind: as a question draws
    // them, they differ by far more than anti-aliasing (which draws one text the same each time).
    struct CPair {
        const char* what;
        std::string a;
        std::string b;
    };
    const CPair pairs[] = {
        {"right-to-left names", "c:\\\xd7\xa9\\\xd7\xa9\xd7\xa9\xd7\xa9.txt", "c:\\\xd7\xa9\xd7\xa9\xd7\xa9\\\xd7\xa9.txt"},
        {"a look-alike of the separator", "c:\\photos\\2023\\x", "c:\\photos\xe2\xa7\xb5" "2023\\x"},
        {"two look-alikes without a glyph", "c:\\a\xe2\xa7\xb5" "b", "c:\\a\xef\xb9\xa8" "b"},
        {"two characters without a glyph", "c:\\\xf0\x93\x80\x80", "c:\\\xf0\x93\x80\x81"},
        {"composed and decomposed", "c:\\caf\xc3\xa9", "c:\\cafe\xcc\x81"},
        {"a trailing blank", "c:\\dup.txt", "c:\\dup.txt "},
        {"a leading blank", "c:\\dup.txt", "c:\\ dup.txt"},
    };
    for (const CPair& pair : pairs) {
        EXPECT_EQ(Differing(Drawn(pair.a), Drawn(pair.a)), 0) << pair.what;
        const int n = Differing(Drawn(pair.a), Drawn(pair.b));
        std::printf("%s: %d pixels differ\n", pair.what, n);
        EXPECT_GT(n, 8) << pair.what;
    }
}

TEST(DrawnText, CharactersWithoutAGlyphShowAsTheirCodePoint)
{
    // Assigned characters that no font here draws (an Egyptian hieroglyph, a Javanese letter)
    // would be boxes, alike: they show as their code point. Those the fonts draw stay.
    const std::pair<std::string, std::string> cases[] = {
        {"x\xf0\x93\x80\x80y", "x‹13000›y"},
        {"x\xea\xa6\x80y", "x‹A980›y"},
        {"caf\xc3\xa9 \xce\xb1", "caf\xc3\xa9 \xce\xb1"},
    };
    for (const auto& [name, shown] : cases) {
        CString s(name);
        AnsiEscapeControls(s);
        EXPECT_EQ(s.View(), shown) << name;
    }
}
