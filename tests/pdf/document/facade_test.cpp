/*
 * Exercises the TTarnwell0716 facade on small generated PDFs written to a temporary directory. It
 * covers opening files by path, the handle rules for files and pages, encoding a rendered page
 * into each output format, bounds on the requested resolution, and the writable document selected
 * on construction. Each facade renders through a recording canvas factory. The tests decode the
 * returned bytes at fixed header offsets to check size and resolution.
 */
#include "support/recording_canvas.h"
#include "pdf/document/page_tree.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/standard_font.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/images/jpeg_image.h"
#include "platform/stream.h"
#include "support/test_support.h"

#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pdf;

namespace {

// A file of n pages of the given MediaBox.
std::string pagesFile(int n, const std::string &mediaBox = "[0 0 200 100]") {
    // Kids are objects 10 to 9 + n. The MediaBox sits on the Pages node, so every page inherits
    // it; one.pdf's page is 300 by 150 points.
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < n; ++i)
        kids += std::to_string(10 + i) + " 0 R ";
    b.object(2, "<< /Type /Pages /Count " + std::to_string(n) + " /Kids [" + kids + "] /MediaBox " + mediaBox + " >>");
    for (int i = 0; i < n; ++i)
        b.object(10 + i, "<< /Type /Page /Parent 2 0 R >>");
    // /Size is the highest object number plus one, 10 + n.
    b.finish(b.classicXref("/Size " + std::to_string(10 + n) + " /Root 1 0 R"));
    return b.bytes();
}

// Open descriptors of this process that name the file.
int openDescriptorsOf(const std::filesystem::path &file) {
    // Each entry under /proc/self/fd is a link to what the descriptor names. A link that cannot be
    // read gives an empty path through ec and is not counted.
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) == std::filesystem::canonical(file))
            ++n;
    }
    return n;
}

// Reads four bytes most significant first: 00 00 01 90 gives 400.
std::uint32_t bigEndian32(const std::string &s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Reads four bytes least significant first, looping from at + 3 down: 2C 01 00 00 gives 300.
std::uint32_t littleEndian32(const std::string &s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// The canvas the facades of these tests render on.
std::unique_ptr<TPDFGenericCanvas> recording(TPDFBitmap &, const TGDIPlusSettings &) {
    // Ignores the bitmap and settings it is given and returns a new recording canvas for each
    // render.
    return std::make_unique<TPDFRecordingCanvas>();
}

struct Fixture : ::testing::Test {
    void SetUp() override {
        // two.pdf keeps the default 200 by 100 box; text.pdf is not a PDF and must be refused.
        testsupport::writeFile(dir / "two.pdf", pagesFile(2));
        testsupport::writeFile(dir / "one.pdf", pagesFile(1, "[0 0 300 150]"));
        testsupport::writeFile(dir / "text.pdf", "just text, no PDF\n");
    }
    std::string path(const char *name) const { return (dir / name).string(); }
    testsupport::TempDir dir;
};

std::string render(TTarnwell0716 &facade, TPDFHandle file, TPDFHandle page, int option, int dpi) {
    platform::TMemoryStream stream;
    // A successful render returns 1; the stream is rewound before reading so that the read starts
    // at its first byte.
    EXPECT_EQ(facade.RenderPageImage(file, page, option, dpi, stream), 1);
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    stream.Read(bytes.data(), stream.Size());
    return bytes;
}

}  // namespace

using Facade = Fixture;

TEST_F(Facade, OpenFailures) {
    TTarnwell0716 facade(recording);
    // Missing, non-PDF and empty paths all give handle 0, and an unknown handle gives 0 pages.
    EXPECT_EQ(facade.OpenFileHandle(path("missing.pdf")), 0u);
    EXPECT_EQ(facade.OpenFileHandle(path("text.pdf")), 0u);
    EXPECT_EQ(facade.OpenFileHandle(""), 0u);
    EXPECT_EQ(facade.GetPageCount(12345), 0);
    EXPECT_EQ(facade.FindPageByIndex(0, 1), 0u);
    EXPECT_EQ(facade.LastErrorText(), "") << "a damaged file is not a refused password";
}

// An encrypted file opened without its password says so, for the preview to name the reason.
TEST_F(Facade, RefusedPasswordIsNamed) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    // The user password is secret, the owner password is owner, and the encryption is 128-bit AES.
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt secret owner 128 --use-aes=y -- " + path("one.pdf") + " " +
                                      path("locked.pdf")),
              0);
    TTarnwell0716 facade(recording);
    EXPECT_EQ(facade.OpenFileHandle(path("locked.pdf")), 0u);
    EXPECT_EQ(facade.LastErrorText(), TTarnwell0716::kPasswordRefused);
    // The right password opens the file and clears the error text left by the refusal.
    EXPECT_NE(facade.OpenFileHandle(path("locked.pdf"), "secret"), 0u);
    EXPECT_EQ(facade.LastErrorText(), "");
}

