// Enhanced metafiles written by other programs (LibreOffice Draw, Inkscape), played into a PDF page
// and drawn by MuPDF at the resolution of the producer's own PNG of the same source; the text of
// some of them glyph by glyph against the producer's own PDF of the same source (its glyphs as
// `mutool trace` showed them, kept in <name>.glyphs). The fixtures, their
// sources and the script that made them are in tests/data/emf (make_emf_fixtures.py). Set
// ORVIK_METAFILE_KEEP to a folder to keep each written PDF and both pictures there.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/writer/emw_parser.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"
#include "writer_test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GrayImage;

// Where the fonts match, the page is as close to the producer's picture as this.
constexpr double kSsimFloor = 0.9;
// Both producers draw their PNGs at 96 dpi. The page is as large as the metafile's frame, which
// may be a pixel larger than the PNG: the pictures are compared over their common top-left area.
constexpr int kProducerDpi = 96;

struct ProducerCase {
    const char *name;    // <name>.emf and <name>.png in tests/data/emf
    double minSsim;      // kSsimFloor unless the reason says why not
    int maxMissing;      // the producer's marks the page may leave out
    const char *reason;  // why the floor is lower or marks may be missing
};

// Every file's fonts are installed; no case may lose a mark. The LibreOffice pages are 119.59 mm
// wide, a size their headers give exactly only in micrometres (the millimetres say 119): a
// reference resolution taken from the millimetres scales those pictures by half a percent.
constexpr ProducerCase kCases[] = {
    // Text, a gradient, a Bezier curve and a bitmap.
    {"lo_drawing", 0.87, 0,
     "LibreOffice clips its gradient by drawing the strips with R2_XORPEN before and after a black "
     "rectangle; played as plain copies, the strips' smoothed edges let the black show along the "
     "rectangle's rim and between strips (0.898 measured)"},
    // A column chart: title, legend, grid, axis labels.
    {"lo_chart", kSsimFloor, 0, ""},
    // A hatch (lines and SETPIXELV), dashes with an arrow head, an even-odd hole, turned, bold and
    // fixed-pitch text.
    {"lo_shapes", 0.8, 1,
     "LibreOffice's PNG sets each 1-pixel hatch line on one pixel row; the metafile places them "
     "between rows, so MuPDF draws each as two grey rows (0.832 measured), and one such pair is too "
     "light to count as ink"},
    // Text records, a gradient (Inkscape writes its mean colour), paths and a bitmap placed through
    // a world transform.
    {"inkscape_picture", kSsimFloor, 0, ""},
    // A clip path, even-odd fill, user-style dashes (drawn solid: the player's wide pens are), and
    // text as paths.
    {"inkscape_shapes", kSsimFloor, 0, ""},
    // Text with widths of its own, letter spacing, small print, a tall cell and a turned line.
    {"lo_text", kSsimFloor, 0, ""},
    // The chart with axis titles, one of them turned.
    {"lo_axes", kSsimFloor, 0, ""},
    // Text records of several sizes and faces and a turned line.
    {"inkscape_text", kSsimFloor, 0, ""},
};

void PrintTo(const ProducerCase &c, std::ostream *os) { *os << c.name; }

// The PNG in gray (as ReadPnm turns colour to gray), its transparency laid over white paper.
GrayImage ReadPngOnWhite(const fs::path &file) {
    const QImage image = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
    GrayImage gray;
    if (image.isNull()) return gray;
    gray.width = image.width();
    gray.height = image.height();
    gray.pixels.resize(static_cast<std::size_t>(gray.width) * gray.height);
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) {
            const QRgb p = image.pixel(x, y);
            const int a = qAlpha(p);
            const auto onWhite = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            gray.pixels[static_cast<std::size_t>(y) * gray.width + x] = static_cast<std::uint8_t>(
                (onWhite(qRed(p)) * 299 + onWhite(qGreen(p)) * 587 + onWhite(qBlue(p)) * 114 + 500) / 1000);
        }
    return gray;
}

std::string Pgm(const GrayImage &image) {
    return "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n" +
           std::string(image.pixels.begin(), image.pixels.end());
}

