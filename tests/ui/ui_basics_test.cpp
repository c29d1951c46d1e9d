// Colours, fonts, colour attributes, gradients and the system icons.

#include "ui/color.h"
#include "ui/font.h"
#include "ui/gradient_rect.h"
#include "ui/html_colors.h"
#include "platform/qt/qstr.h"
#include "ui/qt_translations.h"
#include "ui/system_image_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

namespace {

using platform::TColor;

// TColor keeps red in the low byte and blue in the high one, so 0x00336699 becomes red 0x99, green
// 0x66, blue 0x33.
TEST(Color, PlainColoursAreBlueGreenRed) {
    EXPECT_EQ(ui::ColorToQColor(platform::clRed), QColor(255, 0, 0));
    EXPECT_EQ(ui::ColorToQColor(platform::clNavy), QColor(0, 0, 128));
    EXPECT_EQ(ui::ColorToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    // clNone maps to a fully transparent colour.
    EXPECT_EQ(ui::ColorToQColor(platform::clNone).alpha(), 0);
}

// System colours resolve through the running application's palette, so the expected values are
// read from that palette rather than fixed.
TEST(Color, SystemColoursFollowThePalette) {
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(ui::ColorToQColor(platform::clHighlight), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(ui::ColorToQColor(platform::clBtnFace), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ui::ColorToQColor(platform::clGrayText), palette.color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(ui::ColorToQColor(platform::clInfoBk), palette.color(QPalette::Active, QPalette::ToolTipBase));
    // No palette role: the classic scheme.
    EXPECT_EQ(ui::ColorToQColor(platform::clActiveCaption), QColor(10, 36, 106));
    // The other encoding of system colours (0xFF0000xx) and an index past the table.
    EXPECT_EQ(ui::ColorToRGB(static_cast<TColor>(0xFF00000D)), ui::ColorToRGB(platform::clHighlight));
    EXPECT_EQ(ui::ColorToRGB(static_cast<TColor>(0x800000FF)), platform::clBlack);
}

// Sizes and pixel heights convert at 96 pixels per 72 points: size 8 gives 10.67, rounded to 11
// pixels; size 10 gives 13.33, rounded to 13; height -16 (negative means pixels) gives size 12.
TEST(Font, HeightAndSizeAsTheClassLibraryCountsThem) {
    QFont font;
    ui::SetFontSize(font, 8);
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(ui::FontSize(font), 8);
    ui::SetFontSize(font, 10);
    EXPECT_EQ(font.pixelSize(), 13);
    ui::SetFontHeight(font, -16);
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(ui::FontHeight(font), -16);
    EXPECT_EQ(ui::FontSize(font), 12);
}

// #RRGGBB comes back in TColor's reversed byte order, so #123456 becomes 0x563412. "#12" keeps the
// digits it has. A bare "#", a non-hex digit or five digits all give 0.
TEST(HtmlColors, HexValues) {
    const std::pair<const char *, TColor> cases[] = {
        {"#ff0000", 0x0000FF}, {"#FF0000", 0x0000FF}, {"#00Ff00", 0x00FF00}, {"#123456", 0x563412},
        {"#12", 0x000012},     {"#", 0},               {"#ZZ0000", 0},         {"#0000A", 0},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(ui::HtmlHexColor(QString::fromUtf8(text)), value) << text;
}

// Lookup ignores case. An unknown name and the empty string both fall back to clBlack.
TEST(HtmlColors, NamesWithoutCase) {
    EXPECT_EQ(ui::HtmlColorByName(u"clRed"), platform::clRed);
    EXPECT_EQ(ui::HtmlColorByName(u"CLBTNFACE"), platform::clBtnFace);
    EXPECT_EQ(ui::HtmlColorByName(u"clgraytext"), platform::clGrayText);
    EXPECT_EQ(ui::HtmlColorByName(u"clbackground"), platform::clBackground);
    EXPECT_EQ(ui::HtmlColorByName(u"clMoneyGreen"), platform::clBlack);
    EXPECT_EQ(ui::HtmlColorByName(u""), platform::clBlack);
}

// Four bands of two pixels each run from black to white across the eight-pixel width.
TEST(GradientRect, BandsRoundHalfToEven) {
    QImage image(8, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ui::TCanvas canvas;
    canvas.Painter = &painter;
    ui::GradientRect(canvas, platform::clBlack, platform::clWhite, 4, image.rect(), true);
    painter.end();
    // Band n is 255 * n / 4: 0, 63.75, 127.5, 191.25.
    const int expected[] = {0, 0, 64, 64, 128, 128, 191, 191};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(image.pixelColor(x, 1).red(), expected[x]) << x;
    // The canvas brush is left at the colour of the last band drawn.
    EXPECT_EQ(canvas.BrushColor, platform::RGB(191, 191, 191));
}

// With zero steps the bottom-right pixel still shows the start colour, red, so no blend toward
// blue reaches it.
TEST(GradientRect, VerticalAndZeroSteps) {
    QImage image(2, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ui::TCanvas canvas;
    canvas.Painter = &painter;
    ui::GradientRect(canvas, platform::clRed, platform::clBlue, 0, image.rect(), false);
    painter.end();
    EXPECT_EQ(image.pixelColor(1, 5), QColor(255, 0, 0));
}

// The shared list hands out one index per file type. .pdf and .PDF match, and a file that does not
// exist still gets its type's index. A folder and a .txt file each get a different index. The
// small and large lists hold the same count at 16 and 32 pixels.
TEST(SystemImageList, OneIndexPerFileType) {
    testsupport::TempDir dir;
    const QString folder = platform::toQString(dir.path());
    ui::SystemImageList &list = ui::SystemImageList::Instance();
    const int pdf = list.IconIndex(folder + QStringLiteral("/missing.pdf"));
    EXPECT_EQ(list.IconIndex(folder + QStringLiteral("/other.PDF")), pdf);
    const int dirIndex = list.IconIndex(folder);
    EXPECT_NE(dirIndex, pdf);
    EXPECT_NE(list.IconIndex(folder + QStringLiteral("/notes.txt")), pdf);
    EXPECT_EQ(list.Small().Count(), list.Large().Count());
    EXPECT_EQ(list.Small().Width(), 16);
    EXPECT_EQ(list.Large().Image(pdf).width(), 32);
}

// Existing files get their type's own picture from the icon theme, not one blank page for all.
TEST(SystemImageList, EachFileTypeHasItsOwnPicture) {
    testsupport::TempDir dir;
    const QString folder = platform::toQString(dir.path());
    ui::SystemImageList &list = ui::SystemImageList::Instance();
    QList<QImage> pictures;
    for (const char *name : {"a.pdf", "b.jpg", "c.txt", "d.mp3"}) {
        // Each file is written first so that it exists when its icon is looked up.
        testsupport::writeFile(dir / name, "x");
        pictures << list.Small().Image(list.IconIndex(folder + u'/' + QString::fromLatin1(name))).toImage();
    }
    pictures << list.Small().Image(list.IconIndex(folder)).toImage();
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // A picture counts as blank when both sampled pixels are fully transparent. Every picture
        // is then compared with each earlier one.
        EXPECT_NE(pictures[i].pixelColor(8, 8).alpha() + pictures[i].pixelColor(4, 8).alpha(), 0) << i << " is blank";
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j << " look alike";
    }
}

}  // namespace

namespace {

// Qt's own buttons and dialogs speak German once the catalogues are in.
TEST(QtTranslations, QtsOwnTextsComeInGerman) {
    // A null result means the German catalogues could not be loaded. The returned translator is
    // owned here for the length of this test.
    const std::unique_ptr<QTranslator> german = ui::InstallQtTranslations();
    ASSERT_NE(german, nullptr) << "Qt's German catalogues are missing (qt6-translations-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), "Drucken");
}

}  // namespace
