#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_files.h"
#include "platform/qt/lanczos.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

namespace {

TEST(PreviewFiles, ExtensionTablesIgnoreCase)
{
    EXPECT_TRUE(explorer::IsTextFile("/a/x.TXT"));
    EXPECT_TRUE(explorer::IsTextFile("/a/Brief.Rtf"));
    EXPECT_FALSE(explorer::IsTextFile("/a/x.pdf"));
    EXPECT_TRUE(explorer::IsImageFile("/a/Foto.JPEG"));
    EXPECT_FALSE(explorer::IsImageFile("/a/jpeg"));
}

TEST(PreviewFiles, TextEncodings)
{
    struct Case {
        const char *name;
        std::string bytes;
        QString text;
    } cases[] = {
        {"utf8", "Gr\xC3\xBC\xC3\x9F" "e", QString::fromUtf8("Grüße")},
        {"utf8 bom", "\xEF\xBB\xBFK\xC3\xB6ln", QString::fromUtf8("Köln")},
        {"cp1252", "Gr\xFC\xDF" "e \x80", QString::fromUtf8("Grüße €")},
        {"utf16le", std::string("\xFF\xFE" "A\0\xE4\0", 6), QString::fromUtf8("Aä")},
        {"utf16be", std::string("\xFE\xFF\0A\0\xE4", 6), QString::fromUtf8("Aä")},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::DecodeTextFile(c.bytes), c.text) << c.name;
}

TEST(PreviewFiles, RtfFilesShowAsRichText)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "a.rtf", "{\\rtf1 Hello {\\b world}\\par}");
    testsupport::writeFile(dir / "b.txt", "{plain}");
    QTextDocument doc;
    ASSERT_TRUE(explorer::LoadTextPreview(doc, (dir / "a.rtf").string()));
    EXPECT_EQ(doc.toPlainText().trimmed(), "Hello world");
    ASSERT_TRUE(explorer::LoadTextPreview(doc, (dir / "b.txt").string()));
    EXPECT_EQ(doc.toPlainText(), "{plain}");
    EXPECT_FALSE(explorer::LoadTextPreview(doc, (dir / "missing.txt").string()));
}

TEST(TextPreview, LargeFilesShowTheirBeginningCutBetweenCharacters)
{
    testsupport::TempDir dir;
    // "ä" (two bytes) straddles the limit; the cut drops it whole.
    std::string text(explorer::kTextPreviewLimit - 1, 'a');
    text += "\xC3\xA4 and more after the limit";
    testsupport::writeFile(dir / "big.csv", text);
    QTextDocument doc;
    ASSERT_TRUE(explorer::LoadTextPreview(doc, (dir / "big.csv").string()));
    QString shown = doc.toPlainText();
    shown.remove(u'\n');  // the one long line is shown cut into lines
    EXPECT_EQ(shown.size(), static_cast<qsizetype>(explorer::kTextPreviewLimit - 1));
    EXPECT_EQ(shown.count(u'a'), shown.size());
}

// A single line of megabytes is laid out in pieces no longer than the preview's line limit, cut
// after a blank where one is near, never inside a character; all of the text is still shown.
TEST(TextPreview, VeryLongLinesAreCutForTheView)
{
    const qsizetype limit = explorer::kPreviewLineLimit;
    std::string words;
    while (words.size() < 3 * static_cast<std::size_t>(limit)) words += "word ";
    std::string emoji = std::string(static_cast<std::size_t>(limit) - 1, 'x') + "\xF0\x9F\x98\x80" + "tail";
    struct Case {
        const char *name;
        std::string text;
        int blocks;
    } cases[] = {
        {"short lines stay", "one\ntwo\nthree", 3},
        {"words", words, 4},
        {"no blanks", std::string(static_cast<std::size_t>(3 * limit), 'z'), 3},
        {"pair at the cut", emoji, 2},
        {"long line among short ones", "a\n" + std::string(static_cast<std::size_t>(limit) + 1, 'q') + "\nb", 4},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(dir / "t.txt", c.text);
        QTextDocument doc;
        ASSERT_TRUE(explorer::LoadTextPreview(doc, (dir / "t.txt").string()));
        EXPECT_EQ(doc.blockCount(), c.blocks);
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) EXPECT_LE(b.length() - 1, limit);
        QString shown = doc.toPlainText();
        shown.remove(u'\n');
        QString expected = QString::fromUtf8(c.text);
        expected.remove(u'\n').remove(u'\r');
        EXPECT_EQ(shown, expected);
    }
}

TEST(Lanczos, ShrinksWithoutShiftingOrLosingContrast)
{
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).fillRect(100, 50, 200, 100, Qt::black);
    QImage half = platform::LanczosResample(page, QSize(200, 100));
    ASSERT_EQ(half.size(), QSize(200, 100));
    EXPECT_EQ(qGray(half.pixel(100, 50)), 0);     // inside the box
    EXPECT_EQ(qGray(half.pixel(10, 10)), 255);    // far outside
    EXPECT_LT(qGray(half.pixel(50, 50)), 140);    // the edge at 50 stays where it was
    EXPECT_GT(qGray(half.pixel(48, 50)), 200);
    EXPECT_TRUE(platform::LanczosResample(QImage(), QSize(10, 10)).isNull());
}

