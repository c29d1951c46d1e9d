#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/base/pdf_number.h"
#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/predictor.h"
#include "pdf/render/outputs/eps_export.h"
#include "pdf/render/paint/separation_color.h"
#include "support/test_support.h"

namespace pdf {
namespace {

const char *const kHeader =
    "%!PS-Adobe-3.0 EPSF-3.0\r\n"
    "%%BoundingBox: 0 0 612 792\r\n"
    "%%Creator: (DovrelTarnwell)\r\n"
    "%%LanguageLevel: 3\r\n"
    "%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)\r\n"
    "%%EndComments\r\n"
    "%%DovrelTarnwell-Start\r\n"
    "/c { curveto } def\r\n/cm { concat } def\r\n/cp { currentpoint } def\r\n/f { fill } def\r\n"
    "/f* { eofill } def\r\n/h { closepath } def\r\n/j { setlinejoin } def\r\n/J { setlinecap } def\r\n"
    "/l { lineto } def\r\n/m { moveto } def\r\n/n { newpath } def\r\n/q { gsave } def\r\n/Q { grestore } def\r\n"
    "/s { stroke } def\r\n/w { setlinewidth } def\r\n/W { clip } def\r\n/W* { eoclip } def\r\n"
    "/M { rmoveto } def\r\n/L { rlineto } def\r\n/C { rcurveto } def\r\n/Gm [ 1 0 0 1 0 0 ] def\r\n/Gs matrix def\r\n"
    "/S { Gm 4 get Gm 5 get Gm astore pop } bind def\r\n/T { Gm 5 3 -1 roll put Gm 4 3 -1 roll put } bind def\r\n"
    "/G { exch Gm 4 get add Gm 4 3 -1 roll put Gs currentmatrix Gm concat exch exec setmatrix } bind def\r\n"
    "%%DovrelTarnwell-End\r\n";

// The lines written after the prolog.
std::vector<std::string> bodyOf(const TPDFEPSExport &eps) {
    const auto &lines = eps.Lines();
    const auto end = std::find(lines.begin(), lines.end(), "%%DovrelTarnwell-End");
    return {end == lines.end() ? lines.begin() : end + 1, lines.end()};
}

TEST(EPSExport, NumbersAreCutAfterFourPlacesLikeTheGeneralDecimalText) {
    // The quick form must agree with the 15-digit decimal text cut after four places, also where
    // the binary value lies just below the decimal one (0.29, 1.1) and where it is whole.
    std::vector<double> values = {0, -0.0, 0.29, -0.29, 1.1, 0.00001, -0.00004, 0.00005, 612, -792, 0.5, 1.23456789,
                                  -1.99999, 99999.99995, 123456789.12345, 4e9, 2e10, -3e12, 1e300, 0.1 + 0.2,
                                  1.0 / 3, -2.0 / 3, 1e-300};
    std::uint64_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        values.push_back((unit - 0.5) * std::pow(10.0, i % 9));
        values.push_back(std::round((unit - 0.5) * 1e7) / 1e4);
    }
    for (const double v : values)
        ASSERT_EQ(EPSNumber(v), TrimNumberText(FormatPDFNumber(0, 4, v)) + ' ') << v;
}

TEST(EPSExport, GlyphOutlinesBecomeProceduresWrittenOncePerOutline) {
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 100, 100);
    const auto square = [](double side) {
        return [side](TPDFGenericCanvas *canvas) {
            canvas->BeginPath();
            canvas->MoveTo(0, 0);
            canvas->LineTo(side, 0);
            canvas->LineTo(side, side);
            canvas->ClosePath();
        };
    };
    EXPECT_TRUE(eps.EmitGlyph(square(500), {0.012, 0, 0, 0.012, 10, 20}));
    EXPECT_TRUE(eps.EmitGlyph(square(500), {0.0123456, 0, 0.5, 0.012, 16.25, 20}));
    EXPECT_TRUE(eps.EmitGlyph(square(400), {0.012, 0, 0, 0.012, 30, 20}));
    // A glyph without an outline (a space) writes nothing.
    EXPECT_TRUE(eps.EmitGlyph([](TPDFGenericCanvas *) {}, {}));
    // Placements on one baseline are advances, several to a line, until another line is written.
    EXPECT_TRUE(eps.EmitGlyph(square(500), {0.0123456, 0, 0.5, 0.012, 40.5, 20}));
    eps.EmitFill(false);
    EXPECT_EQ(bodyOf(eps), (std::vector<std::string>{
                               "/g0 { {", "0 0 m 500 0 L 0 500 L h", "} G } bind def",
                               "0.012 0 0 0.012 S 10 20 T 0 g0 0.012345 0 0.5 0.012 S 6.25 g0", "/g1 { {",
                               "0 0 m 400 0 L 0 400 L h", "} G } bind def",
                               "0.012 0 0 0.012 S 13.75 g1 0.012345 0 0.5 0.012 S 10.5 g0", "f"}));
    // A long outline is packed into lines that stay below DSC's 255 characters; a drawing that
    // fails leaves the export writing its page again.
    eps.BeginDocument(0, 0, 100, 100);
    EXPECT_TRUE(eps.EmitGlyph(
        [](TPDFGenericCanvas *canvas) {
            for (int i = 0; i < 200; ++i)
                canvas->LineTo(i * 1.5, 1000 - i);
        },
        {}));
    const std::vector<std::string> body = bodyOf(eps);
    EXPECT_GT(body.size(), 10u);
    for (const std::string &line : body)
        EXPECT_LT(line.size(), 255u) << line;
    EXPECT_THROW(eps.EmitGlyph([](TPDFGenericCanvas *) { throw std::runtime_error("broken font"); }, {}),
                 std::runtime_error);
    eps.EmitStroke();
    EXPECT_EQ(bodyOf(eps).back(), "s");
}

