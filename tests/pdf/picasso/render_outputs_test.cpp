// The page outputs besides the bitmap, checked from outside: GIF files read back by Qt, EPS
// rendered by Ghostscript, the text funnel against MuPDF's character boxes and Poppler's text.

#include "pdf/document/output_option.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/images/gif_writer.h"
#include "pdf/picasso/picasso.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "platform/stream.h"
#include "support/page_fidelity.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

namespace {

// A file of one page with the content and resources given.
std::string onePageFile(const std::string &content, const std::string &resources = "",
                        const std::string &box = "0 0 612 792", const std::vector<std::string> &extra = {}) {
    // The page is always objects 1 to 4 (catalog, page tree, page, content stream), so anything
    // passed in `extra` starts at object 5 and is referred to by that number from the content or
    // resources.
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    // The resources text is placed inside the page's /Resources dictionary as it stands. An empty
    // string gives an empty dictionary, which is enough for pages that use only device colours and
    // paths.
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 4 0 R /Resources << " + resources +
                     " >> >>");
    b.stream(4, "", content);
    // extra[i] becomes object 5+i. With two extras they are objects 5 and 6, which is what
    // separationFile relies on for its `5 0 R` and `6 0 R`.
    for (std::size_t i = 0; i < extra.size(); ++i)
        b.object(static_cast<int>(5 + i), extra[i]);
    // /Size is one past the highest object number, counting object 0. With no extras it is 5; with
    // two extras it is 7.
    b.finish(b.classicXref("/Size " + std::to_string(5 + extra.size()) + " /Root 1 0 R"));
    return b.bytes();
}

// The first page of the file through RenderPageToStream; errorText as the render left it.
std::string renderFirstPage(const std::filesystem::path &file, int option, double dpi, std::string &errorText) {
    // When the file cannot be opened or has no page 1, the result is empty bytes with the fixed
    // text "cannot open". Callers that compare the error with "" therefore see the failure instead
    // of an empty page.
    pdf::TSmartPDFLink link(file, "", true);
    const pdf::TPDFIndRef *page = link.OK() ? link.Document()->GetPageRef(1) : nullptr;
    if (!page) {
        errorText = "cannot open";
        return {};
    }
    platform::TMemoryStream stream;
    // The option picks the output format: GIF, EPS, JPEG and PNG in these tests. The error text is
    // whatever the render itself wrote; nothing here adds to it once the page has been found.
    link.Document()->RenderPageToStream(*page, option, dpi, 75, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(),
                                        stream, errorText);
    // The string is sized from Size() so the whole stream fits. The rewind before the read makes
    // the copy start at the first byte rather than at the position the writer left.
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    stream.Read(bytes.data(), stream.Size());
    return bytes;
}

TEST(RenderOutputs, QtReadsOurGIFAsOurQuantizedPixels) {
    // The fixed seed makes the noise, and so the palette the writer picks, the same on every run.
    std::mt19937 random(5);
    pdf::TPDFBitmap bitmap(517, 203);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Each pixel is four bytes at Row(y) + x*4. Only the first three bytes are set; the
            // fourth keeps whatever the bitmap started with.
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
    // The expected colour of each pixel comes from the writer's own indexed image, not from the
    // source bitmap. Colour lost by reducing to a palette is therefore not counted; only a
    // mismatch between what was written and what Qt decodes is.
    const pdf::TIndexedBitmap &image = writer.Image();
    int wrong = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            // Indexes are stored row by row with Width entries per row, so pixel (x, y) is at
            // y*Width + x. The product is taken in size_t.
            const auto &e = image.Palette[image.Indexes[static_cast<std::size_t>(y) * image.Width + x]];
            // qRgb sets alpha to 255. A decoded pixel therefore counts as right only if it is
            // opaque and its red, green and blue match the palette entry exactly.
            wrong += read.pixel(x, y) != qRgb(e.Red, e.Green, e.Blue);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(RenderOutputs, AWhitePageAt300DPIStaysWhiteInGIF) {
    testsupport::TempDir dir;
    // An empty content stream on an A4-sized box of 595 by 842 points gives a page with no marks
    // at all.
    testsupport::writeFile(dir / "white.pdf", onePageFile("", "", "0 0 595 842"));
    std::string error;
    const std::string gif = renderFirstPage(dir / "white.pdf", pdf::ooGIF, 300, error);
    EXPECT_EQ(error, "");
    QImage read;
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar *>(gif.data()), static_cast<int>(gif.size()), "GIF"));
    // At 300 dpi the width is 595/72*300 = 2479.17 and the height is 842/72*300 = 3508.33. The
    // expected 2480 by 3509 means a fractional pixel adds a whole column or row.
    EXPECT_EQ(read.width(), 2480);
    EXPECT_EQ(read.height(), 3509);
    int dark = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x)
            dark += read.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(dark, 0);
}

