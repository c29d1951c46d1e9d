/*
 * Tests page preparation on pages drawn with Qt and converted by ocrtest::ToDib. The orientation
 * detector reports the clockwise turn that brings a page upright, and TurnPage applies that turn.
 * Straighten measures a small tilt and removes it. MeasureBlank decides whether a page carries
 * ink. One case reads a turned-back page with TRecognizer, so the test checks that the content
 * comes back and not only the size.
 */
#include "ocr/page_prep.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>

#include "ocr/made_page.h"
#include "ocr/recognizer.h"

namespace {

// Enough lines of text for the orientation detector to be sure, on a small page.
QImage OrientationPage()
{
    std::vector<std::string> lines = ocrtest::GermanLines();
    lines.insert(lines.end(), {"Mit freundlichen Grüßen aus Köln", "Ihre Buchhaltung am Ring"});
    return ocrtest::TextPage(lines, 1100, 620);
}

// Joins every recognised word followed by a space, so a caller can search the result with find;
// the text keeps a trailing space and is empty when nothing is read.
std::string Read(const platform::Dib &page)
{
    ocr::TRecognizer recognizer;
    std::string text;
    for (const auto &word : recognizer.Recognize(page)) text += word.Text + " ";
    return text;
}

}  // namespace

TEST(OcrOrientation, TurnedPagesAreTurnedBackUpright)
{
    ocr::TOrientationDetector detector;
    const QImage upright = OrientationPage();
    EXPECT_EQ(detector.UprightTurn(ocrtest::ToDib(upright)), 0);
    for (const int turn : {90, 180, 270}) {
        SCOPED_TRACE(turn);
        const platform::Dib turned = ocrtest::ToDib(ocrtest::Turned(upright, turn));
        const int back = detector.UprightTurn(turned);
        // The expected answer is the complementary turn: 90 gives 270, 180 gives 180, 270 gives
        // 90, and the modulo keeps the upright case at 0 rather than 360.
        EXPECT_EQ(back, (360 - turn) % 360);
        const platform::Dib fixed = ocr::TurnPage(turned, back);
        // Turning back must restore the upright width and height, so a quarter turn has to swap
        // them.
        EXPECT_EQ(fixed.Width(), upright.width());
        EXPECT_EQ(fixed.Height(), upright.height());
    }
    // After turning by 90 and back by 270, the name on the first line must be read again.
    const platform::Dib fixed = ocr::TurnPage(ocrtest::ToDib(ocrtest::Turned(upright, 90)), 270);
    EXPECT_NE(Read(fixed).find("Müller"), std::string::npos);
}

TEST(OcrOrientation, TurnPageKeepsPixelsAndSwapsResolution)
{
    platform::Dib dib;
    // The horizontal and vertical resolutions differ (200 and 100) so that the swap after a
    // quarter turn shows in XDpi and YDpi.
    dib.NewImage(3, 2, platform::dfTrueColor, nullptr, 200, 100);
    dib.SetPixel(0, 0, 0xFF0000);
    dib.SetPixel(2, 1, 0x0000FF);
    const platform::Dib right = ocr::TurnPage(dib, 90);
    ASSERT_EQ(right.Width(), 2);
    ASSERT_EQ(right.Height(), 3);
    EXPECT_EQ(right.GetPixel(1, 0), 0xFF0000u);  // top left goes to the top right
    // A clockwise quarter turn maps (x, y) to (oldHeight - 1 - y, x): (2, 1) goes to (1 - 1, 2) =
    // (0, 2).
    EXPECT_EQ(right.GetPixel(0, 2), 0x0000FFu);
    EXPECT_EQ(right.XDpi(), 100);
    EXPECT_EQ(right.YDpi(), 200);
    const platform::Dib down = ocr::TurnPage(dib, 180);
    // A half turn maps (x, y) to (width - 1 - x, height - 1 - y): (0, 0) goes to (2, 1).
    EXPECT_EQ(down.GetPixel(2, 1), 0xFF0000u);
    EXPECT_EQ(ocr::TurnPage(dib, 0), dib);
    EXPECT_EQ(ocr::TurnPage(dib, 360), dib);
}

TEST(OcrSkew, TiltedPagesAreStraightened)
{
    const QImage upright = ocrtest::TextPage(ocrtest::GermanLines(), 1100, 420);
    // Starting at 1 shows that Straighten writes 0 for a level page rather than leaving the value
    // as it was.
    double angle = 1;
    ocr::Straighten(ocrtest::ToDib(upright), &angle);
    EXPECT_EQ(angle, 0);
    for (const double tilt : {2.0, -3.0}) {
        SCOPED_TRACE(tilt);
        const platform::Dib straight = ocr::Straighten(ocrtest::ToDib(ocrtest::Turned(upright, tilt)), &angle);
        // The reported angle is the correction, so it is the negative of the tilt, within a
        // quarter degree.
        EXPECT_NEAR(angle, -tilt, 0.25);
        // Straightened again, what is left is below the measure's step.
        double rest = 0;
        ocr::Straighten(straight, &rest);
        EXPECT_LT(std::fabs(rest), 0.3);
        EXPECT_EQ(straight.XDpi(), 200);
    }
}

// A duplex back with print showing through from the front, dust, a scanner's dark edge: blank.
// A single word, or a page of text: not blank.
TEST(OcrBlank, BlankBacksAndPagesWithInk)
{
    const int w = 800, h = 1100;
    const auto paper = [&] {
        QImage page(w, h, QImage::Format_Grayscale8);
        // The paper is a light grey of 246, not white, as a scan would show it.
        page.fill(QColor(246, 246, 246));
        return page;
    };
    QImage bleed = paper();
    {
        QPainter p(&bleed);
        const QImage front = ocrtest::TextPage(ocrtest::GermanLines(), w, h).mirrored(true, false);
        // Every dark pixel of the mirrored front becomes a faint grey of 205.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (qGray(front.pixel(x, y)) < 128) bleed.setPixel(x, y, qRgb(205, 205, 205));
    }
    QImage dust = paper();
    {
        // The fixed seed draws the same dust on every run.
        QRandomGenerator random(7);
        QPainter p(&dust);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // 150 squares of 2 by 2 pixels, so the specks cover at most 600 pixels.
        for (int i = 0; i < 150; ++i) p.drawRect(random.bounded(w), random.bounded(h), 2, 2);
        p.fillRect(0, 0, 20, h, Qt::black);  // the feeder's edge
    }
    QImage word = paper();
    {
        QPainter p(&word);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(33);
        p.setFont(font);
        p.drawText(300, 500, QStringLiteral("Anlage"));
    }
    const struct {
        const char *name;
        QImage page;
        bool blank;
    } cases[] = {
        {"white", paper(), true},
        {"bleed-through", bleed, true},
        {"dust and edge", dust, true},
        {"one word", word, false},
        {"text", ocrtest::TextPage(ocrtest::GermanLines(), w, h), false},
    };
    for (const auto &c : cases) {
        const ocr::TBlankMeasure measure = ocr::MeasureBlank(ocrtest::ToDib(c.page));
        // On failure the message shows the measured ink share of the case.
        EXPECT_EQ(measure.Blank, c.blank) << c.name << ": ink share " << measure.InkShare;
    }
    // A default-constructed, empty Dib counts as blank.
    EXPECT_TRUE(ocr::IsBlankPage(platform::Dib()));
}