TEST(EPSExport, PlacementNumbersAgreeWithTheGeneralDecimalTextAtAnyPlaces) {
    // Also at the edges of the fixed form: below 1e-5 and from 1e15 on (after rounding to 15
    // digits) the decimal text is 0.
    std::vector<double> values = {0, -0.0, 9.999999999999999e-6, 9.99999999999999e-6, 1e-5, -1.00000000000001e-5,
                                  0.0123456789, -0.00000049, 999999999999999.4, 999999999999999.9, 1e15, -2e16,
                                  0.29, 1.1, 2.675, 1e-300, 1e300};
    std::uint64_t seed = 987;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        values.push_back((unit - 0.5) * std::pow(10.0, i % 24 - 8));
    }
    for (const int places : {0, 4, 6, 7, 12})
        for (const double v : values) {
            std::string text = "x ";
            AppendEPSNumber(text, v, places);
            ASSERT_EQ(text, "x " + TrimNumberText(FormatPDFNumber(0, places, v)) + ' ') << v << " at " << places;
        }
}

TEST(EPSExport, AGlyphKeySeenOnThePageIsPlacedWithoutDrawingAgain) {
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 100, 100);
    int drawn = 0;
    const auto square = [&drawn](double side) {
        return [side, &drawn](TPDFGenericCanvas *canvas) {
            ++drawn;
            canvas->MoveTo(0, 0);
            canvas->LineTo(side, side);
            canvas->ClosePath();
        };
    };
    const auto nothing = [&drawn](TPDFGenericCanvas *) { ++drawn; };
    EXPECT_TRUE(eps.EmitGlyph(square(500), {0.01, 0, 0, 0.01, 10, 20}, "font1/a"));
    // The key stands for the outline: a second drawing is not asked for.
    EXPECT_TRUE(eps.EmitGlyph(square(300), {0.01, 0, 0, 0.01, 15, 20}, "font1/a"));
    // Another key with the same outline shares its procedure; a new one gets its own.
    EXPECT_TRUE(eps.EmitGlyph(square(500), {0.01, 0, 0, 0.01, 20, 20}, "font2/a"));
    EXPECT_TRUE(eps.EmitGlyph(square(400), {0.01, 0, 0, 0.01, 25, 20}, "font1/b"));
    // An empty outline is remembered as such; without a key every use draws.
    EXPECT_TRUE(eps.EmitGlyph(nothing, {}, "font1/space"));
    EXPECT_TRUE(eps.EmitGlyph(nothing, {}, "font1/space"));
    EXPECT_TRUE(eps.EmitGlyph(square(500), {0.01, 0, 0, 0.01, 30, 20}));
    EXPECT_EQ(drawn, 5);
    EXPECT_EQ(bodyOf(eps), (std::vector<std::string>{"/g0 { {", "0 0 m 500 500 L h", "} G } bind def",
                                                     "0.01 0 0 0.01 S 10 20 T 0 g0 5 g0 5 g0", "/g1 { {",
                                                     "0 0 m 400 400 L h", "} G } bind def", "5 g1 5 g0"}));
    // A new page knows no keys: its fonts may be others at the same addresses.
    eps.BeginDocument(0, 0, 100, 100);
    EXPECT_TRUE(eps.EmitGlyph(square(300), {1, 0, 0, 1, 0, 0}, "font1/a"));
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(bodyOf(eps), (std::vector<std::string>{"/g0 { {", "0 0 m 300 300 L h", "} G } bind def",
                                                     "1 0 0 1 S 0 0 T 0 g0"}));
    // A key placed so much larger that its steps would show is drawn again in finer steps, as a
    // procedure of its own; back at the small size the finer one serves.
    eps.BeginDocument(0, 0, 100, 100);
    const auto fine = [&drawn](TPDFGenericCanvas *canvas) {
        ++drawn;
        canvas->MoveTo(0.25, 0);
        canvas->LineTo(100.5, 0);
        canvas->LineTo(100.5, 100.125);
        canvas->ClosePath();
    };
    EXPECT_TRUE(eps.EmitGlyph(fine, {0.01, 0, 0, 0.01, 10, 20}, "font1/f"));
    EXPECT_TRUE(eps.EmitGlyph(fine, {0.2, 0, 0, 0.2, 10, 40}, "font1/f"));
    EXPECT_TRUE(eps.EmitGlyph(fine, {0.01, 0, 0, 0.01, 10, 60}, "font1/f"));
    EXPECT_EQ(drawn, 8);
    EXPECT_EQ(bodyOf(eps), (std::vector<std::string>{"/g0 { {", "3 0 m 1002 0 L 0 1001 L h", "} G } bind def",
                                                     "0.001 0 0 0.001 S 10 20 T 0 g0", "/g1 { {",
                                                     "25 0 m 10025 0 L 0 10013 L h", "} G } bind def",
                                                     "0.002 0 0 0.002 S 10 40 T 0 g1 0.0001 0 0 0.0001 S 10 60 T 0 g1"}));
}

