#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include "platform/file_fault.h"
#include "scan/image_to_pdf.h"
#include "ui/html_label.h"
#include "rendered_page.h"
#include "support/test_support.h"

namespace {

using scan::FlowPictures;
using scan::TPicturePlace;

// A4 at 96 pixels per inch: 793 x 1123 canvas units.
TEST(ImageToPdf, PictureFlow) {
    struct Case {
        const char *what;
        std::vector<QSize> pictures;
        std::vector<TPicturePlace> places;
    } cases[] = {
        {"full pages", {{1654, 2339}, {1654, 2339}}, {{0, 0, {793, 1121}}, {1, 0, {793, 1121}}}},
        {"short pictures share a page", {{1654, 800}, {1654, 800}, {1654, 800}},
         {{0, 0, {793, 384}}, {0, 384, {793, 384}}, {1, 0, {793, 384}}}},
        {"legal page fitted by height", {{1700, 2800}}, {{0, 0, {682, 1123}}}},
        {"empty picture keeps its size", {{0, 0}, {2000, 2828}}, {{0, 0, {0, 0}}, {0, 0, {793, 1121}}}},
    };
    for (const Case &c : cases) {
        const std::vector<TPicturePlace> got = FlowPictures(c.pictures, 793, 1123);
        ASSERT_EQ(got.size(), c.places.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Page, c.places[i].Page) << c.what << " " << i;
            EXPECT_EQ(got[i].Top, c.places[i].Top) << c.what << " " << i;
            EXPECT_EQ(got[i].Size, c.places[i].Size) << c.what << " " << i;
        }
    }
}

std::vector<std::string> WritePictures(const std::filesystem::path &dir, const std::vector<QSize> &sizes) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Broad bands and a gradient: a picture misplaced, cut or stretched shows in the rendering.
        QImage picture(sizes[i], QImage::Format_RGB32);
        const int w = sizes[i].width(), h = sizes[i].height(), shade = 40 * static_cast<int>(i);
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = (x * 8 / w + y * 6 / h) % 2 ? qRgb(250, 240, 200 - shade) : qRgb(x * 255 / w, 60 + shade, y * 255 / h);
        }
        files.push_back((dir / (std::to_string(i) + ".JPG")).string());
        EXPECT_TRUE(picture.save(QString::fromStdString(files.back()), "JPG"));
    }
    return files;
}

TEST(ImageToPdf, WritesPagesWithPicturesAtFullResolution) {
    if (!testsupport::requireTools({"qpdf", "pdfinfo", "pdfimages"})) return;
    testsupport::TempDir dir;
    std::vector<std::string> files = WritePictures(dir.path(), {{1654, 2339}, {1654, 800}, {1654, 800}, {1700, 2800}});
    std::vector<QImage> pictures;
    for (const std::string &file : files) pictures.emplace_back(QString::fromStdString(file));
    const std::string target = (dir.path() / "out" / "Scan.pdf").string();
    scan::TImage2PDF form;
    ASSERT_TRUE(form.ConvertImagesToPdf(files, target));
    ASSERT_EQ(files, std::vector<std::string>{target});
    EXPECT_EQ(testsupport::runCommand("qpdf --check " + target + " > /dev/null"), 0);
    const std::string info = (dir.path() / "info.txt").string();
    ASSERT_EQ(testsupport::runCommand("pdfinfo " + target + " > " + info), 0);
    const std::string text = testsupport::readFile(info);
    EXPECT_NE(text.find("Pages:           3"), std::string::npos) << text;
    EXPECT_NE(text.find("595 x 842 pts (A4)"), std::string::npos) << text;
    const std::string list = (dir.path() / "list.txt").string();
    ASSERT_EQ(testsupport::runCommand("pdfimages -list " + target + " > " + list), 0);
    std::istringstream lines(testsupport::readFile(list));
    std::vector<std::string> images;  // "page width height colour" per image
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, colour;
        if (fields >> page >> num >> type >> width >> height >> colour && type == "image")
            images.push_back(page + " " + width + " " + height + " " + colour);
    }
    EXPECT_EQ(images, (std::vector<std::string>{"1 1654 2339 rgb", "2 1654 800 rgb", "2 1654 800 rgb", "3 1700 2800 rgb"}));

    // Each page shows its pictures as wide as the page, one below the other; the Legal page whole,
    // fitted by its height.
    // (35 to 38 dB where the pictures are in place; two rendered pixels off give about 27.)
    const std::vector<std::vector<scantest::TPlacedPicture>> pages = {
        {{pictures[0], {0, 0, 793, 1121}}},
        {{pictures[1], {0, 0, 793, 384}}, {pictures[2], {0, 384, 793, 384}}},
        {{pictures[3], {0, 0, 682, 1123}}},
    };
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_GE(scantest::RenderedPagePsnr(target, static_cast<int>(i) + 1, pages[i], dir.path()), 32.0) << "page " << i + 1;
    EXPECT_LT(scantest::RenderedPagePsnr(target, 3, {{pictures[3], {4, 0, 682, 1123}}}, dir.path()), 32.0);
}

