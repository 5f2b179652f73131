// Every palette legible: the list's text and ground come from the desktop's palette, light or
// dark; dialogs and message boxes take the program's grey on a light desktop and the desktop's
// own ground on a dark one; the toolbar's images read on the buttons' face. Checked in pixels.

#include "AppFixture.h"
#include "CDC.h"
#include "PaintRecorder.h"
#include "CDialog.h"
#include "DrivesDlg.h"
#include "MainFrame.h"
#include "MemoryFileSystem.h"
#include "MessageBox.h"
#include "PlatformAccess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

int Luminance(QColor c) { return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000; }
int Contrast(QColor a, QColor b) { return std::abs(Luminance(a) - Luminance(b)); }
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

int MaxContrast(const QImage& image, QColor ground)
{
    int nMax = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            nMax = std::max(nMax, Contrast(image.pixelColor(x, y), ground));
    return nMax;
}

// The share of an image's ink (what is not its ground) that stands out from the ground.
double InkThatReads(const QImage& image, QColor ground)
{
    int nInk = 0;
    int nReads = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel != ground) {
                ++nInk;
                nReads += Contrast(pixel, ground) >= 60;
            }
    return nInk ? static_cast<double>(nReads) / nInk : 1.0;
}

// The desktop's palette for the scope of a test.
class CPaletteScope {
public:
    explicit CPaletteScope(const QPalette& palette) : m_previous(QApplication::palette()) { QApplication::setPalette(palette); }
    ~CPaletteScope() { QApplication::setPalette(m_previous); }

private:
    QPalette m_previous;
};

QPalette Dark()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 45));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Button, QColor(50, 50, 50));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    return p;
}

} // namespace

TEST(Palette, TheListAndTheDialogReadInALightAndADarkTheme)
{
    struct Case {
        const char* what;
        QPalette palette;
    };
    for (const Case& c : {Case{"light", QApplication::style()->standardPalette()}, Case{"dark", Dark()}}) {
        SCOPED_TRACE(c.what);
        const CPaletteScope theme(c.palette);
        CAppFixture app;
        for (int i = 0; i < 2; ++i) // of lines of one name, the one found later goes first
            app.Doc()->m_duplicates.Append(std::make_unique<CFileEntry>(CString("NAME"), 0, 0, 1, CString("c:\\d\\"), i),
                                           static_cast<std::uint32_t>(2 - i));
        const QColor base = c.palette.color(QPalette::Base);
        const QColor text = c.palette.color(QPalette::Text);

        // As drawn: ordinary lines the palette's text on its ground, highlighted ones the inverse.
        CPaintRecorder r;
        app.View()->UpdateWindow();
        ASSERT_EQ(r.texts.size(), 8u);
        for (std::size_t i = 0; i < r.texts.size(); ++i) {
            const bool bHighlighted = i >= 4;
            EXPECT_EQ(ToQColor(r.texts[i].crText), bHighlighted ? base : text);
            EXPECT_EQ(ToQColor(r.texts[i].crBk), bHighlighted ? text : base);
        }
        // In pixels: the first line's cells lie on the view's own ground, and its text stands out.
        const QImage image = app.View()->GetWidget(AfxPlatformKey())->grab().toImage();
        const int nHeight = app.View()->m_tm.tmHeight;
        int nMaxContrast = 0;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < 20 * app.View()->m_tm.tmAveCharWidth; ++x)
                nMaxContrast = std::max(nMaxContrast, Contrast(image.pixelColor(x, y), base));
        EXPECT_EQ(image.pixelColor(2, nHeight - 1), base);
        EXPECT_GT(nMaxContrast, 120);

        // The toolbar images' grey ground is the buttons' own face, and at least half of their
        // ink stands out from it (on a dark face, before: none of the About button's).
        auto* pFrame = static_cast<CMainFrame*>(AfxGetApp()->m_pMainWnd);
        const QColor face = c.palette.color(QPalette::Button);
        for (const auto& b : pFrame->m_wndToolBar.GetButtons(AfxPlatformKey())) {
            const QImage icon = b.pButton->icon().pixmap(16, 15).toImage();
            EXPECT_EQ(icon.pixelColor(0, 0), face) << b.nID;
            EXPECT_GE(InkThatReads(icon, face), 0.5) << b.nID; // 0.68 to 1 on the light face
        }

        // Select Drives and a message box: a ground dark on a dark desktop, the grey asked for on
        // a light one; the drive list's text and the box's text read on their grounds.
        const QColor expectedGround = c.palette.color(QPalette::Window).lightness() < 128 ? c.palette.color(QPalette::Window)
                                                                                          : QColor(192, 192, 192);
        CMemoryFileSystem mem;
        CFileSystemOverride use(mem);
        mem.AddDirectory("c:\\");
        int nListContrast = 0;
        QImage dialog;
        CDialog::CDriverScope driver([&](CDialog& d) {
            auto* pList = qobject_cast<QListWidget*>(d.GetControlWidget(AfxPlatformKey(), IDC_DRIVELIST));
            if (pList)
                nListContrast = MaxContrast(pList->viewport()->grab().toImage(), pList->palette().color(QPalette::Base));
            dialog = d.GetWidget(AfxPlatformKey())->grab().toImage();
            d.EndDialog(IDCANCEL);
        });
        app.PostCommand(ID_FILE_DRIVES);
        app.Pump();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(dialog.pixelColor(1, 1), expectedGround);
        EXPECT_GT(nListContrast, 120);

        QImage box;
        QTimer::singleShot(0, [&] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(pBox, nullptr);
            box = pBox->grab().toImage();
            pBox->done(QMessageBox::Ok);
        });
        AfxMessageBox("Cannot find the help file x.", MB_OK | MB_ICONEXCLAMATION);
        ASSERT_FALSE(box.isNull());
        EXPECT_EQ(box.pixelColor(1, 1), expectedGround);
        EXPECT_GT(MaxContrast(box, expectedGround), 120);
    }
}