// Runs the glyph procedures and placements of an EPS body, and the cm, q and Q around them, the
// way PostScript would, and returns every point the outlines reach in the page's default space.
std::vector<TPDFPoint> glyphPointsOf(const std::vector<std::string> &body) {
    std::vector<std::string> words;
    for (const std::string &line : body) {
        std::size_t from = 0;
        while (from < line.size()) {
            const std::size_t end = std::min(line.find(' ', from), line.size());
            if (end > from)
                words.push_back(line.substr(from, end - from));
            from = end + 1;
        }
    }
    std::map<std::string, std::vector<std::string>> procedures;
    std::vector<double> stack;
    TPDFMatrix placement, ctm;
    std::vector<TPDFMatrix> saved;
    std::vector<TPDFPoint> points;
    const auto pop = [&stack] {
        const double v = stack.back();
        stack.pop_back();
        return v;
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i];
        if (w.starts_with("/g")) {
            // /gN { { ... } G } bind def
            std::vector<std::string> &outline = procedures[w.substr(1)];
            for (i += 3; words[i] != "}"; ++i)
                outline.push_back(words[i]);
            i += 4;
        } else if (w == "[") {
            TPDFMatrix m;
            double *v[] = {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f};
            for (double *x : v)
                *x = std::stod(words[++i]);
            i += 2;
            ctm = MatrixProduct(m, ctm);
        } else if (w == "q") {
            saved.push_back(ctm);
        } else if (w == "Q") {
            ctm = saved.back();
            saved.pop_back();
        } else if (w == "S") {
            placement.d = pop(), placement.c = pop(), placement.b = pop(), placement.a = pop();
        } else if (w == "T") {
            placement.f = pop(), placement.e = pop();
        } else if (procedures.contains(w)) {
            placement.e += pop();
            const TPDFMatrix toPage = MatrixProduct(placement, ctm);
            double x = 0, y = 0, startX = 0, startY = 0;
            std::vector<double> operands;
            for (const std::string &op : procedures[w]) {
                if (op == "h") {
                    x = startX, y = startY;
                } else if (op.size() == 1 && std::isalpha(static_cast<unsigned char>(op[0]))) {
                    const bool relative = std::isupper(static_cast<unsigned char>(op[0]));
                    const double baseX = relative ? x : 0, baseY = relative ? y : 0;
                    for (std::size_t k = 0; k < operands.size(); k += 2)
                        points.push_back(TransformPoint(toPage, {baseX + operands[k], baseY + operands[k + 1]}));
                    x = baseX + operands[operands.size() - 2], y = baseY + operands.back();
                    if (op == "m" || op == "M")
                        startX = x, startY = y;
                    operands.clear();
                } else {
                    operands.push_back(std::stod(op));
                }
            }
        } else if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-' || w[0] == '.')) {
            stack.push_back(std::stod(w));
        }
    }
    return points;
}