class ProducerMetafile : public testing::TestWithParam<ProducerCase> {};

TEST_P(ProducerMetafile, PlaysAsItsProducerDrawsIt) {
    if (!testsupport::requireTools({"mutool", "qpdf"})) return;
    const ProducerCase &c = GetParam();
    ASSERT_TRUE((c.minSsim >= kSsimFloor && c.maxMissing == 0) || *c.reason) << "a lower expectation needs its reason";
    const fs::path data = testsupport::dataDir() / "emf";
    const std::string emf = testsupport::readFile(data / (std::string(c.name) + ".emf"));
    const GrayImage producer = ReadPngOnWhite(data / (std::string(c.name) + ".png"));
    ASSERT_FALSE(emf.empty());
    ASSERT_FALSE(producer.empty());
    ASSERT_FALSE(testsupport::IsBlank(producer));

    testsupport::TempDir work;
    const fs::path pdf = work / "played.pdf";
    int skipped = 0;
    testsupport::writeFile(pdf, pdfwriter::MetafileToPdf(
                                    std::span(reinterpret_cast<const std::uint8_t *>(emf.data()), emf.size()), skipped));
    EXPECT_TRUE(writertest::QpdfCheck(pdf.string()));
    const GrayImage ours = testsupport::RenderWithMupdf(pdf, 1, kProducerDpi, work.path());
    ASSERT_FALSE(ours.empty()) << "mutool draw failed on the written page";

    const double ssim = testsupport::Ssim(ours, producer);
    const int missing = testsupport::MissingMarks(ours, producer);
    std::printf("  %s: ssim %.3f, %d missing marks, %d records skipped\n", c.name, ssim, missing, skipped);
    if (const char *keep = std::getenv("ORVIK_METAFILE_KEEP")) {
        fs::copy_file(pdf, fs::path(keep) / (std::string(c.name) + ".pdf"), fs::copy_options::overwrite_existing);
        testsupport::writeFile(fs::path(keep) / (std::string(c.name) + "-ours.pgm"), Pgm(ours));
        testsupport::writeFile(fs::path(keep) / (std::string(c.name) + "-producer.pgm"), Pgm(producer));
    }
    EXPECT_FALSE(testsupport::IsBlank(ours)) << "blank page";
    EXPECT_LE(missing, c.maxMissing) << c.reason;
    EXPECT_GE(ssim, c.minSsim) << c.reason;
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ProducerMetafile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProducerCase> &info) { return std::string(info.param.name); });

// A glyph as `mutool trace` shows it, on the page as drawn (points from the top-left corner, y
// down): its character, its origin, its size along the baseline and across it and its turn (degrees,
// clockwise as y runs down). make_emf_fixtures.py reads the producers' PDFs the same way.
struct TracedGlyph {
    std::string text;
    double x = 0, y = 0, width = 0, height = 0, angle = 0;
    bool matched = false;
};

std::vector<TracedGlyph> TraceGlyphs(const fs::path &pdf) {
    static const std::regex fill(R"re(<fill_text [^>]*transform="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)")re");
    static const std::regex span(R"re(<span [^>]*trm="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)")re");
    static const std::regex glyph(R"re(<g unicode="([^"]*)" glyph="[^"]*" x="([-0-9.e]+)" y="([-0-9.e]+)")re");
    std::istringstream trace(testsupport::captureCommand("mutool trace '" + pdf.string() + "' 2>/dev/null"));
    std::vector<TracedGlyph> glyphs;
    double ctm[6] = {1, 0, 0, 1, 0, 0}, trm[4] = {0, 0, 0, 0};
    std::smatch m;
    for (std::string line; std::getline(trace, line);) {
        if (std::regex_search(line, m, fill)) {
            for (int i = 0; i < 6; ++i) ctm[i] = std::stod(m[i + 1].str());
        } else if (std::regex_search(line, m, span)) {
            for (int i = 0; i < 4; ++i) trm[i] = std::stod(m[i + 1].str());
        } else if (std::regex_search(line, m, glyph) && m[1].str() != " ") {
            const double x = std::stod(m[2].str()), y = std::stod(m[3].str());
            // The matrices in row-vector order: the glyph's, then the page's.
            const double a = trm[0] * ctm[0] + trm[1] * ctm[2], b = trm[0] * ctm[1] + trm[1] * ctm[3];
            const double c = trm[2] * ctm[0] + trm[3] * ctm[2], d = trm[2] * ctm[1] + trm[3] * ctm[3];
            glyphs.push_back({m[1].str(), ctm[0] * x + ctm[2] * y + ctm[4], ctm[1] * x + ctm[3] * y + ctm[5], std::hypot(a, b),
                              std::hypot(c, d), std::atan2(b, a) * 180 / std::numbers::pi});
        }
    }
    return glyphs;
}