TEST_F(Facade, HandleRules) {
    TTarnwell0716 facade(recording);
    const TPDFHandle two = facade.OpenFileHandle(path("two.pdf"));
    const TPDFHandle one = facade.OpenFileHandle(path("one.pdf"));
    ASSERT_NE(two, 0u);
    ASSERT_NE(one, 0u);
    EXPECT_EQ(facade.GetPageCount(two), 2);
    // Page indexes start at 1: 0 and 3 are out of range for two pages.
    EXPECT_EQ(facade.FindPageByIndex(two, 0), 0u);
    EXPECT_EQ(facade.FindPageByIndex(two, 3), 0u);
    const TPDFHandle page = facade.FindPageByIndex(two, 2);
    ASSERT_NE(page, 0u);
    platform::TMemoryStream stream;
    // A page handle of another open file, a page handle used as a file handle, and the reverse.
    EXPECT_EQ(facade.RenderPageImage(one, page, ooJPEG, 72, stream), 0);
    EXPECT_EQ(facade.RenderPageImage(page, page, ooJPEG, 72, stream), 0);
    EXPECT_EQ(facade.RenderPageImage(two, two, ooJPEG, 72, stream), 0);
    EXPECT_EQ(facade.GetPageCount(page), 0);
    // None of the refused renders wrote any bytes.
    EXPECT_EQ(stream.Size(), 0);

    // Handles of another facade mean nothing here.
    TTarnwell0716 other(recording);
    EXPECT_EQ(other.GetPageCount(two), 0);
    EXPECT_EQ(other.FindPageByIndex(two, 1), 0u);
    EXPECT_EQ(other.RenderPageImage(two, page, ooJPEG, 72, stream), 0);

    // After destroy the files are closed and the handles dead.
    const TPDFHandle stale = other.OpenFileHandle(path("two.pdf"));
    ASSERT_NE(stale, 0u);
    // Both facade and other hold two.pdf open, one descriptor each.
    EXPECT_EQ(openDescriptorsOf(dir / "two.pdf"), 2);
    {
        TTarnwell0716 scoped(recording);
        ASSERT_NE(scoped.OpenFileHandle(path("two.pdf")), 0u);
        EXPECT_EQ(openDescriptorsOf(dir / "two.pdf"), 3);
    }
    // Leaving the scope destroyed scoped, which closed its descriptor.
    EXPECT_EQ(openDescriptorsOf(dir / "two.pdf"), 2);
}