TEST(EPSExport, GlyphsComeBackWithin16thOfAPixelAt600DPIWhateverTheirSize) {
    // Outlines with fractional points (a TrueType grid taken to thousandths of an em, the thirds
    // of a quadratic curve), several subpaths after a closepath, and placements along baselines and
    // off them, under a cm that enlarges and inside q ... Q.
    const auto outline = [](TPDFGenericCanvas *canvas) {
        canvas->MoveTo(10.7421875, -5.37109375);
        canvas->LineTo(612.3046875, -5.37109375);
        canvas->QuadCurveTo(700.1953125, 300.29296875, 612.3046875, 710.44921875);
        canvas->CurveTo(400.5, 720.25, 200.125, 690.875, 10.7421875, 710.44921875);
        canvas->ClosePath();
        canvas->MoveTo(200.48828125, 200.1953125);
        canvas->LineTo(400.390625, 200.1953125);
        canvas->LineTo(300.29296875, 500.9765625);
        canvas->ClosePath();
        canvas->LineTo(250.5, 100.25);
        canvas->ClosePath();
    };
    struct Recorder : TPDFNullCanvas {
        std::vector<TPDFPoint> points;
        double x = 0, y = 0;
        void MoveTo(double px, double py) override { points.push_back({x = px, y = py}); }
        void LineTo(double px, double py) override { points.push_back({x = px, y = py}); }
        void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
            points.insert(points.end(), {{x1, y1}, {x2, y2}, {x = x3, y = y3}});
        }
        void QuadCurveTo(double cx, double cy, double px, double py) override {
            points.insert(points.end(), {{x + (cx - x) * 2 / 3, y + (cy - y) * 2 / 3},
                                         {cx + (px - cx) / 3, cy + (py - cy) / 3},
                                         {x = px, y = py}});
        }
    } recorder;
    outline(&recorder);
    struct Case {
        TPDFMatrix cm;
        std::vector<TPDFMatrix> placements;
    };
    const Case cases[] = {
        {{}, {{0.01, 0, 0, 0.01, 72, 700}, {0.01, 0, 0, 0.01, 78.123, 700}, {0.01, 0, 0, 0.01, 300.5, 700}}},
        {{}, {{0.024, 0, 0, 0.024, 10, 10}, {0.2, 0, 0, 0.2, 10.001, 400.5}, {0.024, 0, 0, 0.024, 100, 10}}},
        {{}, {{0, 0.012, -0.012, 0, 500, 100}, {0.0123, 0, 0.003, 0.012, 100, 100}, {1.5, 0, 0, 1.5, 0, 0}}},
        {{8, 0, 0, 8, 3.3, 4.4}, {{0.01, 0, 0, 0.01, 1, 2}, {0.01, 0, 0, 0.01, 1.5678, 2}, {0.01, 0, 0, 0.01, 7.25, 2}}},
        {{0.5, 0, 0, 0.5, 0, 0}, {{0.1, 0, 0, 0.1, 1, 2}, {0.1, 0, 0, 0.1, 11.11111, 2}}},
    };
    for (const Case &c : cases) {
        TPDFEPSExport eps;
        eps.BeginDocument(0, 0, 612, 792);
        eps.EmitSave();
        eps.EmitConcat(c.cm);
        std::vector<TPDFPoint> expected;
        for (std::size_t i = 0; i < c.placements.size(); ++i) {
            // Twenty uses on one baseline, so that the origin is written again on the way.
            for (int k = 0; k < 20; ++k) {
                TPDFMatrix m = c.placements[i];
                m.e += k * 3.14159;
                EXPECT_TRUE(eps.EmitGlyph(outline, m, i % 2 ? "font/b" : "font/a"));
                for (const TPDFPoint &p : recorder.points)
                    expected.push_back(TransformPoint(MatrixProduct(m, c.cm), p));
            }
        }
        eps.EmitRestore();
        const std::vector<TPDFPoint> got = glyphPointsOf(bodyOf(eps));
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const double pixels = std::hypot(got[i].x - expected[i].x, got[i].y - expected[i].y) * 600 / 72;
            ASSERT_LE(pixels, 1.0 / 16) << "point " << i << " cm scale " << c.cm.a;
        }
        for (const std::string &line : eps.Lines())
            EXPECT_LT(line.size(), 255u);
    }
}