// The corpus of small PDF files made at test time, once per run of this program.
const std::filesystem::path &corpus() {
    // Both statics live until the program exits. The generator script runs only on the first call,
    // and every later test reuses the same folder.
    static testsupport::TempDir dir;
    static const std::filesystem::path folder = [] {
        const auto path = dir / "corpus";
        std::filesystem::create_directories(path);
        // The script's output is discarded. A file it failed to make shows up later, when a test
        // asserts that the file exists.
        testsupport::runCommand("/usr/bin/python3 '" +
                                (testsupport::dataDir().parent_path() / "pdf_corpus" / "make_corpus.py").string() + "' '" +
                                path.string() + "' > /dev/null 2>&1");
        return path;
    }();
    return folder;
}

// Output of a command line (stdout and stderr).
std::string commandOutput(const std::string &command) {
    std::string out;
    // stderr is merged into the captured text. If popen fails the result is an empty string.
    // Reading continues in 4096-byte chunks until fread returns 0.
    if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Two inks: Gold, and one whose name holds a ")" (written /a#29b), each a Separation space over
// DeviceCMYK; a plain grey patch beside them.
std::string separationFile() {
    // Gold is drawn at full tint and Odd at half tint, each as a 100-unit square at x = 20 and x =
    // 150; the grey square is at x = 280. Objects 5 and 6 are the tint transforms. At tint 1 they
    // give CMYK 0 0.2 1 0 and 1 0 0 0, the values the custom-colour test expects in the EPS
    // header.
    return onePageFile("/Gold cs 1 scn 20 20 100 100 re f /Odd cs 0.5 scn 150 20 100 100 re f 0.2 g 280 20 100 100 re f",
                       "/ColorSpace << /Gold [/Separation /Gold /DeviceCMYK 5 0 R] /Odd [/Separation /a#29b /DeviceCMYK 6 0 R] >>",
                       "0 0 400 150",
                       {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>",
                        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>"});
}

TEST(RenderOutputs, GhostscriptDrawsOurEPSLikeOurBitmap) {
    // When a tool is missing, the test ends here without checking anything.
    if (!testsupport::requireTools({"gs", "mutool"}))
        return;
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "separation.pdf", separationFile());
    std::vector<std::filesystem::path> files = {dir / "separation.pdf"};
    for (const char *name : {"gs_text_embedded.pdf", "gs_images_inline_indexed_mask.pdf", "reportlab_truetype.pdf",
                             "groff_man.pdf", "gs_type3.pdf", "cairo_from_gs_text.pdf"}) {
        // One missing corpus file stops the whole test, not only that file's checks.
        ASSERT_TRUE(std::filesystem::exists(corpus() / name)) << name;
        files.push_back(corpus() / name);
    }
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string error;
        const std::string eps = renderFirstPage(file, pdf::ooEPS, 72, error);
        EXPECT_EQ(error, "");
        testsupport::writeFile(dir / "page.eps", eps);
        // Ghostscript reads it without complaint, and what it draws stays inside %%BoundingBox.
        const std::string bbox = commandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + (dir / "page.eps").string() + "'");
        double ours[4] = {}, theirs[4] = {};
        // In a scanf format "%%" matches one '%', so "%%%%" matches the "%%" that starts the DSC
        // comment.
        ASSERT_EQ(std::sscanf(eps.c_str() + eps.find("%%BoundingBox:"), "%%%%BoundingBox: %lf %lf %lf %lf", &ours[0], &ours[1],
                              &ours[2], &ours[3]),
                  4);
        const std::size_t at = bbox.find("%%BoundingBox:");
        ASSERT_NE(at, std::string::npos) << bbox;
        EXPECT_EQ(bbox.find("Error"), std::string::npos) << bbox;
        ASSERT_EQ(std::sscanf(bbox.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &theirs[0], &theirs[1], &theirs[2], &theirs[3]), 4);
        // The containment check runs only when Ghostscript's box has width. A page that paints
        // nothing gives a box with no width and skips the check.
        if (theirs[2] > theirs[0]) {
            EXPECT_GE(theirs[0], ours[0]);
            EXPECT_GE(theirs[1], ours[1]);
            EXPECT_LE(theirs[2], ours[2]);
            EXPECT_LE(theirs[3], ours[3]);
        }
        // Drawn by Ghostscript cropped to the box, it looks like our own bitmap of the page.
        ASSERT_EQ(testsupport::runCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -dEPSCrop -r72 -dGraphicsAlphaBits=4 -dTextAlphaBits=4 "
                                          "-sDEVICE=pgmraw -sOutputFile='" + (dir / "gs.pgm").string() + "' '" +
                                          (dir / "page.eps").string() + "' > /dev/null 2>&1"),
                  0);
        const testsupport::GrayImage drawn = testsupport::ReadPnm(dir / "gs.pgm");
        pdf::TSmartPDFLink link(file, "", true);
        ASSERT_TRUE(link.OK());
        const pdf::TPDFBitmap bitmap = link.Document()->RenderPageBitmap(*link.Document()->GetPageRef(1), 72, pdf::TGDIPlusSettings{},
                                                                          pdf::PicassoCanvasFactory(), error);
        // Our bitmap's rows are read using its stride and turned into the same grey form that
        // ReadPnm returns, so that Ssim compares like with like.
        const testsupport::GrayImage own = testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
        ASSERT_FALSE(drawn.empty());
        EXPECT_GE(testsupport::Ssim(drawn, own), 0.95);
    }
}

