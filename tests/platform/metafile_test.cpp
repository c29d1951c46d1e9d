/*
 * Tests the metafile layer: EMF and WMF canvases drawn through one interface, the EMF reader that
 * walks and checks the bytes written, the device-context state behind them (map modes, world
 * transforms, saved states, object handles) and the bitmap operations used for raster records.
 * When outside converters are installed, the files written here are also passed to them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/metafile/blit.h"
#include "platform/metafile/dc_state.h"
#include "platform/metafile/emf_reader.h"
#include "platform/metafile/emf_writer.h"
#include "platform/metafile/wmf_writer.h"

namespace {

using namespace platform::metafile;

// A small picture through the canvas interface: a filled curve, a clip, a stroked path, an image.
void DrawSample(TMetafileCanvas &c) {
    c.SetPolyFillMode(ALTERNATE);
    c.SetBrush(0xFF0000);
    c.SetNullPen();
    c.BeginPath();
    c.MoveTo({10, 10});
    const PointD curve[] = {{60, 0}, {90, 40}, {90, 90}};
    c.PolyBezierTo(curve);
    c.LineTo({10, 90});
    c.CloseFigure();
    c.EndPath();
    c.FillPath();
    // SaveDC keeps the state from before the clip path, so RestoreDC(-1) below drops the clip
    // before the image is drawn.
    c.SaveDC();
    c.BeginPath();
    c.MoveTo({20, 20});
    c.LineTo({80, 20});
    c.LineTo({80, 80});
    c.LineTo({20, 80});
    c.CloseFigure();
    c.EndPath();
    c.SelectClipPath(RGN_AND);
    c.SetPen(0x0000FF, 3);
    c.BeginPath();
    c.MoveTo({0, 50});
    c.LineTo({100, 50});
    c.EndPath();
    c.StrokePath();
    c.RestoreDC(-1);
    platform::Dib dib;
    dib.NewImage(4, 3, platform::dfTrueColor);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) dib.SetPixel(x, y, (x * 60) << 16 | (y * 100));
    // Maps (x, y) to (0.5x − 0.5y + 100, 0.5x + 0.5y + 20), which turns the image an eighth of a
    // turn and shrinks it.
    c.SetWorldTransform({0.5, 0.5, -0.5, 0.5, 100, 20});
    c.StretchDIBits(0, 0, 40, 30, dib);
}

std::vector<TEmfRecord> Records(TEmfReader &reader) {
    std::vector<TEmfRecord> out;
    TEmfRecord r;
    while (reader.Next(r)) out.push_back(r);
    return out;
}

TEST(EmfWriter, BoundsStayInsideTheClip) {
    // A page 100 x 50 clipped to itself, then a fill far beyond it on every side.
    TEmfCanvas canvas(100, 50, 96);
    const auto rect = [&](double l, double t, double r, double b) {
        canvas.BeginPath();
        canvas.MoveTo({l, t});
        canvas.LineTo({r, t});
        canvas.LineTo({r, b});
        canvas.LineTo({l, b});
        canvas.CloseFigure();
        canvas.EndPath();
    };
    rect(0, 0, 100, 50);
    canvas.SelectClipPath(RGN_AND);
    canvas.SaveDC();
    rect(40, 10, 60, 20);
    canvas.SelectClipPath(RGN_AND);
    // Restoring ends the 40..60 clip, so the large fill below is clipped only by the page and its
    // bounds reach the page's edges.
    canvas.RestoreDC(-1);
    rect(-300, -300, 300, 300);
    canvas.FillPath();
    const std::vector<std::uint8_t> emf = canvas.Finish();
    TEmfReader reader(emf);
    // The inner clip ended with its saved state: the page's box holds.
    EXPECT_EQ(reader.Header().boundsLeft, 0);
    EXPECT_EQ(reader.Header().boundsTop, 0);
    // Bounds are inclusive pixels, so a page 100 wide ends at pixel 99.
    EXPECT_EQ(reader.Header().boundsRight, 99);
    EXPECT_EQ(reader.Header().boundsBottom, 49);
}

TEST(EmfWriter, RecordsReadBackWithInclusiveBounds) {
    TEmfCanvas canvas(200, 100, 96);
    DrawSample(canvas);
    const std::vector<std::uint8_t> emf = canvas.Finish();
    TEmfReader reader(emf);
    EXPECT_EQ(reader.Header().bytes, emf.size());
    EXPECT_EQ(reader.Header().deviceWidth, 200);
    // The fill reaches x 90 and y 90 (pixels up to 89 included); the rotated image reaches x 100
    // on its left and y 20 at its top.
    EXPECT_EQ(reader.Header().boundsLeft, 10);  // the fill: the stroke from x 0 is clipped at x 20
    EXPECT_EQ(reader.Header().boundsTop, 0);  // the curve's control point
    // The image corner (40, 0) maps to (0.5·40 + 100, 0.5·40 + 20) = (120, 40), which is the
    // rightmost point, so the inclusive bound is 119.
    EXPECT_EQ(reader.Header().boundsRight, 119);
    EXPECT_EQ(reader.Header().boundsBottom, 89);
    const auto records = Records(reader);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().type, EMR_EOF);
    EXPECT_FALSE(reader.Truncated());
    // The header counts itself in the record total but is not returned by the reader, hence the
    // +1.
    EXPECT_EQ(records.size() + 1, reader.Header().records);
    bool sawImage = false;
    for (const TEmfRecord &r : records) {
        if (r.type == EMR_POLYBEZIERTO) {
            // The three points start at byte 24 of the record, and the last one is the curve's end
            // at x 90.
            const auto pts = ReadPoints(r, 24, false);
            ASSERT_EQ(pts.size(), 3u);
            EXPECT_EQ(pts[2].x, 90);
        }
        if (r.type == EMR_STRETCHDIBITS) {
            std::vector<std::uint8_t> alpha;
            // The bitmap header and bits are found through the offsets and sizes the record holds
            // at bytes 48 to 60. Pixel (3, 2) was drawn with red 3 × 60 and blue 2 × 100.
            const platform::Dib dib = ReadRecordDib(r, 80, r.U32(48), r.U32(52), r.U32(56), r.U32(60), &alpha);
            EXPECT_EQ(dib.Width(), 4);
            EXPECT_EQ(dib.GetPixel(3, 2), (180u << 16) | 200);
            sawImage = true;
        }
    }
    EXPECT_TRUE(sawImage);
}

TEST(EmfReader, BadRecordsAreRefusedOrStopTheWalk) {
    TEmfCanvas canvas(10, 10, 96);
    canvas.MoveTo({1, 1});
    std::vector<std::uint8_t> emf = canvas.Finish();
    // Header checks.
    EXPECT_THROW(TEmfReader(std::span(emf).first(80)), EMetafileError);
    std::vector<std::uint8_t> bad = emf;
    bad[40] ^= 1;  // signature
    EXPECT_THROW(TEmfReader{bad}, EMetafileError);
    // A record size beyond the end stops the walk and says so.
    bad = emf;
    // Sets the low byte of the size of the first record after the 108-byte header, so that record
    // claims more bytes than the file holds.
    bad[108 + 4] = 0xF0;
    TEmfReader r1(bad);
    // The walk stops before that record, so nothing is returned and Truncated reports the stop.
    EXPECT_TRUE(Records(r1).empty());
    EXPECT_TRUE(r1.Truncated());
    // Fields outside the record raise, as do counts that overflow or do not add up.
    const std::uint8_t poly[] = {3, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0xFF, 0xFF, 0xFF, 0x1F, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    // The record is 40 bytes long, so reading 4 bytes at offset 38 would cross its end.
    TEmfRecord rec{3, poly};
    EXPECT_THROW(ReadPoints(rec, 24, false), EMetafileError);
    EXPECT_THROW(ReadPolyPoints(rec, false), EMetafileError);
    EXPECT_THROW(rec.U32(38), EMetafileError);
    EXPECT_THROW(ReadRecordDib(rec, 40, 40, 40, 40, 0), EMetafileError);
    EXPECT_THROW(ReadRecordDib(rec, 20, 20, 40, 24, 0), EMetafileError);
}

TEST(EmfReader, ReferenceDeviceSizeTakesTheMicrometresThatAgree) {
    TEmfCanvas canvas(10, 10, 96);
    const std::vector<std::uint8_t> emf = canvas.Finish();
    ASSERT_GE(emf[4], 108);  // the header holds the extension with the micrometres
    const auto put = [](std::vector<std::uint8_t> &bytes, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    struct Case {
        std::int32_t mm, um, expected;
    };
    // LibreOffice's 119 mm beside 119590 um; no extension value; garbage; a negative size.
    constexpr Case cases[] = {{119, 119590, 119590}, {120, 120000, 120000}, {119, 0, 119000},
                              {119, 5000000, 119000}, {119, 118000, 119000}, {-5, 119590, 0}};
    for (const Case &c : cases) {
        std::vector<std::uint8_t> bytes = emf;
        // Bytes 80 and 84 hold the millimetre size and bytes 100 and 104 the micrometre size, and
        // each pair gets the same value.
        put(bytes, 80, c.mm);
        put(bytes, 84, c.mm);
        put(bytes, 100, c.um);
        put(bytes, 104, c.um);
        const TEmfReader reader(bytes);
        EXPECT_EQ(reader.Header().deviceWidthUm, c.expected) << c.mm << " mm, " << c.um << " um";
        EXPECT_EQ(reader.Header().deviceHeightUm, c.expected) << c.mm << " mm, " << c.um << " um";
    }
}

TEST(DcState, MapModesWorldTransformAndSavedStates) {
    TDcState dc(96, 96);
    dc.SetWorldTransform({2, 0, 0, 2, 0, 0});
    // Right-multiplying applies the turn after the scale: (1, 0) scales to (2, 0), and the turn
    // sends that to (0, 2).
    dc.ModifyWorldTransform({0, 1, -1, 0, 0, 0}, MWT_RIGHTMULTIPLY);  // then a quarter turn
    PointD p = dc.ToDevice({1, 0});
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 2, 1e-9);
    EXPECT_TRUE(dc.SaveDC());
    dc.SetMapMode(MM_LOMETRIC);  // 0.1 mm, y up
    dc.ModifyWorldTransform({}, MWT_IDENTITY);
    // 254 tenths of a millimetre make one inch, which is 96 pixels here, and y changes sign
    // because it points up.
    p = dc.ToDevice({254, 254});
    EXPECT_NEAR(p.x, 96, 1e-6);
    EXPECT_NEAR(p.y, -96, 1e-6);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(50, 200);
    // The viewport 50 × 200 becomes 100 × 100 (x times 2/1, y times 1/2), which matches the 100 ×
    // 100 window, so points map one to one.
    dc.ScaleViewportExt(2, 1, 1, 2);  // composes with the extents set before
    p = dc.ToDevice({10, 10});
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 10, 1e-9);
    EXPECT_TRUE(dc.RestoreDC(-1));
    // Only one state was saved, so a second restore fails.
    EXPECT_FALSE(dc.RestoreDC(-1));
    p = dc.ToDevice({1, 0});
    // The restore brought back the scaled and turned world transform from the first check.
    EXPECT_NEAR(p.y, 2, 1e-9);
}

TEST(DcState, ObjectTableCapsHandlesAndKnowsStockObjects) {
    TDcState dc(96, 96);
    dc.SetHandleCount(70000);
    // A handle count above the limit is capped at kMaxHandles.
    EXPECT_EQ(dc.HandleCount(), TDcState::kMaxHandles);
    TGdiObject pen;
    pen.kind = TGdiObject::kPen;
    pen.color = 0x00FF00;
    pen.width = 4;
    EXPECT_TRUE(dc.CreateObject(3, pen));
    // Valid indices lie below kMaxHandles, so an index equal to it is refused.
    EXPECT_FALSE(dc.CreateObject(TDcState::kMaxHandles, pen));
    EXPECT_TRUE(dc.SelectObject(3));
    EXPECT_EQ(dc.Pen().width, 4);
    // Stock objects are named by kStockObjectFlag ORed with the stock index, not by a slot in the
    // table.
    EXPECT_TRUE(dc.SelectObject(kStockObjectFlag | NULL_PEN));
    EXPECT_TRUE(dc.Pen().null);
    EXPECT_TRUE(dc.SelectObject(kStockObjectFlag | GRAY_BRUSH));
    EXPECT_EQ(dc.Brush().color, 0x808080u);
    EXPECT_FALSE(dc.SelectObject(kStockObjectFlag | 99));
    // Slot 5 was never created.
    EXPECT_FALSE(dc.SelectObject(5));
    EXPECT_TRUE(dc.DeleteObject(3));
    EXPECT_FALSE(dc.SelectObject(3));
}

// Writes the file and runs an outside program on it; empty when the program is not installed.
std::string RunTool(const std::string &tool, const std::string &args) {
    // command -v checks whether the tool exists. If it does, the exit status gives an empty string
    // on success or "failed" otherwise, and the tool's error output goes to a fixed file under
    // /tmp.
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return "missing";
    const int rc = std::system((tool + " " + args + " >/dev/null 2>/tmp/metafile_test_tool.err").c_str());
    return rc == 0 ? "" : "failed";
}

void Save(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

TEST(MetafileWriters, OutsideReadersAcceptOurFiles) {
    // gtest's TempDir ends with a separator, so file names are appended directly.
    const std::string dir = ::testing::TempDir();
    TEmfCanvas emf(200, 100, 96);
    DrawSample(emf);
    Save(dir + "sample.emf", emf.Finish());
    TWmfCanvas wmf(200, 100, 96);
    DrawSample(wmf);
    Save(dir + "sample.wmf", wmf.Finish());
    const std::string e = RunTool("emf2svg-conv", "-i " + dir + "sample.emf -o " + dir + "sample_emf.svg");
    const std::string w = RunTool("wmf2svg", "-o " + dir + "sample_wmf.svg " + dir + "sample.wmf");
    // A missing converter skips the test instead of failing it.
    if (e == "missing" || w == "missing") GTEST_SKIP() << "emf2svg-conv or wmf2svg not installed";
    EXPECT_EQ(e, "");
    EXPECT_EQ(w, "");
    EXPECT_EQ(RunTool("rsvg-convert", "-o " + dir + "sample_emf.png " + dir + "sample_emf.svg"), "");
    // wmf2svg names its image links without declaring their namespace; declare it for the rasteriser.
    std::ifstream in(dir + "sample_wmf.svg");
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Inserts the declaration just after the 5 characters of "<svg ", so it becomes the first
    // attribute.
    if (const auto at = svg.find("<svg "); at != std::string::npos)
        svg.insert(at + 5, "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ");
    std::ofstream(dir + "sample_wmf.svg") << svg;
    EXPECT_EQ(RunTool("rsvg-convert", "-o " + dir + "sample_wmf.png " + dir + "sample_wmf.svg"), "");
}

}  // namespace

namespace {

using platform::Dib;
using namespace platform::metafile;

// A true-colour image of w × h filled with a single colour.
Dib Filled(int w, int h, std::uint32_t color) {
    Dib d;
    d.NewImage(w, h, platform::dfTrueColor);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.SetPixel(x, y, color);
    return d;
}

TEST(Blit, RasterOperationsFollowTheirTruthTables) {
    // Each row holds a raster operation, the pattern, source and destination colours, and the
    // expected result.
    struct Row { std::uint32_t rop, p, s, d, expected; };
    const Row rows[] = {
        {SRCCOPY, 0, 0x123456, 0xABCDEF, 0x123456},     {SRCAND, 0, 0xF0F0F0, 0x3C3C3C, 0x303030},
        {SRCPAINT, 0, 0xF00000, 0x0F0000, 0xFF0000},    {SRCINVERT, 0, 0xFF00FF, 0x0F0F0F, 0xF00FF0},
        {NOTSRCCOPY, 0, 0x00FF00, 0, 0xFF00FF},         {PATCOPY, 0x808080, 0, 0x123456, 0x808080},
        {DSTINVERT, 0, 0, 0x00FF00, 0xFF00FF},          {BLACKNESS, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0},
        {WHITENESS, 0, 0, 0, 0xFFFFFF},                 {SRCERASE, 0, 0xFF0000, 0x0F0F00, 0xF00000},
    };
    // For example, SRCERASE keeps source AND NOT destination, so 0xFF0000 with 0x0F0F00 gives
    // 0xF00000.
    for (const Row &r : rows) EXPECT_EQ(Rop3(r.rop, r.p, r.s, r.d), r.expected) << std::hex << r.rop;
}

TEST(Blit, StretchTransparentAndAlpha) {
    Dib src = Filled(2, 2, 0xFF0000);
    src.SetPixel(1, 1, 0x00FF00);
    Dib dst = Filled(4, 4, 0xFFFFFF);
    // The source's lower right pixel doubled onto the lower right quarter, mirrored sources too.
    StretchBlt(dst, {2, 2, 2, 2}, &src, {1, 1, 1, 1}, SRCCOPY, 0);
    EXPECT_EQ(dst.GetPixel(3, 3), 0x00FF00u);
    EXPECT_EQ(dst.GetPixel(1, 1), 0xFFFFFFu);
    // A negative width runs leftwards from x 2, so destination x 0 takes source x 1, and pixel (0,
    // 1) gets the green source pixel (1, 1).
    StretchBlt(dst, {2, 0, -2, 2}, &src, {0, 0, 2, 2}, SRCCOPY, 0);  // mirrored: x 1..0
    EXPECT_EQ(dst.GetPixel(0, 1), 0x00FF00u);
    // With no source, PATCOPY paints the pattern colour, and the oversized rectangle is clipped to
    // the 4 × 4 bitmap.
    StretchBlt(dst, {-5, -5, 100, 100}, nullptr, {}, PATCOPY, 0x0000FF);  // clipped to the bitmap
    EXPECT_EQ(dst.GetPixel(3, 0), 0x0000FFu);
    dst = Filled(2, 2, 0xFFFFFF);
    // Pixels of the transparent colour (red here) are skipped, so only the green pixel reaches the
    // destination.
    TransparentBlt(dst, {0, 0, 2, 2}, src, {0, 0, 2, 2}, 0xFF0000);
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(dst.GetPixel(1, 1), 0x00FF00u);
    dst = Filled(2, 1, 0xFFFFFF);
    const Dib black = Filled(2, 1, 0);
    // Going by the checks below, the first source pixel has alpha 0 and the second has 255, which
    // the constant alpha 128 scales to about half.
    AlphaBlend(dst, {0, 0, 2, 1}, black, {0, 255}, {0, 0, 2, 1}, 128, false);
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFFFFFFu);  // alpha 0 keeps the destination
    EXPECT_EQ(dst.GetPixel(1, 0), 0x7F7F7Fu);  // half: 255 x 127 / 255
}

}  // namespace