TEST(EPSExport, AStretchWrittenAgainBecomesACallOfItsFirstCopy) {
    // A form's content: a path of forty segments, far above what a procedure is worth.
    const auto form = [](TPDFEPSExport &e, double shift) {
        e.BeginRepeatable();
        e.EmitNewPath();
        e.EmitMoveTo(shift, 0);
        for (int i = 1; i <= 40; ++i)
            e.EmitLineTo(shift + i, i % 3);
        e.EmitFill(false);
        e.EndRepeatable();
    };
    const auto lines = [](TPDFEPSExport &e) {
        e.Finish();
        std::string text;
        e.SaveToString(text);
        std::string joined;
        for (const std::string &line : e.Lines())
            joined += line + "\r\n";
        EXPECT_EQ(joined, text);  // the lines stay in step with the text
        std::vector<std::string> body = bodyOf(e);
        body.pop_back();  // %%EOF
        return body;
    };
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 612, 792);
    form(eps, 0);
    eps.EmitStroke();
    form(eps, 0);
    form(eps, 0);
    form(eps, 5);  // other content: written out
    std::vector<std::string> body = lines(eps);
    ASSERT_GE(body.size(), 48u);
    EXPECT_EQ(body[0], "/F0 {");
    EXPECT_EQ(body[1], "n");
    EXPECT_EQ(body[2], "0 0 m");
    EXPECT_EQ(body[3], "1 1 L");
    EXPECT_EQ(body[44], "} def F0");
    EXPECT_EQ((std::vector<std::string>(body.begin() + 45, body.begin() + 48)), (std::vector<std::string>{"s", "F0", "F0"}));
    EXPECT_EQ(body[48], "n");
    EXPECT_EQ(body[49], "5 0 m");
    EXPECT_EQ(std::count(body.begin(), body.end(), "/F0 {"), 1);

    // Nested: the inner form repeats inside the outer one, and the outer one repeats as it
    // stands from its second copy on (the first holds the inner form's definition). Image data
    // read from the file never goes into a procedure; a stretch left open is written as it is.
    eps.BeginDocument(0, 0, 612, 792);
    const auto outer = [&](TPDFEPSExport &e) {
        e.BeginRepeatable();
        form(e, 1);
        form(e, 1);
        e.EmitNewPath();
        e.EmitMoveTo(7, 7);
        for (int i = 1; i <= 40; ++i)
            e.EmitLineTo(7 + i, i % 2);
        e.EmitStroke();
        e.EndRepeatable();
    };
    outer(eps);
    outer(eps);
    outer(eps);
    TPDFBitmap picture(300, 1);
    for (int k = 0; k < 3; ++k) {
        eps.BeginRepeatable();
        eps.EmitImage(picture, "Im1");
        eps.EmitImage(picture, "Im2" + std::to_string(k));
        eps.EndRepeatable();
    }
    eps.BeginRepeatable();
    form(eps, 1);
    body = lines(eps);
    const auto at = [&body](std::string_view line) {
        return std::find(body.begin(), body.end(), line) - body.begin();
    };
    EXPECT_LT(at("/F0 {"), at("} def F0"));
    EXPECT_LT(at("} def F0"), at("F0"));  // the inner form's second copy, in the first outer one
    EXPECT_LT(at("/F1 {"), at("} def F1"));
    EXPECT_LT(at("} def F1"), at("F1"));
    EXPECT_EQ(std::count(body.begin(), body.end(), "F1"), 1);
    EXPECT_EQ(std::count(body.begin(), body.end(), "/F2 {"), 0);
    EXPECT_EQ(std::count(body.begin(), body.end(), "datastreamforIm1 resetfile"), 3);
    EXPECT_EQ(body.back(), "F0");

    // Procedures are capped (each one moves the text behind its first copy): past 256 of them, a
    // form written again stands as it is.
    eps.BeginDocument(0, 0, 612, 792);
    for (int k = 0; k < 300; ++k) {
        form(eps, k);
        form(eps, k);
    }
    body = lines(eps);
    EXPECT_EQ(std::count(body.begin(), body.end(), "} def F255"), 1);
    EXPECT_EQ(std::count(body.begin(), body.end(), "} def F256"), 0);
    EXPECT_EQ(std::count(body.begin(), body.end(), "299 0 m"), 2);
}

TEST(EPSExport, ALargePageBodyRunsFromAFlateStream) {
    const auto page = [](int segments) {
        TPDFEPSExport eps;
        eps.BeginDocument(0, 0, 612, 792);
        eps.EmitNewPath();
        for (int i = 0; i < segments; ++i) {
            eps.EmitMoveTo(i % 600 + 0.5, i / 600 + 0.25);
            eps.EmitLineTo(i % 600 + 0.5, i / 600 + 1.25);
            eps.EmitClosePath();
        }
        eps.EmitFill(false);
        std::vector<std::string> plain = eps.Lines();
        eps.Finish();
        return std::pair{plain, eps.Lines()};
    };
    // Small pages stay readable.
    const auto [smallPlain, small] = page(1000);
    EXPECT_EQ(small.size(), smallPlain.size() + 1);
    // A large one runs the same text, packed.
    const auto [plain, packed] = page(30000);
    const auto prologEnd = std::find(packed.begin(), packed.end(), "%%DovrelTarnwell-End") - packed.begin();
    ASSERT_EQ(packed.size(), static_cast<std::size_t>(prologEnd) + 4);
    EXPECT_EQ(packed[prologEnd + 1], "currentfile /ASCII85Decode filter /FlateDecode filter cvx exec");
    EXPECT_EQ(packed.back(), "%%EOF");
    std::string body;
    for (std::size_t i = prologEnd + 1; i < plain.size(); ++i)
        body += plain[i] + "\r\n";
    EXPECT_EQ(FlateDecode(ASCII85DecodeText(packed[prologEnd + 2])), body);
    EXPECT_LT(packed[prologEnd + 2].size() * 4, body.size());
}