TEST(ImageView, FitZoomRotateFlip)
{
    explorer::ImageView view;
    view.resize(820 + 2 * view.frameWidth(), 620 + 2 * view.frameWidth());
    view.show();
    QImage a4(595, 842, QImage::Format_RGB32);
    a4.fill(Qt::white);
    view.SetPicture(a4);
    view.FitToView();
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0);  // never enlarged
    view.SetPicture(QImage(1654, 2339, QImage::Format_RGB32));
    view.FitToView();
    // The page fills the width beside the scroll bar its height needs.
    EXPECT_NEAR(view.Scale(), (800.0 - view.verticalScrollBar()->sizeHint().width()) / 1654, 0.001);

    for (int i = 0; i < 300; ++i) view.ZoomStep(true);
    EXPECT_DOUBLE_EQ(view.Scale(), 10.0);
    for (int i = 0; i < 300; ++i) view.ZoomStep(false);
    EXPECT_NEAR(view.Scale(), 0.1, 1e-12);
    view.SetScale(1.0);
    view.ZoomStep(true);
    EXPECT_NEAR(view.Scale(), std::pow(10.0, 0.01), 1e-12);

    QImage marked(4, 2, QImage::Format_RGB32);
    marked.fill(Qt::white);
    marked.setPixel(0, 0, qRgb(255, 0, 0));
    view.SetPicture(marked);
    view.Rotate90();
    EXPECT_EQ(view.Picture().size(), QSize(2, 4));
    EXPECT_EQ(view.Picture().pixel(1, 0), qRgb(255, 0, 0));  // top-left went to the top-right
    view.FlipVertical();
    EXPECT_EQ(view.Picture().pixel(1, 3), qRgb(255, 0, 0));

    testsupport::TempDir dir;
    EXPECT_FALSE(view.LoadPicture(QString::fromStdString((dir / "missing.png").string())));
    EXPECT_EQ(view.Picture().size(), QSize(2, 4)) << "a picture that fails to load leaves the old one";
}

// Counts the resizes of a widget.
class ResizeCounter final : public QObject {
public:
    int resizes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) ++resizes;
        return false;
    }
};

// Fitting once showed a scroll bar, which narrowed the view and the next fit hid it again, without
// end. At every size the view comes to rest after its first fit: later event-loop turns neither
// resize it nor change the scale.
TEST(ImageView, AFittedPageComesToRest)
{
    const QSize pages[] = {{842, 595}, {595, 842}};
    int sizes = 0;
    for (const QSize page : pages) {
        for (int width = 380; width <= 720; width += 17) {
            for (int height = 300; height <= 700; height += 23) {
                explorer::ImageView view;
                view.resize(width, height);
                view.show();
                QImage picture(page, QImage::Format_RGB32);
                picture.fill(Qt::white);
                view.SetPicture(picture);
                view.FitToView();
                for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
                ResizeCounter counter;
                view.viewport()->installEventFilter(&counter);
                const double scale = view.Scale();
                for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
                ASSERT_EQ(counter.resizes, 0) << page.width() << "x" << page.height() << " at " << width << "x" << height;
                ASSERT_EQ(view.Scale(), scale) << page.width() << "x" << page.height() << " at " << width << "x" << height;
                ++sizes;
            }
        }
    }
    EXPECT_GT(sizes, 500);
}

// Zooming in shows scroll bars, which narrow the viewport: that resize once refitted the page, so
// 1:1 and every wheel step were undone at once. Only a new size of the view itself refits.
TEST(ImageView, ZoomOutlivesTheScrollBarsItShows)
{
    explorer::ImageView view;
    view.resize(400, 300);
    view.show();
    QImage page(595, 842, QImage::Format_RGB32);
    page.fill(Qt::white);
    view.SetPicture(page);
    view.FitToView();
    const auto settle = [] {
        for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    };
    settle();
    const double fitted = view.Scale();
    ASSERT_LT(fitted, 1.0);

    view.SetScale(1.0);  // the 1:1 button
    settle();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0) << "1:1 was undone";

    view.FitToView();
    settle();
    QWheelEvent up(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    for (int step = 0; step < 30; ++step) QApplication::sendEvent(view.viewport(), &up);
    settle();
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_NEAR(view.Scale(), fitted * std::pow(10.0, 0.3), 0.02) << "the wheel steps were undone";

    // A new size of the view refits; so does a turned page.
    view.resize(600, 500);
    settle();
    EXPECT_LE(view.Scale(), 1.0) << "not refitted";
    const double before = view.Scale();
    view.SetScale(1.0);
    view.Rotate90();
    settle();
    EXPECT_LT(view.Scale(), 1.0);
    EXPECT_NE(view.Scale(), before);
}

TEST(ImageView, WheelZoomsAndDoubleClickOpens)
{
    explorer::ImageView view;
    view.resize(300, 300);
    view.show();
    view.SetPicture(QImage(100, 100, QImage::Format_RGB32));
    QWheelEvent up(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &up);
    EXPECT_GT(view.Scale(), 1.0);
    int opened = 0;
    QObject::connect(&view, &explorer::ImageView::doubleClicked, [&] { ++opened; });
    QTest::mouseDClick(view.viewport(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

}  // namespace