// A one-bit picture (a black-and-white scan saved as a 1-bit BMP) is stored as a Group 4 fax image
// of its own bits, not as colour rows: what Poppler takes out of the file is the picture.
TEST(ImageToPdf, OneBitPictureStaysOneBit) {
    if (!testsupport::requireTools({"qpdf", "pdfimages"})) return;
    testsupport::TempDir dir;
    QImage picture(331, 217, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, (x / 7 + y / 5) % 3 != 0 || x * y % 11 == 0);
    std::vector<std::string> files{(dir.path() / "page.bmp").string()};
    ASSERT_TRUE(picture.save(QString::fromStdString(files.front()), "BMP"));
    const std::string target = (dir.path() / "Scan.pdf").string();
    scan::TImage2PDF form;
    ASSERT_TRUE(form.ConvertImagesToPdf(files, target));
    EXPECT_EQ(testsupport::runCommand("qpdf --check " + target + " > /dev/null"), 0);
    const std::string list = (dir.path() / "list.txt").string();
    ASSERT_EQ(testsupport::runCommand("pdfimages -list " + target + " > " + list), 0);
    std::istringstream lines(testsupport::readFile(list));
    std::vector<std::string> images;  // "width height colour bpc encoding" per image
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, colour, comp, bpc, enc;
        if (fields >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc && type == "image")
            images.push_back(width + " " + height + " " + colour + " " + bpc + " " + enc);
    }
    EXPECT_EQ(images, std::vector<std::string>{"331 217 gray 1 ccitt"});
    ASSERT_EQ(testsupport::runCommand("pdfimages " + target + " " + (dir.path() / "out").string()), 0);
    const QImage extracted(QString::fromStdString((dir.path() / "out-000.pbm").string()));
    ASSERT_EQ(extracted.size(), picture.size());
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) wrong += extracted.pixel(x, y) != picture.pixel(x, y);
    EXPECT_EQ(wrong, 0);
}

// A write failure: no file (neither the target nor the writer's temporary one), false, pictures kept.
TEST(ImageToPdf, WriteFailureLeavesNoFile) {
    testsupport::TempDir dir;
    std::vector<std::string> files = WritePictures(dir.path(), {{300, 400}});
    const std::vector<std::string> pictures = files;
    const std::string target = (dir.path() / "Scan.pdf").string();
    platform::ScopedFileFault fault(platform::FailTimes(target, -1, {platform::FileOp::Write}, ENOSPC));
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (auto *label = box->findChild<ui::TSBHTM *>("MessageLabel")) shown = label->GetHtmlText();
        box->reject();
    });
    scan::TImage2PDF form;
    EXPECT_FALSE(form.ConvertImagesToPdf(files, target));
    EXPECT_TRUE(shown.contains("Fehler:")) << shown.toStdString();
    EXPECT_EQ(files, pictures);
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"0.JPG"});
}

}  // namespace