TEST(EPSExport, HeaderPrologAndTrailerByteForByteUnderAGermanLocale) {
    testsupport::ScopedLocale german("de_DE.UTF-8");
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 612, 792);
    eps.EmitLineWidth(0.5);
    eps.Finish();
    std::string text;
    eps.SaveToString(text);
    EXPECT_EQ(text, std::string(kHeader) + "0.5 w\r\n%%EOF\r\n");

    // Halves round to even for the box.
    eps.BeginDocument(0.5, 1.5, 611.5, 792.4);
    EXPECT_EQ(eps.Lines()[1], "%%BoundingBox: 0 2 612 792");
}

TEST(EPSExport, OperatorLinesByteForByteUnderAGermanLocale) {
    testsupport::ScopedLocale german("de_DE.UTF-8");
    struct Case {
        std::function<void(TPDFEPSExport &)> call;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {[](TPDFEPSExport &e) { e.EmitNewPath(); }, {"n"}},
        {[](TPDFEPSExport &e) { e.EmitMoveTo(1.5, 2.0); }, {"1.5 2 m"}},
        {[](TPDFEPSExport &e) { e.EmitLineTo(0.123456, 0.00001); }, {"0.1234 0 l"}},
        {[](TPDFEPSExport &e) { e.EmitLineTo(-12.5, 1e20); }, {"-12.5 0 l"}},
        {[](TPDFEPSExport &e) { e.EmitCurveTo(1, 2, 3, 4, 5, 6); }, {"1 2 3 4 5 6 c"}},
        {[](TPDFEPSExport &e) { e.EmitCurveFromCurrent(1, 2, 3, 4); }, {"cp 1 2 3 4 c"}},
        {[](TPDFEPSExport &e) { e.EmitCurveToEnd(1, 2, 3, 4); }, {"1 2 3 4 3 4 c"}},
        {[](TPDFEPSExport &e) { e.EmitClosePath(); }, {"h"}},
        {[](TPDFEPSExport &e) { e.EmitFill(false); e.EmitFill(true); }, {"f", "f*"}},
        {[](TPDFEPSExport &e) { e.EmitStroke(); }, {"s"}},
        {[](TPDFEPSExport &e) { e.EmitClip(false); e.EmitClip(true); }, {"W", "W*"}},
        {[](TPDFEPSExport &e) { e.EmitConcat({1, 0, 0, 1, 10.25, -3}); }, {"[ 1 0 0 1 10.25 -3 ] cm"}},
        {[](TPDFEPSExport &e) { e.EmitLineCap(1); e.EmitLineJoin(2); e.EmitLineWidth(0.25); }, {"1 J", "2 j", "0.25 w"}},
        // Two fills in one colour write it once; the first colour is written unless it is 0 1 0.
        {[](TPDFEPSExport &e) { e.EmitColor("0.5 setgray"); e.EmitFill(false); e.EmitColor("0.5 setgray"); e.EmitFill(false); },
         {"0.5 setgray", "f", "f"}},
        {[](TPDFEPSExport &e) { e.EmitColor("0 1 0 setrgbcolor"); }, {}},
        // After q, a colour change and Q the restored colour is not written again.
        {[](TPDFEPSExport &e) {
             e.EmitColor("1 setgray");
             e.EmitSave();
             e.EmitColor("0 setgray");
             e.EmitRestore();
             e.EmitColor("1 setgray");
             e.EmitColor("0 setgray");
         },
         {"1 setgray", "q", "0 setgray", "Q", "0 setgray"}},
        {[](TPDFEPSExport &e) { e.EmitRestore(); e.EmitColor("0 1 0 setrgbcolor"); }, {"Q"}},
        // Canvas slots: a quadratic from (0,0) through (3,3) to (6,0), also after h.
        {[](TPDFEPSExport &e) { e.BeginPath(); e.MoveTo(0, 0); e.ClosePath(); e.QuadCurveTo(3, 3, 6, 0); },
         {"n", "0 0 m", "h", "2 2 4 2 6 0 C"}},
        // After the first point a path is written relative to the current point: closepath takes
        // it back to the subpath's start, q ... Q brings back the path it saved, and a cm, a fill
        // or a glyph leave it unknown.
        {[](TPDFEPSExport &e) {
             e.EmitNewPath();
             e.EmitMoveTo(10.5, 20.25);
             e.EmitLineTo(12.5, 20.25);
             e.EmitCurveFromCurrent(13, 21, 14.00005, 22);
             e.EmitClosePath();
             e.EmitMoveTo(11, 21);
             e.EmitCurveToEnd(10, 20, 9.5, 19.5);
             e.EmitSave();
             e.EmitFill(false);
             e.EmitRestore();
             e.EmitLineTo(9, 19);
             e.EmitConcat({2, 0, 0, 2, 0, 0});
             e.EmitLineTo(1, 1);
             e.EmitLineTo(2, 1);
             e.EmitStroke();
             e.EmitLineTo(3, 1);
         },
         {"n", "10.5 20.25 m", "2 0 L", "0 0 0.5 0.75 1.5001 1.75 C", "h", "0.5 0.75 M", "-1 -1 -1.5 -1.5 -1.5 -1.5 C", "q",
          "f", "Q", "-0.5 -0.5 L", "[ 2 0 0 2 0 0 ] cm", "1 1 l", "1 0 L", "s", "3 1 l"}},
        // Fill and stroke: the fill inside a saved state keeps the path for the stroke.
        {[](TPDFEPSExport &e) { e.FillStrokePath(); e.FillPath(); e.StrokePath(); }, {"q", "f", "Q", "s", "f", "s"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TPDFEPSExport eps;
        eps.BeginDocument(0, 0, 612, 792);
        cases[i].call(eps);
        EXPECT_EQ(bodyOf(eps), cases[i].lines);
    }
}

TEST(EPSExport, CustomColoursGoIntoTheHeaderWithTheirNamesEscaped) {
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 100, 100);
    const std::string gold = "0 0.2 1 0 " + PostScriptString("Gold") + " findcmykcustomcolor 0.5 setcustomcolor";
    const std::string odd = "1 0 0 0 " + PostScriptString("a)b\\c\n") + " findcmykcustomcolor 1 setcustomcolor";
    EXPECT_EQ(PostScriptString("a)b\\c\n"), "(a\\)b\\\\c\\012)");
    eps.EmitColor(gold);
    eps.EmitFill(false);
    eps.EmitColor(odd);
    eps.EmitColor(gold);
    eps.Finish();
    const auto &lines = eps.Lines();
    const auto at = std::find(lines.begin(), lines.end(), "%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)");
    ASSERT_NE(at, lines.end());
    const std::vector<std::string> header(at, at + 6);
    const std::vector<std::string> expected = {
        "%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)",
        "%%DocumentCustomColors: (Gold)",
        "%%+ (a\\)b\\\\c\\012)",
        "%%CMYKCustomColor: 0 0.2 1 0 (Gold)",
        "%%+ 1 0 0 0 (a\\)b\\\\c\\012)",
        "%%EndComments",
    };
    EXPECT_EQ(header, expected);
    EXPECT_EQ(lines.back(), "%%EOF");

    // Without BeginDocument only %%EOF is added.
    TPDFEPSExport bare;
    bare.EmitColor(gold);
    bare.Finish();
    EXPECT_EQ(bare.Lines(), (std::vector<std::string>{gold, "%%EOF"}));
}

// The data line of a stream: ASCII85 of Flate of PNG-predicted rows, decoded back by the filter
// line's own parameters.
std::string decodedData(const std::vector<std::string> &lines, const std::string &streamName) {
    const auto def = std::find(lines.begin(), lines.end(), "/" + streamName + " exch def");
    if (def - lines.begin() < 3 || def == lines.end())
        return "missing";
    TPDFPredictorParams params;
    if (std::sscanf((def - 3)->c_str(),
                    "currentfile /ASCII85Decode filter << /Predictor %d /Colors %d /BitsPerComponent %d /Columns %d >> "
                    "/FlateDecode filter",
                    &params.Predictor, &params.Colors, &params.BitsPerComponent, &params.Columns) != 4)
        return "no predictor";
    return DecodePredictedRows(FlateDecode(ASCII85DecodeText(*(def - 1))), params);
}

TEST(EPSExport, PictureRowsComeBackThroughEveryPredictorAndAGradientPacksSmall) {
    // Rows that favour each filter in turn: flat (None/Up), a ramp along the row (Sub), a ramp
    // down the page (Up), noise (None) and a diagonal (Paeth or Average); odd width, 11 rows.
    const int width = 37, height = 11;
    TPDFBitmap picture(width, height, true);
    std::uint32_t noise = 7;
    std::string rgb, mask;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int kind = y % 5;
            const std::uint8_t v = static_cast<std::uint8_t>(kind == 0 ? 200 : kind == 1 ? x * 7 : kind == 2 ? y * 23
                                                             : kind == 3 ? noise >> 24 : x * 5 + y * 9);
            std::uint8_t *p = picture.Row(y) + x * 4;
            p[0] = v, p[1] = static_cast<std::uint8_t>(255 - v), p[2] = static_cast<std::uint8_t>(v / 2);
            p[3] = 255;
            rgb += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
        }
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 100, 100);
    eps.EmitImage(picture, "Image1");
    EXPECT_EQ(decodedData(bodyOf(eps), "datastreamforImage1"), rgb);

    // A smooth 256 x 256 gradient: the predicted stream is a fraction of the plain one.
    TPDFBitmap gradient(256, 256);
    std::string plain;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t *p = gradient.Row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>((x + y) / 2);
            plain += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
        }
    TPDFEPSExport smooth;
    smooth.BeginDocument(0, 0, 100, 100);
    smooth.EmitImage(gradient, "Image2");
    const std::vector<std::string> lines = bodyOf(smooth);
    EXPECT_EQ(decodedData(lines, "datastreamforImage2"), plain);
    const auto data = std::find(lines.begin(), lines.end(), "/datastreamforImage2 exch def") - 1;
    EXPECT_LT(data->size() * 4, ASCII85EncodeText(FlateEncode(plain)).size()) << data->size();
}