TEST(RenderOutputs, EachCustomColourIsOnePlateEvenWithAParenthesisInItsName) {
    if (!testsupport::requireTools({"gs"}))
        return;
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "separation.pdf", separationFile());
    std::string error;
    const std::string eps = renderFirstPage(dir / "separation.pdf", pdf::ooEPS, 72, error);
    // Ink names are written as PostScript strings, so ")" appears as "\)" (written "\\)" in the
    // C++ source). The second ink sits on a "%%+" continuation line, and every line ends in CR LF.
    EXPECT_NE(eps.find("%%DocumentCustomColors: (Gold)\r\n%%+ (a\\)b)\r\n"), std::string::npos) << eps.substr(0, 600);
    // The CMYK values are the C1 ends of objects 5 and 6, that is, each ink's process equivalent
    // at full tint.
    EXPECT_NE(eps.find("%%CMYKCustomColor: 0 0.2 1 0 (Gold)\r\n%%+ 1 0 0 0 (a\\)b)\r\n"), std::string::npos);
    testsupport::writeFile(dir / "page.eps", eps);
    std::filesystem::create_directories(dir / "plates");
    // tiffsep writes the composite p.tif plus one file per colorant, named p(Name).tif. The loop
    // below drops the composite and the four process plates, leaving only the spot plates.
    ASSERT_EQ(testsupport::runCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -dEPSCrop -r36 -sDEVICE=tiffsep -sOutputFile='" +
                                      (dir / "plates" / "p.tif").string() + "' '" + (dir / "page.eps").string() + "' > /dev/null 2>&1"),
              0);
    std::vector<std::string> spots;
    for (const auto &entry : std::filesystem::directory_iterator(dir / "plates")) {
        const std::string name = entry.path().filename().string();
        if (name != "p.tif" && name.find("(Cyan)") == std::string::npos && name.find("(Magenta)") == std::string::npos &&
            name.find("(Yellow)") == std::string::npos && name.find("(Black)") == std::string::npos)
            spots.push_back(name);
    }
    // Directory order is unspecified, so the names are sorted before comparing. Exactly two spot
    // plates are expected: one per ink, with the ")" name neither split nor merged, and none for
    // the grey patch.
    std::sort(spots.begin(), spots.end());
    EXPECT_EQ(spots, (std::vector<std::string>{"p(Gold).tif", "p(a)b).tif"}));
}

