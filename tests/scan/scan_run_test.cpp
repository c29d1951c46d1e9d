#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>

#include "platform/exceptions.h"
#include "scan/scan_run.h"
#include "support/test_support.h"

namespace {

using scan::ClampByte;

TEST(ScanRun, PageWidthLimit) {
    struct Case {
        QSize page, limited;
    } cases[] = {
        {{2000, 3000}, {2000, 3000}}, {{2001, 3000}, {2000, 2998}}, {{1654, 2339}, {1654, 2339}},
        {{4000, 1}, {2000, 1}},       {{100000, 3}, {2000, 1}},      {{4000, 5657}, {2000, 2828}},
    };
    for (const Case &c : cases) EXPECT_EQ(scan::LimitedPageSize(c.page), c.limited) << c.page.width();
}

TEST(ScanRun, ClampByteAndKernelSums) {
    EXPECT_EQ(ClampByte(2040 / 8), 255);
    EXPECT_EQ(ClampByte(-3), 0);
    EXPECT_EQ(ClampByte(254), 254);
    EXPECT_EQ(ClampByte(1), 1);
    EXPECT_THROW(scan::FilterKernel(18), platform::EArgumentError);
    EXPECT_THROW(scan::FilterKernel(-1), platform::EArgumentError);
    EXPECT_EQ(scan::FilterKernel(3).Divisor, 8);
    EXPECT_EQ(scan::FilterKernel(3).Weights[4], 16);
}

TEST(ScanRun, SharpeningKeepsFlatAreasAndSmallBitmaps) {
    QImage grey(20, 10, QImage::Format_RGB32);
    grey.fill(qRgb(90, 128, 200));
    QImage sharpened = grey;
    scan::TG32SpezialFilter::ApplyFilter(3, sharpened);
    EXPECT_EQ(sharpened, grey);
    for (QSize size : {QSize(2, 40), QSize(40, 2), QSize(1, 1)}) {
        QImage small(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) small.setPixel(x, y, qRgb(x * 50, y * 70, 3));
        QImage filtered = small;
        scan::Convolve3x3(scan::FilterKernel(1).Weights, 1, filtered);
        EXPECT_EQ(filtered, small);
    }
    QImage *none = nullptr;
    EXPECT_THROW(scan::MatchBitmapSize(&grey, none), platform::Exception);
    EXPECT_THROW(scan::MatchBitmapSize(none, &grey), platform::Exception);
}

TEST(ScanRun, FilterOnFileKeepsKind100AndRefusesUnknownKinds) {
    testsupport::TempDir dir;
    const std::string name = (dir.path() / "SHARPEN.BMP").string();
    QImage page(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) page.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
    ASSERT_TRUE(page.save(QString::fromStdString(name), "BMP"));
    const std::string before = testsupport::readFile(name);
    scan::TG32SpezialFilter filter;
    filter.ApplyFilter(100, name);
    EXPECT_EQ(testsupport::readFile(name), before);
    EXPECT_THROW(filter.ApplyFilter(42, name), platform::EArgumentError);
    EXPECT_EQ(testsupport::readFile(name), before);
    filter.ApplyFilter(3, name);
    QImage expected = page;
    scan::TG32SpezialFilter::ApplyFilter(3, expected);
    EXPECT_EQ(QImage(QString::fromStdString(name)).convertToFormat(QImage::Format_RGB32), expected);
}

QImage TestPage(int w, int h) {
    QImage page(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            page.setPixel(x, y, ((x / 7 + y / 11) % 2) ? qRgb(250, 245, 240) : qRgb((x * 5) % 256, (y * 3) % 256, 40));
    return page;
}

int MaxDifference(const QImage &a, const QImage &b, int border) {
    int worst = 0;
    for (int y = border; y < a.height() - border; ++y)
        for (int x = border; x < a.width() - border; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// The sharpening kernel against ImageMagick's convolution with the same weights, inner pixels.
TEST(ScanRun, SharpeningEqualsImageMagick) {
    if (!testsupport::requireTools({"convert"})) return;
    testsupport::TempDir dir;
    const QImage page = TestPage(120, 90);
    const std::string in = (dir.path() / "in.png").string(), out = (dir.path() / "out.png").string();
    ASSERT_TRUE(page.save(QString::fromStdString(in)));
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert " + in +
                                      " -define convolve:scale=0.125 -morphology Convolve "
                                      "'3x3:-1,-1,-1,-1,16,-1,-1,-1,-1' " + out),
              0);
    QImage ours = page;
    scan::TG32SpezialFilter::ApplyFilter(3, ours);
    const QImage theirs = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_LE(MaxDifference(ours, theirs, 1), 1);
}

// The width limit's Lanczos against ImageMagick's Lanczos resize.
TEST(ScanRun, LanczosNearImageMagick) {
    if (!testsupport::requireTools({"convert"})) return;
    testsupport::TempDir dir;
    QImage page(2400, 300, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) page.setPixel(x, y, qRgb((x * 255) / 2399, (y * 255) / 299, ((x + y) / 40) % 2 ? 220 : 30));
    const std::string in = (dir.path() / "in.png").string(), out = (dir.path() / "out.png").string();
    ASSERT_TRUE(page.save(QString::fromStdString(in)));
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert " + in + " -filter Lanczos -resize 2000x250! " + out), 0);
    const QImage ours = scan::LimitPageWidth(page);
    const QImage theirs = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ours.size(), QSize(2000, 250));
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_LE(MaxDifference(ours, theirs, 3), 3);
}

}  // namespace