TEST(EPSExport, AMaskedImageIsWrittenOnceWithItsMaskAtTwiceTheSize) {
    TPDFBitmap picture(10, 10, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint8_t *p = picture.Row(y) + x * 4;
            p[0] = 30, p[1] = 20, p[2] = 10;  // red 10, green 20, blue 30
            p[3] = x < 5 ? 255 : 0;
        }
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 100, 100);
    eps.EmitImage(picture, "12.0.R");
    eps.EmitImage(picture, "12.0.R");
    const std::vector<std::string> body = bodyOf(eps);
    EXPECT_EQ(std::count(body.begin(), body.end(), "MaskedImageDictionaryfor12.0.R image"), 2);
    EXPECT_EQ(std::count(body.begin(), body.end(), "/datastreamfor12.0.R exch def"), 1);
    EXPECT_NE(std::find(body.begin(), body.end(), "/Width 20 def"), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), "/ImageMatrix [ 10 0 0 -10 0 10 ] def"), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), "/ImageMatrix [ 20 0 0 -20 0 20 ] def"), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), "/Decode [ 1 0 ] def"), body.end());

    std::string rgb;
    for (int i = 0; i < 100; ++i)
        rgb += "\x0A\x14\x1E";
    EXPECT_EQ(decodedData(body, "datastreamfor12.0.R"), rgb);
    // 20 rows of 3 bytes; the opaque left half (10 mask pixels) white.
    std::string mask;
    for (int y = 0; y < 20; ++y)
        mask += std::string("\xFF\xC0\x00", 3);
    EXPECT_EQ(decodedData(body, "maskstreamfor12.0.R"), mask);

    // Without alpha: no mask, the plain dictionary is painted; an empty picture writes "~>".
    TPDFEPSExport plain;
    plain.BeginDocument(0, 0, 100, 100);
    plain.EmitImage(TPDFBitmap(2, 1), "Inline1");
    plain.EmitImage(TPDFBitmap(), "Inline2");
    const std::vector<std::string> lines = bodyOf(plain);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ImageDataDictionaryfor" "Inline1 image"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "/ImageType 3 def"), 0);
    EXPECT_EQ(decodedData(lines, "datastreamforInline1"), std::string(6, '\xFF'));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "~>"), lines.end());
}

}  // namespace
}  // namespace pdf