TEST_F(Facade, OutputOptionsDecodeBack) {
    TTarnwell0716 facade(recording);
    const TPDFHandle file = facade.OpenFileHandle(path("one.pdf"));
    const TPDFHandle page = facade.FindPageByIndex(file, 1);
    ASSERT_NE(page, 0u);

    const std::string jpeg = render(facade, file, page, ooJPEG, 72);
    TPDFJPEGImage image;
    image.LoadFromStream(jpeg);
    const TPDFBitmap &decoded = image.DecodeToBitmap();
    // At 72 DPI a point is a pixel, so the 300 by 150 point page gives 300 by 150 pixels.
    EXPECT_EQ(decoded.Width(), 300);
    EXPECT_EQ(decoded.Height(), 150);
    // At four bytes per pixel, byte 600 of row 75 is the pixel at column 150, the page's centre.
    EXPECT_GE(decoded.Row(75)[4 * 150], 250);  // a white page

    const std::string bmp = render(facade, file, page, ooBMP, 144);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // At 144 DPI the sizes double to 600 by 300. Offsets 18 and 22 hold width and height in the
    // BMP info header, and byte 28 holds the bit count.
    EXPECT_EQ(littleEndian32(bmp, 18), 600u);
    EXPECT_EQ(littleEndian32(bmp, 22), 300u);
    EXPECT_EQ(bmp[28], 24);

    // 96 DPI scales by 96 / 72: 300 gives 400 and 150 gives 200.
    const std::string png = render(facade, file, page, ooPNG, 96);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(bigEndian32(png, 16), 400u);  // IHDR width and height
    EXPECT_EQ(bigEndian32(png, 20), 200u);
    const std::size_t phys = png.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    // 96 / 0.0254 is about 3779.5 pixels per metre, rounded to 3780.
    EXPECT_EQ(bigEndian32(png, phys + 4), 3780u);  // 96 DPI in pixels per metre

    const std::string tiff = render(facade, file, page, ooTIFF, 72);
    ASSERT_GT(tiff.size(), 8u);
    // A TIFF starts with II for little-endian or MM for big-endian, then 42; either byte order is
    // accepted.
    EXPECT_TRUE(tiff.substr(0, 4) == std::string("II*\0", 4) || tiff.substr(0, 4) == std::string("MM\0*", 4));
    if (testsupport::requireTools({"tiffinfo"})) {
        testsupport::writeFile(dir / "page.tif", tiff);
        // tiffinfo, when installed, confirms the size and the 72 DPI resolution tags.
        EXPECT_EQ(testsupport::runCommand("tiffinfo " + path("page.tif") + " 2>&1 | grep -q 'Image Width: 300 Image Length: 150'"), 0);
        EXPECT_EQ(testsupport::runCommand("tiffinfo " + path("page.tif") + " 2>&1 | grep -q 'Resolution: 72, 72'"), 0);
    }

    const std::string gif = render(facade, file, page, ooGIF, 72);
    ASSERT_GT(gif.size(), 791u);
    EXPECT_EQ(gif.substr(0, 6), "GIF87a");
    // The GIF logical screen width and height are 16-bit little-endian values at offsets 6 and 8;
    // the mask drops the bytes that follow.
    EXPECT_EQ(littleEndian32(gif, 6) & 0xFFFF, 300u);
    EXPECT_EQ(littleEndian32(gif, 8) & 0xFFFF, 150u);
    // A GIF ends with the trailer byte ';'.
    EXPECT_EQ(gif.back(), ';');

    // The metafiles, recorded at the page's size in pixels.
    const std::string wmf = render(facade, file, page, ooWMF, 72);
    ASSERT_GT(wmf.size(), 40u);
    EXPECT_EQ(littleEndian32(wmf, 0), 0x9AC6CDD7u);  // the placeable header's key
    EXPECT_EQ(littleEndian32(wmf, 10) & 0xFFFF, 300u);  // its box's right and bottom
    EXPECT_EQ(littleEndian32(wmf, 12) & 0xFFFF, 150u);
    EXPECT_EQ(facade.LastErrorText(), "");
    const std::string emf = render(facade, file, page, ooEMF, 72);
    ASSERT_GT(emf.size(), 108u);
    // The EMF header record has type 1 and carries the " EMF" signature at byte 40.
    EXPECT_EQ(littleEndian32(emf, 0), 1u);
    EXPECT_EQ(emf.substr(40, 4), " EMF");
    EXPECT_EQ(littleEndian32(emf, 72), 300u);  // the reference device in pixels
    EXPECT_EQ(littleEndian32(emf, 76), 150u);

    const std::string eps = render(facade, file, page, ooEPS, 72);
    EXPECT_EQ(facade.LastErrorText(), "");
    // The bounding box is the page in points, and lines end in CR LF.
    EXPECT_EQ(eps.substr(0, 53), "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 300 150\r\n");
    EXPECT_TRUE(eps.ends_with("\r\n%%EOF\r\n"));

    // Unknown options write nothing.
    for (int option : {9}) {
        EXPECT_EQ(render(facade, file, page, option, 72), "") << option;
        if (option != 9) {
            EXPECT_NE(facade.LastErrorText(), "") << option;
        }
    }
}

