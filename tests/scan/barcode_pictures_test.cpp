// The pictures a barcode is read from: the median against a direct count, the noise measure
// against the pages it sorts, and a linear code's rows standing and lying.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QBuffer>

#include "scan/barcode_pictures.h"
#include "separator_pages.h"

namespace scan_test {
namespace {

QImage Grey(const QImage &page) { return page.convertToFormat(QImage::Format_Grayscale8); }

TEST(BarcodePictures, MedianIsTheMiddleOfNineAndKeepsTheEdges)
{
    QImage grey(37, 23, QImage::Format_Grayscale8);
    std::mt19937 random(5);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = static_cast<uchar>(random() % 256);
    const QImage median = scan::Median3(grey);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            int expected = grey.constScanLine(y)[x];
            if (x > 0 && y > 0 && x + 1 < grey.width() && y + 1 < grey.height()) {
                std::vector<int> nine;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) nine.push_back(grey.constScanLine(y + dy)[x + dx]);
                std::nth_element(nine.begin(), nine.begin() + 4, nine.end());
                expected = nine[4];
            }
            ASSERT_EQ(median.constScanLine(y)[x], expected) << x << "," << y;
        }
    // Pictures too small for a neighbourhood come back as they are.
    const QImage thin = grey.copy(0, 0, 2, 5);
    EXPECT_EQ(scan::Median3(thin), thin);
}

TEST(BarcodePictures, NoiseSortsCleanScansFromNoisyOnes)
{
    const QImage page = ContentPage(200, 2);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 60);
    const QImage compressed = QImage::fromData(jpeg, "JPEG");
    const struct {
        const char *what;
        QImage page;
        bool noisy;
    } cases[] = {
        {"clean", page, false},
        {"JPEG 60", compressed, false},
        {"faint grain", WithNoise(page, {6, 0.0005, 0}, 3), false},
        {"feeder", WithNoise(page, kFeederNoise, 3), true},
        {"poor copy", WithNoise(page, kPoorCopyNoise, 3), true},
    };
    // The threshold the reader uses lies between a sensor's grain and a feeder's noise.
    for (const auto &c : cases) EXPECT_EQ(scan::BackgroundNoise(Grey(c.page)) >= 4.0, c.noisy) << c.what;
    EXPECT_EQ(scan::BackgroundNoise(QImage(2, 2, QImage::Format_Grayscale8)), 0);
}

// The columns of a linear code's rows darker than half, for a picture with one dark bar.
std::vector<int> DarkColumns(const QImage &rows)
{
    std::vector<int> dark;
    const int y = rows.height() / 2;
    for (int x = 0; x < rows.width(); ++x)
        if (rows.constScanLine(y)[x] < 96) dark.push_back(x);
    return dark;
}

TEST(BarcodePictures, LinearCodeRowsStandTheBarsAndKeepTheirEdges)
{
    QImage standing(40, 48, QImage::Format_Grayscale8);
    standing.fill(255);
    for (int y = 0; y < standing.height(); ++y) {
        uchar *row = standing.scanLine(y);
        row[10] = row[11] = 0;
        row[12] = 128;  // the bar's edge halfway into this pixel
    }
    const QImage rows = scan::LinearCodeRows(standing, false);
    EXPECT_EQ(rows.size(), QSize(80, 12));
    // Twice as wide, the edge between two pixels kept there (a grey sample), not rounded to a pixel.
    EXPECT_EQ(DarkColumns(rows), (std::vector<int>{20, 21, 22, 23}));
    EXPECT_NEAR(rows.constScanLine(6)[23], 64, 1);
    EXPECT_NEAR(rows.constScanLine(6)[24], 128, 1);
    // Lying bars stand after a quarter turn: rows 10 and 11 of a 40-row picture become its
    // columns 29 and 28.
    QImage lying(48, 40, QImage::Format_Grayscale8);
    lying.fill(255);
    for (int y : {10, 11}) std::fill_n(lying.scanLine(y), lying.width(), uchar{0});
    const QImage turned = scan::LinearCodeRows(lying, true);
    EXPECT_EQ(turned.size(), QSize(80, 12));
    EXPECT_EQ(DarkColumns(turned), (std::vector<int>{56, 57, 58}));
}

}  // namespace
}  // namespace scan_test