namespace pdf {
namespace {

TEST(EPSExport, PicturesPaintInAStateOfTheirOwnAndGlyphPicturesAreNamedByTheirPixels) {
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 100, 100);
    eps.EmitColor("1 0 0 setrgbcolor");
    TPDFBitmap picture(2, 2);
    eps.EmitImage(picture, "5.0.R");
    eps.EmitImage(picture, "5.0.R");
    std::vector<std::string> body = bodyOf(eps);
    // setcolorspace resets the colour: each use sets DeviceRGB inside q ... Q, and the colour of
    // the next fill is still the one written last.
    EXPECT_EQ(std::count(body.begin(), body.end(), "q"), 2);
    EXPECT_EQ(std::count(body.begin(), body.end(), "Q"), 2);
    EXPECT_EQ(std::count(body.begin(), body.end(), "/DeviceRGB setcolorspace"), 2);
    EXPECT_EQ(body.back(), "Q");

    // Bitmap glyphs drawn through the canvas: placed by their corners, the same pixels written once.
    TPDFEPSExport glyphs;
    glyphs.BeginDocument(0, 0, 100, 100);
    TPDFBitmap other(2, 2);
    other.Fill(0, 0, 0);
    glyphs.DrawImage(picture, 10, 30, 20, 30, 10, 20);
    glyphs.DrawImage(picture, 40, 30, 50, 30, 40, 20);
    glyphs.DrawImage(other, 40, 30, 50, 30, 40, 20);
    body = bodyOf(glyphs);
    EXPECT_NE(std::find(body.begin(), body.end(), "[ 10 0 0 10 10 20 ] cm"), body.end());
    EXPECT_EQ(std::count_if(body.begin(), body.end(), [](const std::string &l) { return l.ends_with(" exch def"); }), 2);
    EXPECT_EQ(std::count_if(body.begin(), body.end(), [](const std::string &l) { return l.ends_with(" image"); }), 3);
}

}  // namespace
}  // namespace pdf