// A page of Helvetica lines: strings that continue one another, TJ gaps and a second size.
std::string textFile() {
    // The first line is one Tj. The second is a TJ with -250 gaps. The third is two Tj in one text
    // object continuing each other at size 10. The last two are at size 9, the second placed 20
    // units below the first by Td.
    return onePageFile("BT /F1 12 Tf 72 700 Td (Hello world, a line of text.) Tj ET "
                       "BT /F1 12 Tf 72 680 Td [(Second) -250 (line) -250 (of) -250 (words)] TJ ET "
                       "BT /F1 10 Tf 300 600 Td (Third line here) Tj ( continued) Tj ET "
                       "BT /F1 9 Tf 1 0 0 1 100 400 Tm (Last) Tj 0 -20 Td (two lines) Tj ET",
                       "/Font << /F1 5 0 R >>", "0 0 612 792",
                       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// If the file cannot be opened, an empty funnel is returned, and the callers' checks for runs
// fail. Otherwise page 1 goes through the renderer into a funnel target, and the target's funnel
// is returned before the target goes out of scope.
pdf::TPDFTextFunnel funnelOf(const std::filesystem::path &file) {
    pdf::TSmartPDFLink link(file, "", true);
    pdf::TPDFTextFunnel funnel;
    if (!link.OK())
        return funnel;
    pdf::TPDFRenderer renderer;
    pdf::TPDFFunnelTarget target;
    std::string error;
    link.Document()->RenderPage(renderer, target, *link.Document()->GetPageRef(1), error);
    EXPECT_EQ(error, "");
    return target.TextFunnel();
}

// Runs of whitespace collapse to one space and both ends are trimmed, so "  a   b " becomes "a b".
// This removes both Poppler's layout padding and the trailing space left by joining runs.
std::string normalised(const std::string &text) {
    std::istringstream words(text);
    std::string word, out;
    while (words >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

TEST(RenderOutputs, FunnelRunsSitOnMuPDFsCharacterBoxesAndReadLikePoppler) {
    if (!testsupport::requireTools({"mutool", "pdftotext"}))
        return;
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "text.pdf", textFile());
    const pdf::TPDFTextFunnel funnel = funnelOf(dir / "text.pdf");
    ASSERT_FALSE(funnel.Runs().empty());

    // MuPDF's characters: quad left and right, baseline, y upwards like ours.
    struct Char {
        double left, right, baseline;
    };
    std::vector<Char> chars;
    // MuPDF's structured-text XML for page 1 is written to stdout.
    const std::string stext = commandOutput("mutool draw -q -F stext -o - '" + (dir / "text.pdf").string() + "' 1");
    // Each match starts the next search one byte further on, so every char element is visited
    // once.
    for (std::size_t at = stext.find("<char quad=\""); at != std::string::npos; at = stext.find("<char quad=\"", at + 1)) {
        double quad[8], x = 0, y = 0;
        // Only elements from which all ten numbers parse are kept. quad[0] and quad[2] are the x
        // values of the quad's first two corners. MuPDF's y is measured down from the top of the
        // 792-unit page, so 792 - y turns it upward like ours.
        if (std::sscanf(stext.c_str() + at, "<char quad=\"%lf %lf %lf %lf %lf %lf %lf %lf\" x=\"%lf\" y=\"%lf\"", &quad[0],
                        &quad[1], &quad[2], &quad[3], &quad[4], &quad[5], &quad[6], &quad[7], &x, &y) == 10)
            chars.push_back({quad[0], quad[2], 792 - y});
    }
    ASSERT_FALSE(chars.empty()) << stext.substr(0, 400);

    // Helvetica's descender (207 thousandths of the em) puts the baseline above the run's bottom.
    std::map<long, std::vector<const pdf::TPDFFunnelRun *>> byBaseline;
    for (const pdf::TPDFFunnelRun &run : funnel.Runs()) {
        SCOPED_TRACE(run.text);
        // For a 12-point run whose bottom is at 697.516, the baseline is 697.516 + 0.207*12 = 700,
        // matching MuPDF's y for the first line.
        const double baseline = run.bottomLeft.y + 0.207 * run.size;
        double left = 1e9, right = -1e9;
        for (const Char &c : chars)
            if (std::fabs(c.baseline - baseline) <= 1 && c.right > run.bottomLeft.x - 1 && c.left < run.bottomRight.x + 1) {
                left = std::min(left, c.left);
                right = std::max(right, c.right);
            }
        EXPECT_NEAR(left, run.bottomLeft.x, 1);
        EXPECT_NEAR(right, run.bottomRight.x, 1);
        // Rounding the baseline groups runs on the same line. For example, 700.2 and 699.9 both
        // land under key 700.
        byBaseline[std::lround(baseline)].push_back(&run);
    }

    // The runs of a baseline joined left to right are Poppler's lines.
    std::vector<std::string> ours;
    // Going through the map from its highest key gives the lines from the top of the page down,
    // the order pdftotext prints them in.
    for (auto it = byBaseline.rbegin(); it != byBaseline.rend(); ++it) {
        auto runs = it->second;
        // Runs are sorted by left edge so that a line reads left to right whatever order the
        // funnel produced them in.
        std::sort(runs.begin(), runs.end(), [](auto *a, auto *b) { return a->bottomLeft.x < b->bottomLeft.x; });
        std::string line;
        for (const auto *run : runs)
            line += run->text + " ";
        ours.push_back(normalised(line));
    }
    std::vector<std::string> poppler;
    // -layout keeps each visual line on one output line. Lines that normalise to nothing, such as
    // padding or form feeds, are skipped so both lists hold only text lines.
    std::istringstream lines(commandOutput("pdftotext -q -layout '" + (dir / "text.pdf").string() + "' -"));
    for (std::string line; std::getline(lines, line);)
        if (!normalised(line).empty())
            poppler.push_back(normalised(line));
    EXPECT_EQ(ours, poppler);
}

// A Type 3 font of two box glyphs, A and B, drawn in a design grid of `em` units per em, with the
// FontMatrix given; the page shows "[(ABAB) -400 (ABA)] TJ" at Tf and Tm as given.
std::string type3File(double em, const std::string &fontMatrix, const std::string &tf, const std::string &tm) {
    // %g gives the short form. For example, 0.6*1000 prints as "600", and 0.6*2083.3333 =
    // 1249.99998 prints as "1250" at its six significant digits.
    const auto num = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    // With em = 1000 this is "600 0 0 0 600 700 d1 0 0 600 700 re f": an advance of 600, a
    // bounding box of 600 by 700, and a filled rectangle covering that box.
    const std::string box = num(0.6 * em) + " 0 0 0 " + num(0.6 * em) + " " + num(0.7 * em) + " d1 0 0 " +
                            num(0.6 * em) + " " + num(0.7 * em) + " re f";
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R >> >> >>");
    b.stream(4, "", "BT /F1 " + tf + " Tf " + tm + " Tm [(ABAB) -400 (ABA)] TJ ET");
    // A and B both point to object 6, so the two glyphs are the same box. The Differences array
    // maps codes 65 and 66 to them. Both widths are 0.6 em in glyph units, which the FontMatrix
    // scales into text space.
    b.object(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + num(0.6 * em) + " " + num(0.7 * em) +
                    "] /FontMatrix [" + fontMatrix + "] /CharProcs << /A 6 0 R /B 6 0 R >> "
                    "/Encoding << /Type /Encoding /Differences [65 /A /B] >> /FirstChar 65 /LastChar 66 /Widths [" +
                    num(0.6 * em) + " " + num(0.6 * em) + "] >>");
    b.stream(6, "", box);
    b.finish(b.classicXref("/Size 7 /Root 1 0 R"));
    return b.bytes();
}

// The funnel's size is the em in output units, whatever grid the Type 3 glyphs are drawn in: the
// size MuPDF gives the characters. (Scaling it by the FontMatrix would make a 24-point font
// 0.024 units high, and nothing would join.)
TEST(RenderOutputs, FunnelSizeOfType3FontsIsTheEmAsMuPDFGivesIt) {
    if (!testsupport::requireTools({"mutool"}))
        return;
    struct Case {
        const char *name;
        double em;
        const char *fontMatrix, *tf, *tm;
    };
    // In every case the em on the page is 24 units: either Tf 24 with an identity Tm, or Tf 1 with
    // a Tm scaled by 24. The grid times the FontMatrix gives 1 (1000*0.001, 100*0.01, 1*1, about
    // 2083.33*0.00048), except in the last case, where 1000*0.002 = 2 draws the glyphs at twice
    // the em.
    const Case cases[] = {
        {"thousandths", 1000, "0.001 0 0 0.001 0 0", "24", "1 0 0 1 20 100"},
        {"hundredths", 100, "0.01 0 0 0.01 0 0", "24", "1 0 0 1 20 100"},
        {"unit grid, size in Tm", 1, "1 0 0 1 0 0", "1", "24 0 0 24 20 100"},
        {"TeX bitmap grid, size in Tm", 2083.3333, "0.00048 0 0 0.00048 0 0", "1", "24 0 0 24 20 100"},
        {"glyphs drawn at twice the em", 1000, "0.002 0 0 0.002 0 0", "24", "1 0 0 1 20 100"},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(dir / "type3.pdf", type3File(c.em, c.fontMatrix, c.tf, c.tm));
        const std::string stext =
            commandOutput("mutool draw -q -F stext -o - '" + (dir / "type3.pdf").string() + "' 1");
        double mupdfSize = 0;
        const std::size_t at = stext.find(" size=\"");
        ASSERT_NE(at, std::string::npos) << stext.substr(0, 400);
        // The return value is not checked. If the number does not parse, mupdfSize stays 0 and the
        // next expectation fails.
        std::sscanf(stext.c_str() + at, " size=\"%lf\"", &mupdfSize);
        EXPECT_DOUBLE_EQ(mupdfSize, 24);

        const pdf::TPDFTextFunnel funnel = funnelOf(dir / "type3.pdf");
        // The -400 gap (0.4 em, 9.6 units at size 24) must come out as a space inside one run, not
        // split the text into two runs.
        ASSERT_EQ(funnel.Runs().size(), 1u);
        EXPECT_EQ(funnel.Runs()[0].text, "ABAB ABA");
        EXPECT_NEAR(funnel.Runs()[0].size, mupdfSize, 0.01);
    }
}

// A page that cannot be drawn or written gives no bytes and says why; it never passes for a page.
TEST(RenderOutputs, APageThatCannotBeWrittenNamesTheReason) {
    struct Case {
        const char *name;
        const char *box;
        int option;
        const char *reason;  // the start of the error text; empty: the page is written
    };
    // At 72 dpi one point is one pixel, so a 70000-point side is 70000 pixels, over both limits
    // named in the reasons. PNG is expected to write the same page. The 0.2-point-high page is
    // less than one pixel tall and must still be written.
    const Case cases[] = {
        {"a page wider than JPEG allows", "0 0 70000 10", pdf::ooJPEG, "JPEG images are at most 65500 pixels"},
        {"a page taller than JPEG allows", "0 0 10 70000", pdf::ooJPEG, "JPEG images are at most 65500 pixels"},
        {"a page wider than GIF allows", "0 0 70000 10", pdf::ooGIF, "GIF images are at most 65535 pixels"},
        // Drawn on a Letter page, as other readers settle an empty MediaBox.
        {"an empty page box", "0 0 0 0", pdf::ooPNG, ""},
        {"the same wide page as PNG", "0 0 70000 10", pdf::ooPNG, ""},
        {"a thin page", "0 0 612 0.2", pdf::ooJPEG, ""},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A thin diagonal stroke gives each page something to draw, whatever its box.
        testsupport::writeFile(dir / "page.pdf", onePageFile("0 0 m 100 5 l S", "", c.box));
        std::string error;
        const std::string bytes = renderFirstPage(dir / "page.pdf", c.option, 72, error);
        // An empty reason means the page must be written with no error text. A non-empty one means
        // no bytes, and an error that begins with that reason.
        if (*c.reason) {
            EXPECT_EQ(bytes, "");
            EXPECT_TRUE(error.starts_with(c.reason)) << error;
        } else {
            EXPECT_NE(bytes, "");
            EXPECT_EQ(error, "");
        }
    }
    // An option outside the table still writes nothing and adds no error of its own.
    testsupport::writeFile(dir / "page.pdf", onePageFile("0 0 m 100 5 l S"));
    std::string error;
    // Option 9 is not an output format used here. The stream stays empty, so the bytes are empty
    // too.
    EXPECT_EQ(renderFirstPage(dir / "page.pdf", 9, 72, error), "");
    EXPECT_EQ(error, "");
}

}  // namespace

// Mesh data of 8-bit fields (coordinates 0..255 in user space, colour components 0..255).
static std::string meshBytes(std::initializer_list<int> values) {
    // Each value becomes one byte. Values above 127 keep their bit pattern even though char may be
    // signed.
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

TEST(RenderOutputs, GhostscriptDrawsEachShadingOfOurEPSLikeTheOracles) {
    if (!testsupport::requireTools({"gs", "mutool", "pdftoppm"}))
        return;
    // The Decode array maps the 8-bit coordinates onto 0..255 in user space and the colour bytes
    // onto 0..1. A coordinate byte is therefore a user-space unit, and colour byte 255 is a full
    // component.
    const std::string mesh = "/BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 255 0 255 0 1 0 1 0 1] /ColorSpace /DeviceRGB";
    // A patch over the square 20..230 with straight edges: its twelve boundary points from the
    // lower left corner up, then its four corner colours.
    const std::string boundary = meshBytes({20, 20, 20, 90, 20, 160, 20, 230, 90, 230, 160, 230, 230, 230, 230, 160,
                                            230, 90, 230, 20, 160, 20, 90, 20});
    // There are four corner colours of three bytes each, in the same corner order as the boundary.
    const std::string corners = meshBytes({255, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 0});
    struct Case {
        const char *what;
        std::string shading;  // object 5
        std::string data;     // its stream data, or empty for a dictionary
        // MuPDF paints a Background under sh, which the format leaves to shading patterns (as
        // Poppler and Ghostscript do): Poppler judges that case.
        bool poppler = false;
    };
    // The type 1 Matrix maps the unit Domain onto the square 20..230: 0 goes to 20 and 1 goes to
    // 210*1 + 20 = 230. The axial cases run from x = 60 to x = 190, and the radial case grows from
    // radius 10 to 110 around (125, 125).
    const Case cases[] = {
        {"function-based, calculator function",
         "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [210 0 0 210 20 20] /Function 6 0 R >>", ""},
        {"axial with Extend", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 190 0] /Extend [true true] /Function 7 0 R >>", ""},
        {"axial without Extend, a Background",
         "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [60 0 190 0] /Background [0.5] /Function [8 0 R] >>", "", true},
        {"radial", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [125 125 10 125 125 110] /Function 7 0 R >>", ""},
        {"free-form triangles", "/ShadingType 4 /BitsPerFlag 8 " + mesh,
         meshBytes({0, 20, 20, 255, 0, 0, 0, 230, 20, 0, 255, 0, 0, 125, 230, 0, 0, 255})},
        {"lattice", "/ShadingType 5 /VerticesPerRow 2 " + mesh,
         meshBytes({20, 20, 255, 0, 0, 230, 20, 0, 255, 0, 20, 230, 0, 0, 255, 230, 230, 255, 255, 0})},
        {"Coons patch", "/ShadingType 6 /BitsPerFlag 8 " + mesh, meshBytes({0}) + boundary + corners},
        {"tensor patch", "/ShadingType 7 /BitsPerFlag 8 " + mesh,
         meshBytes({0}) + boundary + meshBytes({90, 90, 90, 160, 160, 160, 160, 90}) + corners},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testpdf::PdfBuilder b;
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
        b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 250 250] /Contents 4 0 R /Resources << /Shading << /Sh 5 0 R >> >> >>");
        b.stream(4, "", "/Sh sh");
        // Mesh shadings, types 4 to 7, carry their vertices in stream data, so a non-empty data
        // string makes object 5 a stream with the shading entries as its dictionary. Types 1 to 3
        // are written as plain dictionaries.
        if (c.data.empty())
            b.object(5, c.shading);
        else
            b.stream(5, c.shading, c.data);
        // Objects 6 to 8 are written for every case, whether or not object 5 refers to them. That
        // keeps /Size 9 and the numbering the same throughout.
        b.stream(6, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 0.5 }");
        b.object(7, "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>");
        b.object(8, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
        b.finish(b.classicXref("/Size 9 /Root 1 0 R"));
        testsupport::writeFile(dir / "shading.pdf", b.bytes());
        std::string error;
        const std::string eps = renderFirstPage(dir / "shading.pdf", pdf::ooEPS, 72, error);
        EXPECT_EQ(error, "");
        // The EPS must contain the PostScript shfill operator, so that Ghostscript receives the
        // shading itself and not only its effect.
        ASSERT_NE(eps.find("shfill"), std::string::npos);
        testsupport::writeFile(dir / "page.eps", eps);
        ASSERT_EQ(testsupport::runCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" +
                                          (dir / "gs.ppm").string() + "' '" + (dir / "page.eps").string() + "' > /dev/null 2>&1"),
                  0);
        // pdftoppm, given the prefix "mu" and -singlefile, writes mu.ppm for colour output. Both
        // oracles therefore leave the same file, and the read below does not need to know which
        // one ran.
        const std::string oracle = c.poppler ? "pdftoppm -r 72 -singlefile '" + (dir / "shading.pdf").string() + "' '" +
                                                   (dir / "mu").string() + "'"
                                             : "mutool draw -q -r 72 -o '" + (dir / "mu.ppm").string() + "' '" +
                                                   (dir / "shading.pdf").string() + "' 1";
        ASSERT_EQ(testsupport::runCommand(oracle + " > /dev/null 2>&1"), 0);
        const testsupport::GrayImage drawn = testsupport::ReadPnm(dir / "gs.ppm");
        const testsupport::GrayImage theirs = testsupport::ReadPnm(dir / "mu.ppm");
        ASSERT_FALSE(drawn.empty());
        ASSERT_EQ(drawn.width, theirs.width);
        ASSERT_EQ(drawn.height, theirs.height);
        // Smooth colour runs: the mean difference tells more than the structure of the blocks.
        double difference = 0;
        // This is the mean absolute difference per pixel value over the whole page. A smooth ramp
        // that is slightly off everywhere raises it, while SSIM below judges the structure.
        for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
            difference += std::abs(drawn.pixels[i] - theirs.pixels[i]);
        difference /= static_cast<double>(drawn.pixels.size());
        EXPECT_LE(difference, 4.0);
        EXPECT_GE(testsupport::Ssim(drawn, theirs), 0.8);
    }
}

// Fills, strokes and text in shading and tiling patterns, shadings in ink spaces (Separation and
// DeviceN with tint transforms of each function type) and text clips: Ghostscript's drawing of our
// EPS passes the fidelity rule against MuPDF, with Poppler as the second opinion.
TEST(RenderOutputs, GhostscriptDrawsPatternsAndInkShadingsOfOurEPSLikeTheOracles) {
    if (!testsupport::requireTools({"gs", "mutool", "pdftoppm"}))
        return;
    // The shared axial geometry runs from x = 20 to x = 280 and extends at both ends. grey is a
    // one-input function from 0 to 1.
    const std::string axial = "/ShadingType 2 /Coords [20 0 280 0] /Extend [true true]";
    const std::string grey = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>";
    // A red-to-blue radial shading as a pattern placed by its own matrix.
    const std::string radial = "<< /PatternType 2 /Matrix [1 0 0 1 30 10] /Shading << /ShadingType 3 /ColorSpace /DeviceRGB "
                               "/Coords [60 40 5 60 40 60] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] "
                               "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>";
    // A free-form triangle of 16-bit coordinates whose colours are tints (no Function).
    const std::string tints = meshBytes({0, 0, 20, 0, 20, 0, 0, 1, 24, 0, 20, 128, 0, 0, 150, 0, 180, 255});
    struct Case {
        const char *what;
        std::string corpusFile;  // a page of the corpus, or the page below
        std::string content, resources;
        std::vector<std::string> extra;  // objects 5 on
        // MuPDF blends a mesh's colours after the tint transform, where the format blends tints,
        // and gives a sampled function of two inputs other values than its interpolation (Poppler
        // and Ghostscript follow the format): Poppler judges those cases.
        bool poppler = false;
    };
    // Corpus cases leave content, resources and extra empty, and nothing is written for them. The
    // others go to page.pdf with a 300 by 200 box. The Length of each hand-written stream matches
    // its data: "{ 0.5 mul 1 }" is 13 bytes, a 2 by 2 sample grid with three outputs is 12 bytes,
    // and two samples with three outputs are 6 bytes.
    const std::vector<Case> cases = {
        {"axial pattern: a fill over its Background, a stroke", "shading_axial.pdf", "", "", {}},
        {"Indexed mesh, Separation axial", "shading_spaces.pdf", "", "", {}},
        {"text filled with a shading pattern", "shading_text.pdf", "", "", {}},
        {"text clip modes over a picture and stripes", "text_clip_modes.pdf", "", "", {}},
        {"coloured tiling in a fill, a stroke and text", "tiling_coloured.pdf", "", "", {}},
        {"uncoloured tilings", "tiling_uncoloured.pdf", "", "", {}},
        {"both pattern kinds, text clip over sh", "tiling_with_shadings.pdf", "", "", {}},
        {"DeviceN axial, calculator tint transform", "",
         "q 20 20 260 160 re W n /Sh sh Q", "/Shading << /Sh 5 0 R >>",
         {"<< " + axial + " /ColorSpace [/DeviceN [/Spot#20One /Spot2] /DeviceRGB 6 0 R] /Function << /FunctionType 2 "
          "/Domain [0 1] /C0 [0 1] /C1 [1 0] /N 1 >> >>",
          "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length 13 >>\nstream\n{ 0.5 mul 1 }\nendstream"}},
        {"DeviceN axial, a tint transform sampled over two inputs", "",
         "q 20 20 260 160 re W n /Sh sh Q", "/Shading << /Sh 5 0 R >>",
         {"<< " + axial + " /ColorSpace [/DeviceN [/A /B] /DeviceRGB 6 0 R] /Function << /FunctionType 2 "
          "/Domain [0 1] /C0 [0 1] /C1 [1 0] /N 1 >> >>",
          "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8 /Length 12 >>\nstream\n" +
              meshBytes({255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0}) + "\nendstream"},
         true},
        {"Separation mesh without a Function, stitching tint transform", "",
         "/Sh sh", "/Shading << /Sh 5 0 R >>",
         {"<< /ShadingType 4 /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 65535 0 65535 0 1] "
          "/ColorSpace [/Separation /Ink /DeviceRGB << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] "
          "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >> "
          "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>] >>] /Length " +
              std::to_string(tints.size()) + " >>\nstream\n" + tints + "\nendstream"},
         true},
        {"Separation axial, sampled tint transform", "",
         "q 20 20 260 160 re W n /Sh sh Q", "/Shading << /Sh 5 0 R >>",
         {"<< " + axial + " /ColorSpace [/Separation /Teal /DeviceRGB 6 0 R] /Function " + grey + " >>",
          "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8 /Length 6 >>\nstream\n" +
              meshBytes({255, 255, 255, 0, 128, 128}) + "\nendstream"}},
        {"even-odd fill in a shading pattern under cm, with the pattern's matrix", "",
         "2 0 0 2 0 0 cm /Pattern cs /P scn 10 10 130 80 re 40 30 70 40 re f*", "/Pattern << /P 5 0 R >>",
         {radial}},
        {"text stroked in a shading pattern", "",
         "BT /F1 80 Tf 1 Tr 4 w /Pattern CS /P SCN 15 60 Td (Ring) Tj ET", "/Pattern << /P 5 0 R >> /Font << /F1 6 0 R >>",
         {radial, font}},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::path file = corpus() / c.corpusFile;
        if (c.corpusFile.empty()) {
            file = dir / "page.pdf";
            testsupport::writeFile(file, onePageFile(c.content, c.resources, "0 0 300 200", c.extra));
        }
        ASSERT_TRUE(std::filesystem::exists(file));
        std::string error;
        const std::string eps = renderFirstPage(file, pdf::ooEPS, 72, error);
        EXPECT_EQ(error, "");
        testsupport::writeFile(dir / "page.eps", eps);
        // The same kMarksDpi is used for Ghostscript and both oracles, so the three images have
        // the same scale.
        const std::string dpi = std::to_string(testsupport::kMarksDpi);
        ASSERT_EQ(testsupport::runCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -dEPSCrop -r" + dpi +
                                          " -dGraphicsAlphaBits=4 -dTextAlphaBits=4 -sDEVICE=ppmraw -sOutputFile='" +
                                          (dir / "gs.ppm").string() + "' '" + (dir / "page.eps").string() + "' > /dev/null 2>&1"),
                  0);
        const testsupport::GrayImage drawn = testsupport::ReadPnm(dir / "gs.ppm");
        const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(file, 1, testsupport::kMarksDpi, dir / "");
        const testsupport::GrayImage poppler = testsupport::RenderWithPoppler(file, 1, testsupport::kMarksDpi, dir / "");
        // The reference is the oracle named by the case. The other oracle serves as the second
        // opinion for missing marks.
        const testsupport::GrayImage &reference = c.poppler ? poppler : mupdf, &second = c.poppler ? mupdf : poppler;
        ASSERT_FALSE(drawn.empty());
        ASSERT_FALSE(reference.empty());
        // As for sh: smooth colour runs are judged by their mean difference, the structure by SSIM,
        // and no mark the reference draws may go missing beyond what the other oracle misses.
        const int width = std::min(drawn.width, reference.width), height = std::min(drawn.height, reference.height);
        double difference = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                difference += std::abs(drawn.at(x, y) - reference.at(x, y));
        difference /= static_cast<double>(width) * height;
        EXPECT_LE(difference, 4.0);
        EXPECT_GE(testsupport::Ssim(drawn, reference), 0.8);
        // Our drawing may miss at most two more of the reference's marks than the other oracle
        // misses. Marks on which the oracles themselves disagree are therefore not counted against
        // the EPS.
        EXPECT_LE(testsupport::MissingMarks(drawn, reference), testsupport::MissingMarks(second, reference) + 2);
    }
}
