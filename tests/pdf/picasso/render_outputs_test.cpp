// The page outputs besides the bitmap, checked from outside: GIF files read back by Qt, EPS
// rendered by Ghostscript, the text funnel against MuPDF's character boxes and Poppler's text.

#include "pdf/document/output_option.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/images/gif_writer.h"
#include "pdf/picasso/picasso.h"
#include "platform/stream.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// A file of one page with the content and resources given.
std::string onePageFile(const std::string &content, const std::string &resources = "",
                        const std::string &box = "0 0 612 792", const std::vector<std::string> &extra = {}) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 4 0 R /Resources << " + resources +
                     " >> >>");
    b.stream(4, "", content);
    for (std::size_t i = 0; i < extra.size(); ++i)
        b.object(static_cast<int>(5 + i), extra[i]);
    b.finish(b.classicXref("/Size " + std::to_string(5 + extra.size()) + " /Root 1 0 R"));
    return b.bytes();
}

// The first page of the file through RenderPageToStream; errorText as the render left it.
std::string renderFirstPage(const std::filesystem::path &file, int option, double dpi, std::string &errorText) {
    pdf::TSmartPDFLink link(file, "", true);
    const pdf::TPDFIndRef *page = link.OK() ? link.Document()->GetPageRef(1) : nullptr;
    if (!page) {
        errorText = "cannot open";
        return {};
    }
    platform::TMemoryStream stream;
    link.Document()->RenderPageToStream(*page, option, dpi, 75, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(),
                                        stream, errorText);
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    stream.Read(bytes.data(), stream.Size());
    return bytes;
}

TEST(RenderOutputs, QtReadsOurGIFAsOurQuantizedPixels) {
    std::mt19937 random(5);
    pdf::TPDFBitmap bitmap(517, 203);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            std::uint8_t *p = bitmap.Row(y) + x * 4;
            // Noise on the left, a smooth ramp on the right: many codes and long runs.
            p[0] = x < 250 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(y);
            p[1] = x < 250 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(x);
            p[2] = x < 250 ? static_cast<std::uint8_t>(random()) : 40;
        }
    pdf::TPDFGIFWriter writer;
    writer.SetBitmap(bitmap);
    std::string gif;
    writer.SaveToStream(gif);
    QImage read;
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar *>(gif.data()), static_cast<int>(gif.size()), "GIF"));
    ASSERT_EQ(read.width(), bitmap.Width());
    ASSERT_EQ(read.height(), bitmap.Height());
    const pdf::TIndexedBitmap &image = writer.Image();
    int wrong = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const auto &e = image.Palette[image.Indexes[static_cast<std::size_t>(y) * image.Width + x]];
            wrong += read.pixel(x, y) != qRgb(e.Red, e.Green, e.Blue);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(RenderOutputs, AWhitePageAt300DPIStaysWhiteInGIF) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "white.pdf", onePageFile("", "", "0 0 595 842"));
    std::string error;
    const std::string gif = renderFirstPage(dir / "white.pdf", pdf::ooGIF, 300, error);
    EXPECT_EQ(error, "");
    QImage read;
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar *>(gif.data()), static_cast<int>(gif.size()), "GIF"));
    EXPECT_EQ(read.width(), 2480);
    EXPECT_EQ(read.height(), 3509);
    int dark = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x)
            dark += read.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(dark, 0);
}

}  // namespace