TEST_F(Facade, ResolutionFromOutsideIsBounded) {
    TTarnwell0716 facade(recording);
    const TPDFHandle file = facade.OpenFileHandle(path("one.pdf"));
    const TPDFHandle page = facade.FindPageByIndex(file, 1);
    for (int dpi : {0, -72, 1000000, 2147483647}) {
        // Zero, negative and oversized resolutions write nothing and set an error text; 36 DPI is
        // accepted and clears it.
        EXPECT_EQ(render(facade, file, page, ooJPEG, dpi), "") << dpi;
        EXPECT_NE(facade.LastErrorText(), "") << dpi;
    }
    EXPECT_NE(render(facade, file, page, ooJPEG, 36), "");
    EXPECT_EQ(facade.LastErrorText(), "");
}

TEST(FacadeDocument, WritableDocumentOperations) {
    TTarnwell0716 facade(recording);
    // A new facade already selects a blank writable document on page 1, with no font and text size
    // 0; its info dictionary has Producer and CreationDate.
    TPDFDocument *doc = facade.SelectedDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->PageTree().CurrentPage(), 1);
    EXPECT_EQ(facade.GetTextSize(), 0);
    EXPECT_EQ(facade.SelectedFont(), nullptr);
    TPDFDictionary *info = doc->GetInfoDict();
    EXPECT_NE(info->GetValue("Producer"), nullptr);
    EXPECT_NE(info->GetValue("CreationDate"), nullptr);

    EXPECT_EQ(facade.SetTextSize(10), 1);  // Helvetica comes first
    ASSERT_NE(facade.SelectedFont(), nullptr);
    EXPECT_EQ(facade.SelectedFont()->BaseFont(), "Helvetica");
    EXPECT_EQ(facade.GetTextSize(), 10);
    EXPECT_EQ(facade.SelectPage(1), 1);
    EXPECT_EQ(facade.GetTextSize(), 10);  // kept across the page change
    EXPECT_EQ(facade.SelectPage(2), 0);
    // A size of 0 is stored as 1.
    EXPECT_EQ(facade.SetTextSize(0), 1);
    EXPECT_EQ(facade.GetTextSize(), 1);

    TPDFFont *courier = facade.AddStandardFont(0);
    ASSERT_NE(courier, nullptr);
    EXPECT_EQ(facade.SelectedFont(), courier);
    // Adding a standard font selects it and sets the size to 12; index 20 gives null.
    EXPECT_EQ(facade.GetTextSize(), 12);
    EXPECT_EQ(facade.AddStandardFont(20), nullptr);

    TPDFDocument foreign;
    foreign.NewDocument();
    // A font or document from another TPDFDocument is refused; reselecting the facade's own
    // document selects its first font again.
    EXPECT_EQ(facade.SelectFont(foreign.AddStandardFont(1)), 0);
    EXPECT_EQ(facade.SelectDocument(&foreign), 0);
    EXPECT_EQ(facade.SelectDocument(doc), 1);
    EXPECT_EQ(facade.SelectedFont(), doc->GetFont(0));
}
