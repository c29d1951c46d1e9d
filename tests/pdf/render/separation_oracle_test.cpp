// Separation colours through the interpreter against MuPDF and Poppler: a page of patches written
// by the test, rendered by both tools, each patch's centre compared with the colour we set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/render/interpreter_fixture.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace {

using pdftest::InterpreterFixture;

// One PDF object, used both to write the file for the outside tools and to load the same objects
// into the interpreter fixture. writePDF and that loading both choose stream or plain form by the
// stream flag.
struct Object {
    int number;
    std::string dict;
    std::string data;  // a stream when not empty
    bool stream = false;
};

// The -1 defaults are what At returns for a pixel outside the data. They can never be within 2 of
// a channel value from 0 to 255, so a missing pixel fails the comparison instead of passing by
// chance.
struct Rgb {
    int r = -1, g = -1, b = -1;
};

// The pixels of a binary PPM (P6, maxval 255).
struct Pixmap {
    int width = 0, height = 0;
    std::string pixels;
    // Rows are stored top-down at three bytes per pixel. For example, with width 460, pixel (20,
    // 50) starts at byte (50 * 460 + 20) * 3 = 69060.
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        if (i + 2 >= pixels.size())
            return {};
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

// Reads the magic "P6", then three numbers (width, height, maxval), skipping whitespace and '#'
// comment lines. Anything after those three numbers is taken as pixels. A wrong magic or a maxval
// other than 255 gives a Pixmap of width 0, which the width assertions then reject.
Pixmap readPPM(const std::string &bytes) {
    Pixmap p;
    std::size_t pos = 0;
    std::vector<int> fields;
    if (bytes.compare(0, 2, "P6") != 0)
        return p;
    pos = 2;
    while (fields.size() < 3 && pos < bytes.size()) {
        while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        if (bytes[pos] == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n')
                ++pos;
            continue;
        }
        int v = 0;
        while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])))
            v = v * 10 + (bytes[pos++] - '0');
        fields.push_back(v);
    }
    // Steps over the single whitespace byte that ends the header after maxval, so the pixel data
    // starts at the right byte.
    ++pos;
    if (fields.size() != 3 || fields[2] != 255)
        return p;
    p.width = fields[0];
    p.height = fields[1];
    p.pixels = bytes.substr(pos);
    return p;
}

// The trailer names 1 0 R as the Root, so object 1 must be the catalog. /Size is one past the
// highest object number written.
std::string writePDF(const std::vector<Object> &objects) {
    testpdf::PdfBuilder b("%PDF-1.4\n");
    int highest = 0;
    for (const Object &o : objects) {
        highest = std::max(highest, o.number);
        if (o.stream) {
            std::string dict = o.dict;
            // The /Length is put inside the last ">>" of the dictionary. For example, "<< >>" with
            // 31 bytes of data becomes "<<  /Length 31  >>".
            dict.insert(dict.rfind(">>"), " /Length " + std::to_string(o.data.size()) + " ");
            b.object(o.number, dict + "\nstream\n" + o.data + "\nendstream");
        } else {
            b.object(o.number, o.dict);
        }
    }
    b.finish(b.classicXref("/Size " + std::to_string(highest + 1) + " /Root 1 0 R"));
    return b.bytes();
}

// MuPDF (1.21, without ICC support) draws a Separation as a straight ramp from white to the colour
// of tint 1, so only tint transforms of that shape are compared with it. Poppler evaluates the
// function but converts CMYK by its own ink model, so CMYK alternates are compared with MuPDF only.
struct Patch {
    const char *space;
    double tint;
    bool mupdf, poppler;
};