// The glyphs make_emf_fixtures.py kept of the producer's PDF, one a line.
std::vector<TracedGlyph> ProducerGlyphs(const fs::path &file) {
    std::istringstream lines(testsupport::readFile(file));
    std::vector<TracedGlyph> glyphs;
    TracedGlyph g;
    while (lines >> g.text >> g.x >> g.y >> g.width >> g.height >> g.angle) glyphs.push_back(g);
    return glyphs;
}

// Every glyph of the producer's PDF is on the played page: the same character near the same origin
// (LibreOffice's metafiles place text in hundredths of a millimetre, Inkscape's in 1200ths of an
// inch), as large along the baseline and across it as the producer drew it, and as turned.
constexpr double kGlyphPlace = 0.6;   // points
constexpr double kGlyphSize = 0.02;   // of the producer's size
constexpr double kGlyphTurn = 0.5;    // degrees

class ProducerText : public testing::TestWithParam<const char *> {};

TEST_P(ProducerText, GlyphsAtTheProducersSizesAndPlaces) {
    if (!testsupport::requireTools({"mutool"})) return;
    const std::string name = GetParam();
    const fs::path data = testsupport::dataDir() / "emf";
    const std::string emf = testsupport::readFile(data / (name + ".emf"));
    ASSERT_FALSE(emf.empty());
    testsupport::TempDir work;
    const fs::path pdf = work / "played.pdf";
    int skipped = 0;
    testsupport::writeFile(pdf, pdfwriter::MetafileToPdf(
                                    std::span(reinterpret_cast<const std::uint8_t *>(emf.data()), emf.size()), skipped));
    std::vector<TracedGlyph> ours = TraceGlyphs(pdf);
    const std::vector<TracedGlyph> theirs = ProducerGlyphs(data / (name + ".glyphs"));
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.size(), theirs.size()) << name << ": glyphs on the played page and on the producer's";
    int lost = 0, sized = 0;
    for (const TracedGlyph &g : theirs) {
        TracedGlyph *best = nullptr;
        for (TracedGlyph &o : ours)
            if (!o.matched && o.text == g.text && std::hypot(o.x - g.x, o.y - g.y) <= kGlyphPlace &&
                (!best || std::hypot(o.x - g.x, o.y - g.y) < std::hypot(best->x - g.x, best->y - g.y)))
                best = &o;
        if (!best) {
            ADD_FAILURE() << name << ": '" << g.text << "' at " << g.x << " " << g.y << " is not on the page";
            if (++lost > 5) break;
            continue;
        }
        best->matched = true;
        if (std::fabs(best->width / g.width - 1) > kGlyphSize || std::fabs(best->height / g.height - 1) > kGlyphSize ||
            std::fabs(best->angle - g.angle) > kGlyphTurn) {
            ADD_FAILURE() << name << ": '" << g.text << "' at " << g.x << " " << g.y << " drawn " << best->width << " wide, "
                          << best->height << " high, turned " << best->angle << "; the producer drew it " << g.width
                          << " wide, " << g.height << " high, turned " << g.angle;
            if (++sized > 5) break;
        }
    }
    EXPECT_EQ(skipped, 0);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ProducerText, testing::Values("lo_text", "lo_axes", "inkscape_text"));

}  // namespace