TEST(SeparationOracle, PatchesMatchMuPDFAndPoppler) {
    for (const char *tool : {"mutool", "pdftoppm"})
        ASSERT_TRUE(testsupport::haveTool(tool)) << tool << " is needed (scripts/install-deps.sh installs it)";
    // Holds three samples of three 8-bit outputs each, matching /Size [3] and /BitsPerSample 8 of
    // object 20. The explicit length of 9 keeps any zero byte inside the string.
    const std::string sampled = std::string("\xff\xff\xff\x80\x40\x00\x10\xa0\x30", 9);
    // Objects 10 to 16 are the colour spaces named /S0 to /S6, and objects 20 to 22 are the
    // function streams that some of them refer to.
    const std::vector<Object> resourcesObjects = {
        {10, "[/Separation /Orange /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0.5 0] /N 1 >>]", ""},
        {11, "[/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]", ""},
        {12, "[/Separation /Ink /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.2 0.6 1 0] /N 1 >>]", ""},
        {13, "[/Separation /Sampled /DeviceRGB 20 0 R]", ""},
        {14, "[/Separation /Calc /DeviceRGB 21 0 R]", ""},
        {15, "[/Separation /Stitch /DeviceRGB << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] "
             "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >> "
             "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 2 >>] >>]",
         ""},
        {16, "[/DeviceN [/Warm /Cool] /DeviceRGB 22 0 R]", ""},
        {20, "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8 >>", sampled, true},
        {21, "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] >>", "{ 1 exch sub dup 0.5 mul 0.2 }", true},
        {22, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", "{ 2 copy add 2 div }", true},
    };
    // Fifteen patches in order. The two flags choose which tool each patch is checked against,
    // following the rule in the comment on Patch.
    const std::vector<Patch> patches = {
        {"/S0", 0.3, true, true},    {"/S0", 0.7, true, true},   {"/S0", 1, true, true},
        {"/S1", 0.25, true, true},   {"/S1", 0.6, true, true},   {"/S2", 0.5, true, false},
        {"/S2", 1, true, false},     {"/S3", 0.35, false, true}, {"/S3", 0.8, false, true},
        {"/S4", 0.2, false, true},   {"/S4", 0.9, false, true},  {"/S5", 0.25, false, true},
        {"/S5", 0.75, false, true},  {"/S5", 0.5, false, true},  {"/S6", 0.3, false, true},
    };
    // Each patch selects its space, sets its tint and fills a 20-unit square at x = 10 + 30i, y =
    // 40. The DeviceN space /S6 takes a second tint of 0.9. For example, patch 2 spans x 70 to 90.
    std::string content;
    for (std::size_t i = 0; i < patches.size(); ++i)
        content += std::string(patches[i].space) + " cs " + std::to_string(patches[i].tint) +
                   (std::string(patches[i].space) == "/S6" ? " 0.9" : "") + " scn " +
                   std::to_string(10 + 30 * static_cast<int>(i)) + " 40 20 20 re f\n";
    const std::string resources =
        "<< /ColorSpace << /S0 10 0 R /S1 11 0 R /S2 12 0 R /S3 13 0 R /S4 14 0 R /S5 15 0 R /S6 16 0 R >> >>";
    // At 72 dpi one unit is one pixel, so both pictures must be 10 + 30 * 15 = 460 pixels wide.
    const int width = 10 + 30 * static_cast<int>(patches.size());

    std::vector<Object> file = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>", ""},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " 100] /Contents 4 0 R "
            "/Resources " + resources + " >>", ""},
        {4, "<< >>", content, true},
    };
    file.insert(file.end(), resourcesObjects.begin(), resourcesObjects.end());
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "patches.pdf", writePDF(file));
    const std::string pdfPath = (dir / "patches.pdf").string();
    ASSERT_EQ(testsupport::runCommand("mutool draw -q -N -r 72 -o '" + (dir / "mu.ppm").string() + "' '" + pdfPath +
                                      "' 1 2>/dev/null"),
              0);
    // With -singlefile, pdftoppm writes the page to the given name plus ".ppm" and adds no page
    // number, so it reads back as pop.ppm.
    ASSERT_EQ(testsupport::runCommand("pdftoppm -r 72 -singlefile '" + pdfPath + "' '" + (dir / "pop").string() +
                                      "' 2>/dev/null"),
              0);
    const Pixmap mu = readPPM(testsupport::readFile(dir / "mu.ppm"));
    const Pixmap pop = readPPM(testsupport::readFile(dir / "pop.ppm"));
    ASSERT_EQ(mu.width, width);
    ASSERT_EQ(pop.width, width);

    InterpreterFixture f;
    // Flips y over the page height of 100 so the interpreter's device space runs top-down, like
    // the rows of the PPM files.
    f.interpreter.SetDeviceMatrix({1, 0, 0, -1, 0, 100});
    for (const Object &o : resourcesObjects)
        o.stream ? static_cast<void>(f.AddStream(o.number, o.dict, o.data)) : static_cast<void>(f.Add(o.number, o.dict));
    f.Run(content, resources);
    ASSERT_EQ(f.interpreter.ErrorText(), "");
    std::vector<Rgb> ours;
    // Every scn records one fill colour as "SetFillColor " (13 characters) followed by a hex
    // value. Red is taken from the low byte, then green, then blue. The size check below makes
    // sure there is one colour per patch.
    for (const std::string &call : f.canvas.Calls())
        if (call.rfind("SetFillColor ", 0) == 0) {
            const unsigned long v = std::strtoul(call.c_str() + 13, nullptr, 16);
            ours.push_back({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                            static_cast<int>((v >> 16) & 0xFF)});
        }
    ASSERT_EQ(ours.size(), patches.size());
    auto near = [](const Rgb &a, const Rgb &b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    };
    auto text = [](const Rgb &c) {
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
    };
    for (std::size_t i = 0; i < patches.size(); ++i) {
        // Patch i covers pixels 10 + 30i to 30 + 30i across and rows 40 to 60 after the flip, so
        // (20 + 30i, 50) is its centre.
        const int x = 20 + 30 * static_cast<int>(i), y = 50;
        const Rgb m = mu.At(x, y), p = pop.At(x, y);
        if (patches[i].mupdf) {
            EXPECT_TRUE(near(ours[i], m)) << patches[i].space << " " << patches[i].tint << ": ours "
                                          << text(ours[i]) << ", MuPDF " << text(m);
        }
        if (patches[i].poppler) {
            EXPECT_TRUE(near(ours[i], p)) << patches[i].space << " " << patches[i].tint << ": ours "
                                          << text(ours[i]) << ", Poppler " << text(p);
        }
    }
}

}  // namespace
