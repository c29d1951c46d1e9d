#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <bit>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/metafile/emf_writer.h"
#include "pdf/writer/emw_parser.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pdf/writer/pinned_fonts.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;
using namespace platform::metafile;
using writertest::MemoryDocument;

// An enhanced metafile built record by record, on a 96-dpi reference device.
struct Emf {
    std::vector<std::uint8_t> body;
    std::uint16_t handles = 8;
    // The header's bounds (device pixels) and frame (0.01 mm), left, top, right, bottom.
    std::int32_t box[8] = {0, 0, 199, 199, 0, 0, 5291, 5291};

    void Put(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    Emf &Rec(std::uint32_t type, std::initializer_list<std::int64_t> fields) {
        return Rec(type, std::vector<std::int64_t>(fields));
    }
    Emf &Rec(std::uint32_t type, const std::vector<std::int64_t> &fields) {
        Put(type);
        Put(static_cast<std::uint32_t>(8 + 4 * fields.size()));
        for (std::int64_t f : fields) Put(static_cast<std::uint32_t>(f));
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const {
        Emf h;
        h.Put(EMR_HEADER);
        h.Put(88);
        for (std::int32_t v : box) h.Put(static_cast<std::uint32_t>(v));
        h.Put(kEmfSignature);
        h.Put(kEmfVersion);
        h.Put(static_cast<std::uint32_t>(88 + body.size() + 20));
        h.Put(0);
        h.Put(handles);
        for (std::uint32_t v : {0u, 0u, 0u, 960u, 960u, 254u, 254u}) h.Put(v);
        h.body.insert(h.body.end(), body.begin(), body.end());
        h.Rec(EMR_EOF, {0, 16, 20});
        return h.body;
    }
};

float AsFloat(std::int64_t v) { return static_cast<float>(v); }
std::int64_t F(float v) { return std::bit_cast<std::uint32_t>(v); }

struct Played {
    std::vector<std::string> lines;
    int failed = 0;
    std::vector<std::string> faces;  // the writer fonts made, in order
    // The operators alone (the last word of each line), for the painting and clipping ones.
    std::string Ops() const {
        static const std::string kept[] = {"m", "l", "c", "re", "h", "f", "f*", "B", "B*", "S", "n", "W", "W*",
                                           "q", "Q", "Do", "d"};
        std::string out;
        for (const std::string &l : lines) {
            const std::string op = l.substr(l.find_last_of(' ') + 1);
            for (const std::string &k : kept)
                if (op == k) out += (out.empty() ? "" : " ") + op;
        }
        return out;
    }
};

// Plays the metafile into a page of a 72-dpi-resolution document... at 96 so that one device
// pixel is one canvas unit, and one canvas unit three quarters of a point.
Played Play(const Emf &emf) {
    MemoryDocument m;
    m.doc.Resolution = 96;
    m.doc.BeginDoc();
    TPDFPage &page = *m.doc.CurrentPage();
    const std::size_t before = page.ContentLines().size();
    const std::vector<std::uint8_t> bytes = emf.Bytes();
    TEMWParser player(page);
    player.LoadMetafile(bytes);
    Played out;
    out.failed = player.Execute();
    out.lines.assign(page.ContentLines().begin() + static_cast<std::ptrdiff_t>(before), page.ContentLines().end());
    for (int i = 0; i < m.doc.Fonts().GetCount(); ++i) out.faces.push_back(m.doc.Fonts().GetFont(i).FaceName);
    m.doc.Abort();
    return out;
}

constexpr std::int64_t kStock = 0x80000000;

struct Case {
    const char *name;
    Emf emf;
    std::string ops;
};

// Record bytes -> operators. Cases marked "mended" behave differently from the plain reading of
// the player's rules: scale records compose, clips intersect, polygons in a bracket keep all
// figures, ALTERNATE path fills fill even-odd.
TEST(MetafilePlayer, RecordsToOperators) {
    const std::vector<Case> cases = {
        {"zero-width rectangle", Emf().Rec(EMR_RECTANGLE, {10, 10, 10, 40}), "n"},
        {"null pen, solid brush", Emf().Rec(EMR_SELECTOBJECT, {kStock | NULL_PEN}).Rec(EMR_RECTANGLE, {10, 10, 50, 40}),
         "re f"},
        {"black pen, null brush", Emf().Rec(EMR_SELECTOBJECT, {kStock | NULL_BRUSH}).Rec(EMR_RECTANGLE, {10, 10, 50, 40}),
         "re S"},
        {"polygon even-odd with a pen", Emf().Rec(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 0, 10, 0, 10, 10}),
         "n m l l h B*"},
        {"polygon winding", Emf().Rec(EMR_SETPOLYFILLMODE, {WINDING}).Rec(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 0, 10, 0, 10, 10}),
         "n m l l h B"},
        {"bezier of 3 points", Emf().Rec(EMR_POLYBEZIER, {0, 0, 0, 0, 3, 0, 0, 1, 1, 2, 2}), ""},
        {"bezier of 7 points",
         Emf().Rec(EMR_POLYBEZIER, {0, 0, 0, 0, 7, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}), "m c c S"},
        {"mended: two clip rectangles intersect",
         Emf().Rec(EMR_INTERSECTCLIPRECT, {0, 0, 50, 50}).Rec(EMR_INTERSECTCLIPRECT, {10, 10, 90, 90}),
         "q n m l l l h W n q n m l l l h W n Q Q"},
        {"clip inside a saved state ends at the restore",
         Emf().Rec(EMR_SAVEDC, {}).Rec(EMR_INTERSECTCLIPRECT, {0, 0, 50, 50}).Rec(EMR_RESTOREDC, {-1})
             .Rec(EMR_RECTANGLE, {1, 1, 5, 5}),
         "q n m l l l h W n Q re B"},
        {"mended: polygons in a path bracket keep every figure, even-odd fill",
         Emf().Rec(EMR_BEGINPATH, {}).Rec(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 0, 10, 0, 10, 10})
             .Rec(EMR_POLYGON, {0, 0, 0, 0, 3, 20, 20, 30, 20, 30, 30}).Rec(EMR_ENDPATH, {}).Rec(EMR_FILLPATH, {0, 0, 0, 0}),
         "n m m l l h m l l h f* n"},
        {"region clip of two rectangles",
         Emf().Rec(EMR_EXTSELECTCLIPRGN, {64, RGN_COPY, 32, 1, 2, 32, 0, 0, 10, 10, 0, 0, 10, 10, 20, 20, 30, 30}),
         "n m l l l h m l l l h q W n Q"},
        {"a text record too short for its fields is skipped", Emf().Rec(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0}), ""},
        {"a stroked line", Emf().Rec(EMR_MOVETOEX, {5, 5}).Rec(EMR_LINETO, {20, 5}), "m l S"},
        {"a dashed pen ends with its saved state",
         Emf().Rec(EMR_CREATEPEN, {1, PS_DASH, 1, 0, 0}).Rec(EMR_SAVEDC, {}).Rec(EMR_SELECTOBJECT, {1})
             .Rec(EMR_RESTOREDC, {-1}).Rec(EMR_MOVETOEX, {5, 5}).Rec(EMR_LINETO, {20, 5}),
         "d d m l S"},
    };
    for (const Case &c : cases) EXPECT_EQ(Play(c.emf).Ops(), c.ops) << c.name;
}

// The coordinates a line lands on, as "x1 y1 m" and "x2 y2 l" in points (0.75 per device pixel,
// y from the top of an A4 page of 842 points).
std::string LineEnds(Emf emf) {
    const Played p = Play(emf.Rec(EMR_MOVETOEX, {0, 0}).Rec(EMR_LINETO, {100, 0}));
    std::string out;
    for (const std::string &l : p.lines)
        if (l.ends_with(" m") || l.ends_with(" l")) out += (out.empty() ? "" : "|") + l;
    return out;
}

TEST(MetafilePlayer, TransformsApplyWhole) {
    // Identity: (0,0) -> (0, 842), (100, 0) -> (75, 842).
    EXPECT_EQ(LineEnds(Emf()), "0 842 m|75 842 l");
    // A quarter turn: x goes down the page.
    EXPECT_EQ(LineEnds(Emf().Rec(EMR_SETWORLDTRANSFORM, {F(0), F(1), F(-1), F(0), F(8), F(0)})), "6 842 m|6 767 l");
    // Mended: scale records compose (2 then 3: six times).
    EXPECT_EQ(LineEnds(Emf().Rec(EMR_SETMAPMODE, {MM_ANISOTROPIC}).Rec(EMR_SCALEVIEWPORTEXTEX, {2, 1, 1, 1})
                           .Rec(EMR_SCALEVIEWPORTEXTEX, {3, 1, 1, 1})),
              "0 842 m|450 842 l");
    // Mended: a fixed map mode is not MM_TEXT: 100 units of 0.1 mm are 10 mm.
    EXPECT_EQ(LineEnds(Emf().Rec(EMR_SETMAPMODE, {MM_LOMETRIC})), "0 842 m|28.3465 842 l");
    // World transforms compose through MODIFYWORLDTRANSFORM.
    EXPECT_EQ(LineEnds(Emf().Rec(EMR_SETWORLDTRANSFORM, {F(2), F(0), F(0), F(2), F(0), F(0)})
                           .Rec(EMR_MODIFYWORLDTRANSFORM, {F(0.5f), F(0), F(0), F(0.5f), F(0), F(0), MWT_LEFTMULTIPLY})),
              "0 842 m|75 842 l");
    (void)AsFloat;
}

TEST(MetafilePlayer, ClockwisePieIsTheOtherSlice) {
    // A pie from the right (3 o'clock) to the top (12 o'clock): counter-clockwise a quarter, one
    // curve; clockwise three quarters, three curves.
    const auto pie = [](bool clockwise) {
        Emf e;
        if (clockwise) e.Rec(EMR_SETARCDIRECTION, {2});
        e.Rec(EMR_PIE, {0, 0, 100, 100, 100, 50, 50, 0});
        return Play(e).Ops();
    };
    EXPECT_EQ(pie(false), "n m l c h B*");
    EXPECT_EQ(pie(true), "n m l c c c h B*");
}

TEST(MetafilePlayer, RoundRectCornersAreLengths) {
    // With the window moved, a corner of 20 x 20 stays 20 x 20 (as a point it would become 0).
    Emf e;
    e.Rec(EMR_SETWINDOWORGEX, {20, 20});
    e.Rec(EMR_ROUNDRECT, {20, 20, 120, 120, 20, 20});
    const Played p = Play(e);
    ASSERT_FALSE(p.lines.empty());
    // The first curve runs from (100, 0) to (90... the corner's top edge at x 100 - 10 = 90 px.
    bool found = false;
    for (const std::string &l : p.lines)
        if (l.ends_with(" c")) {
            EXPECT_NE(l.find("67.5 842 c"), std::string::npos) << l;  // (90, 0) px in points
            found = true;
            break;
        }
    EXPECT_TRUE(found);
}

TEST(MetafilePlayer, BadRecordsAreSkippedAndTheRestPlays) {
    Emf e;
    e.Rec(EMR_POLYGON, {0, 0, 0, 0, 0x1FFFFFFF, 0, 0});  // a count far beyond the record
    e.Rec(EMR_SELECTOBJECT, {kStock | 99});              // no such stock object: nothing
    e.Rec(EMR_CREATEPEN, {5000, 0, 1, 0, 0});             // slot beyond the table: nothing
    e.Rec(EMR_RESTOREDC, {-3});                           // nothing saved
    e.Rec(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 4000, 120, 16, 0, SRCCOPY, 10, 10});
    e.Rec(EMR_RECTANGLE, {1, 1, 5, 5});
    const Played p = Play(e);
    EXPECT_EQ(p.failed, 2);
    EXPECT_EQ(p.Ops(), "re B");
}

// A 2 x 2 bitmap record at (10, 10) stretched to 40 x 20, by StretchDIBits (with the operation
// dibitsRop) or a blit that takes at40 at offset 40 (the operation, TransparentBlt's colour,
// AlphaBlend's blend function; a mask blit has no mask). The bitmap is red at the top left and
// green at the bottom right, or the packed DIB given.
Emf WithBitmap(std::uint32_t type, std::uint32_t at40 = 0x0000FF, std::vector<std::uint8_t> packed = {},
               std::uint32_t dibitsRop = SRCCOPY) {
    if (packed.empty()) {
        platform::Dib dib;
        dib.NewImage(2, 2, platform::dfTrueColor);
        dib.SetPixel(0, 0, 0xFF0000);
        dib.SetPixel(1, 1, 0x00FF00);
        packed = platform::SavePackedDib(dib);
    }
    Emf e;
    const std::uint32_t fixed = type == EMR_STRETCHDIBITS ? 80 : type == EMR_MASKBLT ? 128 : 108;
    e.Put(type);
    e.Put(fixed + static_cast<std::uint32_t>(packed.size()));
    for (int i = 0; i < 4; ++i) e.Put(0);
    if (type == EMR_STRETCHDIBITS) {
        for (std::int64_t v : {10, 10, 0, 0, 2, 2}) e.Put(static_cast<std::uint32_t>(v));
        const std::uint32_t bits = static_cast<std::uint32_t>(packed.size()) - 40;
        for (std::uint32_t v : {fixed, 40u, fixed + 40, bits, 0u, dibitsRop, 40u, 20u}) e.Put(v);
    } else {
        for (std::int64_t v : {std::int64_t{10}, std::int64_t{10}, std::int64_t{40}, std::int64_t{20}, std::int64_t{at40}, std::int64_t{0}, std::int64_t{0}})
            e.Put(static_cast<std::uint32_t>(v));
        for (int i = 0; i < 6; ++i) e.Put(i == 0 || i == 3 ? 0x3F800000u : 0u);  // identity
        for (std::uint32_t v : {0u, 0u, fixed, 40u, fixed + 40, static_cast<std::uint32_t>(packed.size()) - 40, 2u, 2u})
            e.Put(v);
        for (std::uint32_t at = 108; at < fixed; at += 4) e.Put(0);
    }
    e.body.insert(e.body.end(), packed.begin(), packed.end());
    return e;
}

// The metafile played into the page of a new document at 96 DPI, so that a canvas unit is a pixel
// of MuPDF's 96-DPI drawing of the written file.
struct DrawnPage {
    int skipped = -1;
    int images = 0;
    std::string pdf;
    bool valid = false;  // qpdf finds the file sound
    testsupport::GrayImage page;
};

DrawnPage PlayAndDraw(const std::vector<std::uint8_t> &emf) {
    DrawnPage out;
    MemoryDocument m;
    m.doc.Resolution = 96;
    m.doc.BeginDoc();
    TEMWParser player(*m.doc.CurrentPage());
    player.LoadMetafile(emf);
    out.skipped = player.Execute();
    out.images = m.doc.Images().GetCount();
    m.doc.EndDoc();
    out.pdf = m.Bytes();
    testsupport::TempDir temp;
    const std::string file = (temp.path() / "played.pdf").string();
    std::ofstream(file, std::ios::binary) << out.pdf;
    out.valid = writertest::QpdfCheck(file);
    out.page = testsupport::RenderWithMupdf(file, 1, 96, temp.path());
    return out;
}

TEST(MetafilePlayer, BitmapsBecomeImagesWithTheirMasks) {
    MemoryDocument m;
    m.doc.Resolution = 96;
    m.doc.BeginDoc();
    TPDFPage &page = *m.doc.CurrentPage();
    for (std::uint32_t type : {EMR_STRETCHDIBITS, EMR_TRANSPARENTBLT}) {
        const std::vector<std::uint8_t> bytes = WithBitmap(type).Bytes();
        TEMWParser player(page);
        player.LoadMetafile(bytes);
        EXPECT_EQ(player.Execute(), 0);
    }
    // One image for the bitmap, then the transparent blit's mask and its image.
    ASSERT_EQ(m.doc.Images().GetCount(), 3);
    std::string all;
    for (const std::string &l : page.ContentLines()) all += l + "\n";
    // (10, 10) px is (7.5, 842 - 7.5) pt; the bottom-left corner (10, 30) px carries the image.
    EXPECT_NE(all.find("30 0 0 15 7.5 819.5 cm"), std::string::npos) << all;
    EXPECT_NE(all.find("/Im0 Do"), std::string::npos);
    EXPECT_NE(all.find("/Im2 Do"), std::string::npos);
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    EXPECT_NE(pdf.find("/Mask "), std::string::npos);
    const std::string file = ::testing::TempDir() + "metafile_player_images.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    EXPECT_TRUE(writertest::QpdfCheck(file));
}

TEST(MetafilePlayer, AlphaBlendKeepsPartialAlphaAsASoftMask) {
    // A 32-bit source with alpha: premultiplied half red at the top left, the rest transparent.
    std::vector<std::uint8_t> premultiplied;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) premultiplied.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    for (std::uint32_t v : {40u, 2u, 2u, 0x00200001u, 0u, 16u, 0u, 0u, 0u, 0u}) put32(v);
    for (std::uint32_t pixel : {0u, 0u, 0x80800000u, 0u}) put32(pixel);  // bottom row first; B G R A
    struct Case {
        const char *what;
        std::uint32_t blend;  // op, flags, constant alpha, alpha format
        std::vector<std::uint8_t> packed;
        int topLeft, topRight;  // gray of the two top pixels drawn on white
    };
    const Case cases[] = {
        {"per-pixel alpha, colours undivided", 0x01FF0000u, premultiplied, 165, 255},
        {"constant alpha alone on a bitmap without", 0x00800000u, {}, 165, 128},
    };
    for (const Case &c : cases) {
        const DrawnPage drawn = PlayAndDraw(WithBitmap(EMR_ALPHABLEND, c.blend, c.packed).Bytes());
        EXPECT_EQ(drawn.skipped, 0) << c.what;
        EXPECT_NE(drawn.pdf.find("/SMask "), std::string::npos) << c.what;
        EXPECT_TRUE(drawn.valid) << c.what;
        // The picture covers (10, 10) to (50, 30).
        const testsupport::GrayImage &page = drawn.page;
        ASSERT_FALSE(page.empty()) << "mutool (mupdf-tools) missing";
        EXPECT_NEAR(page.at(20, 15), c.topLeft, 6) << c.what;
        EXPECT_NEAR(page.at(40, 15), c.topRight, 6) << c.what;
        EXPECT_EQ(page.at(60, 15), 255) << c.what;
    }
}

TEST(MetafilePlayer, PageCanvasRecordsAndPlaysIntoThePage) {
    MemoryDocument m;
    m.doc.BeginDoc();
    auto *canvas = dynamic_cast<TPDFMetafileCanvas *>(m.doc.GetCanvas());
    ASSERT_NE(canvas, nullptr);
    canvas->Metafile.SetBrush(0x0000FF);
    canvas->Metafile.SetNullPen();
    canvas->Metafile.BeginPath();
    canvas->Metafile.MoveTo({96, 96});
    const PointD curve[] = {{192, 96}, {192, 192}, {96, 192}};
    canvas->Metafile.PolyBezierTo(curve);
    canvas->Metafile.CloseFigure();
    canvas->Metafile.EndPath();
    canvas->Metafile.FillPath();
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    const std::string file = ::testing::TempDir() + "metafile_page_canvas.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    EXPECT_TRUE(writertest::QpdfCheck(file));
    // One inch in at 96 dpi is 72 points; the fill is blue.
    const std::string content = writertest::Capture("qpdf --qdf --object-streams=disable " + file + " - | grep -a ' c$\\|rg$\\|f\\*$'");
    EXPECT_NE(content.find("0 0 1 rg"), std::string::npos) << content;
    EXPECT_NE(content.find("f*"), std::string::npos) << content;
}

TEST(MetafilePlayer, AFailedPlayingFailsTheDocument) {
    MemoryDocument m;
    m.doc.BeginDoc();
    m.doc.MarkFailed("Playing the page's drawing failed: test");
    EXPECT_THROW(m.doc.EndDoc(), TPDFException);
    EXPECT_FALSE(m.doc.Printing());
    // A new document starts clean.
    m.doc.BeginDoc();
    EXPECT_NO_THROW(m.doc.EndDoc());
}

// ---- text records ----

// A font record: height, width, escapement, weight, italic, charset and face.
Emf &Font(Emf &e, std::uint32_t handle, std::int32_t height, std::int32_t escapement, const std::u16string &face,
          std::uint8_t charset = 0, std::int32_t width = 0) {
    std::vector<std::int64_t> f = {handle, height, width, escapement, escapement, 400, std::int64_t{charset} << 24, 0};
    for (std::size_t i = 0; i < 32; i += 2) {
        const std::uint32_t lo = i < face.size() ? face[i] : 0, hi = i + 1 < face.size() ? face[i + 1] : 0;
        f.push_back(lo | hi << 16);
    }
    return e.Rec(EMR_EXTCREATEFONTINDIRECTW, f).Rec(EMR_SELECTOBJECT, {handle});
}

// The fields of EMR_EXTTEXTOUTW (or A with one byte a character) after the type and size: the
// string right after the fixed part, then the advances (none when empty). StringOffset and
// AdvanceOffset replace the offsets when not 0; Count the count when not negative.
std::vector<std::int64_t> TextOut(std::int32_t x, std::int32_t y, std::uint32_t options,
                                  std::initializer_list<std::int32_t> rect, const std::u16string &text,
                                  std::initializer_list<std::int32_t> dx, bool wide = true,
                                  std::int64_t count = -1, std::int64_t stringOffset = 0, std::int64_t advanceOffset = 0) {
    std::vector<std::uint8_t> chars;
    for (char16_t c : text) {
        chars.push_back(static_cast<std::uint8_t>(c));
        if (wide) chars.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    while (chars.size() % 4) chars.push_back(0);
    std::vector<std::int64_t> f = {0, 0, 0, 0, 1, F(1), F(1), x, y, count >= 0 ? count : std::int64_t(text.size()),
                                   stringOffset ? stringOffset : 76, options};
    for (std::int32_t v : rect) f.push_back(v);
    f.push_back(dx.size() == 0 ? advanceOffset : (advanceOffset ? advanceOffset : 76 + std::int64_t(chars.size())));
    for (std::size_t i = 0; i < chars.size(); i += 4)
        f.push_back(chars[i] | chars[i + 1] << 8 | chars[i + 2] << 16 | std::int64_t{chars[i + 3]} << 24);
    for (std::int32_t d : dx) f.push_back(d);
    return f;
}

// EMR_SMALLTEXTOUT fields: reference, options, the clip rectangle unless ETO_NO_RECT, the characters.
std::vector<std::int64_t> SmallText(std::int32_t x, std::int32_t y, std::uint32_t options,
                                    std::initializer_list<std::int32_t> rect, const std::string &text) {
    const bool oneByte = options & ETO_SMALL_CHARS;
    std::vector<std::uint8_t> chars;
    for (char c : text) {
        chars.push_back(static_cast<std::uint8_t>(c));
        if (!oneByte) chars.push_back(0);
    }
    while (chars.size() % 4) chars.push_back(0);
    std::vector<std::int64_t> f = {x, y, std::int64_t(text.size()), options, 1, F(1), F(1)};
    if (!(options & ETO_NO_RECT))
        for (std::int32_t v : rect) f.push_back(v);
    for (std::size_t i = 0; i < chars.size(); i += 4)
        f.push_back(chars[i] | chars[i + 1] << 8 | chars[i + 2] << 16 | std::int64_t{chars[i + 3]} << 24);
    return f;
}

// The lines after the line cap every playing starts with.
std::string Joined(const Played &p) {
    std::string out;
    for (std::size_t i = 0; i < p.lines.size(); ++i)
        if (i > 0 || p.lines[i] != "1 J") out += (out.empty() ? "" : "|") + p.lines[i];
    return out;
}

struct TextCase {
    const char *name;
    Emf emf;
    std::string lines;
    int failed = 0;
};

// Record bytes -> operator lines, on a 96-dpi page (a pixel is 0.75 point, y from 842 down) with
// Arial (Liberation Sans, ascent 0.905) of 16 pixels: 12 points.
TEST(MetafilePlayerText, RecordsToOperatorLines) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    const auto arial = [](Emf e = Emf()) { return Font(e, 1, -16, 0, u"Arial"); };
    const auto transparent = [&](Emf e = Emf()) { return arial(e.Rec(EMR_SETBKMODE, {TRANSPARENT})); };
    const std::vector<TextCase> cases = {
        {"no characters, opaque: the rectangle in the background colour, no text",
         arial(Emf().Rec(EMR_SETBKCOLOR, {0x0000FF})).Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, ETO_OPAQUE, {10, 10, 50, 30}, u"", {})),
         "1 0 0 rg|n|7.5 819.5 30 15 re|f"},
        {"clipped without characters: no q and no Q",
         transparent().Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, ETO_CLIPPED, {10, 10, 50, 30}, u"", {})), ""},
        {"left top: the text's top at the reference point",
         transparent().Rec(EMR_EXTTEXTOUTW, TextOut(100, 50, 0, {0, 0, -1, -1}, u"Hi", {})),
         "0 0 0 rg|BT|12 0 0 12 75 793.64 Tm|/TT1 1 Tf|(Hi) Tj"},
        {"centred without advances: half the rectangle's width to the left",
         transparent().Rec(EMR_SETTEXTALIGN, {TA_CENTER}).Rec(EMR_EXTTEXTOUTW, TextOut(100, 50, 0, {0, 0, 40, 20}, u"A", {})),
         "0 0 0 rg|BT|12 0 0 12 60 793.64 Tm|/TT1 1 Tf|(A) Tj"},
        // A is 0.667 em wide, its advance 20 pixels (15 points) 1.25 em.
        {"right with advances: their sum to the left, each character at its advance",
         transparent().Rec(EMR_SETTEXTALIGN, {TA_RIGHT}).Rec(EMR_EXTTEXTOUTW, TextOut(100, 50, 0, {0, 0, -1, -1}, u"AB", {20, 20})),
         "0 0 0 rg|BT|12 0 0 12 45 793.64 Tm|/TT1 1 Tf|[(A) -583 (B)] TJ"},
        {"bottom: the text's height above the reference point (Liberation Sans: 1.117 em)",
         transparent().Rec(EMR_SETTEXTALIGN, {TA_BOTTOM}).Rec(EMR_EXTTEXTOUTW, TextOut(100, 50, 0, {0, 0, -1, -1}, u"A", {})),
         "0 0 0 rg|BT|12 0 0 12 75 807.044 Tm|/TT1 1 Tf|(A) Tj"},
        {"baseline: the reference point is the baseline",
         transparent().Rec(EMR_SETTEXTALIGN, {TA_BASELINE}).Rec(EMR_EXTTEXTOUTW, TextOut(100, 50, 0, {0, 0, -1, -1}, u"A", {})),
         "0 0 0 rg|BT|12 0 0 12 75 804.5 Tm|/TT1 1 Tf|(A) Tj"},
        {"update position: the second record starts where the first ended",
         transparent().Rec(EMR_SETTEXTALIGN, {TA_UPDATECP}).Rec(EMR_MOVETOEX, {10, 50})
             .Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, 0, {0, 0, -1, -1}, u"AB", {10, 12}))
             .Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, 0, {0, 0, -1, -1}, u"C", {8})),
         "0 0 0 rg|BT|12 0 0 12 7.5 793.64 Tm|/TT1 1 Tf|[(A) 42 (B)] TJ|12 0 0 12 24 793.64 Tm|(C) Tj"},
        {"escapement 900 with baseline: moved by the ascent turned a quarter, written at 90 degrees",
         Font(Emf().Rec(EMR_SETBKMODE, {TRANSPARENT}), 1, -16, 900, u"Arial").Rec(EMR_SETTEXTALIGN, {TA_BASELINE})
             .Rec(EMR_EXTTEXTOUTW, TextOut(100, 100, 0, {0, 0, -1, -1}, u"A", {})),
         "0 0 0 rg|BT|0 12 -12 0 75 767 Tm|/TT1 1 Tf|(A) Tj"},
        {"clipped text: its own state around the clip and the text",
         transparent().Rec(EMR_EXTTEXTOUTW, TextOut(10, 10, ETO_CLIPPED, {10, 10, 30, 30}, u"A", {})),
         "q|n|7.5 819.5 15 15 re|W|n|0 0 0 rg|BT|12 0 0 12 7.5 823.64 Tm|/TT1 1 Tf|(A) Tj|ET|Q"},
        {"opaque background under the text",
         arial().Rec(EMR_EXTTEXTOUTW, TextOut(10, 10, ETO_OPAQUE, {10, 10, 30, 30}, u"A", {})),
         "1 1 1 rg|n|7.5 819.5 15 15 re|f|0 0 0 rg|BT|12 0 0 12 7.5 823.64 Tm|/TT1 1 Tf|(A) Tj"},
        {"one-byte record",
         transparent().Rec(EMR_EXTTEXTOUTA, TextOut(100, 50, 0, {0, 0, -1, -1}, u"Hi", {}, false)),
         "0 0 0 rg|BT|12 0 0 12 75 793.64 Tm|/TT1 1 Tf|(Hi) Tj"},
        {"small text, one byte a character, clipped",
         transparent().Rec(EMR_SMALLTEXTOUT, SmallText(10, 10, ETO_SMALL_CHARS, {0, 0, 40, 40}, "Hi")),
         "0 0 0 rg|q|n|0 812 30 30 re|W|n|BT|12 0 0 12 7.5 823.64 Tm|/TT1 1 Tf|(Hi) Tj|ET|Q"},
        {"small text, 16-bit, no rectangle, baseline",
         transparent().Rec(EMR_SETTEXTALIGN, {TA_BASELINE}).Rec(EMR_SMALLTEXTOUT, SmallText(10, 10, ETO_NO_RECT, {}, "Hi")),
         "0 0 0 rg|BT|12 0 0 12 7.5 834.5 Tm|/TT1 1 Tf|(Hi) Tj"},
        {"bad: the string beyond the record",
         transparent().Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, 0, {0, 0, -1, -1}, u"Hi", {}, true, -1, 4000)), "", 1},
        {"bad: a count beyond the record",
         transparent().Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, 0, {0, 0, -1, -1}, u"Hi", {}, true, 0x7FFFFFFF)), "", 1},
        {"bad: the advances beyond the record",
         transparent().Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, 0, {0, 0, -1, -1}, u"Hi", {5, 5}, true, -1, 0, 4000)), "", 1},
        {"bad: a small text's characters beyond the record",
         transparent().Rec(EMR_SMALLTEXTOUT, {10, 10, 1000, ETO_NO_RECT, 1, F(1), F(1), 0x41}), "", 1},
        {"inside a path bracket text is left out",
         transparent().Rec(EMR_BEGINPATH, {}).Rec(EMR_EXTTEXTOUTW, TextOut(0, 0, 0, {0, 0, -1, -1}, u"A", {}))
             .Rec(EMR_ABORTPATH, {}),
         "n|0 842 m|n"},
    };
    for (const TextCase &c : cases) {
        const Played p = Play(c.emf);
        EXPECT_EQ(Joined(p), c.lines) << c.name;
        EXPECT_EQ(p.failed, c.failed) << c.name;
    }
}

// The PDF font from the metafile font: substitutes for faces that are not TrueType here, the size
// from the height at the reference resolution, the width as horizontal scaling.
TEST(MetafilePlayerText, FontChoice) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    struct FontCase {
        const char *name;
        std::int32_t height, width;
        std::u16string face;
        std::uint8_t charset;
        std::string pdfFace, matrix;
    };
    const std::vector<FontCase> cases = {
        {"-16 at 96 dpi is 12 points", -16, 0, u"Liberation Serif", 0, "Liberation Serif", "12 0 0 12 "},
        {"-20 is 15 points", -20, 0, u"DejaVu Sans", 0, "DejaVu Sans", "15 0 0 15 "},
        // Not rounded to whole points: 8 would draw the text 3 % small.
        {"-11 is 8.25 points", -11, 0, u"Liberation Serif", 0, "Liberation Serif", "8.25 0 0 8.25 "},
        // A positive height is the cell: Liberation Serif's is 1.107 em (1825 + 443 of 2048 units, in
        // thousandths: 891 + 216), so a cell of 20 pixels holds an em of 18.07 pixels.
        {"a cell of 20 pixels is an em of 13.55 points", 20, 0, u"Liberation Serif", 0, "Liberation Serif", "13.5501 0 0 13.5501 "},
        // Times New Roman is one of the writer's standard fonts.
        {"Times, not TrueType here, is written as Times New Roman", -16, 0, u"Times", 0, "Times-Roman", "12 0 0 12 "},
        // Arial is Liberation Sans here.
        {"a missing face in a charset no TrueType family covers is Arial", -16, 0, u"No Such Face", 222, "Liberation Sans",
         "12 0 0 12 "},
        {"a missing face in Cyrillic takes a family of the charset", -16, 0, u"No Such Face", 204, "DejaVu Serif",
         "12 0 0 12 "},
    };
    for (const FontCase &c : cases) {
        Emf e;
        e.Rec(EMR_SETBKMODE, {TRANSPARENT});
        Font(e, 1, c.height, 0, c.face, c.charset, c.width);
        e.Rec(EMR_EXTTEXTOUTW, TextOut(10, 10, 0, {0, 0, -1, -1}, u"Ab", {}));
        const Played p = Play(e);
        ASSERT_EQ(p.faces.size(), 1u) << c.name;
        EXPECT_EQ(p.faces[0], c.pdfFace) << c.name;
        EXPECT_NE(Joined(p).find(c.matrix), std::string::npos) << c.name << ": " << Joined(p);
    }
    // A width of its own without advances: the average width asked for against Arial's as the
    // system reports it (weighted lower case: 7.07 pixels at 16, where Liberation Sans stores 9.27):
    // 14 pixels stretch the text to 198 %.
    Emf wide;
    wide.Rec(EMR_SETBKMODE, {TRANSPARENT});
    Font(wide, 1, -16, 0, u"Arial", 0, 14);
    wide.Rec(EMR_EXTTEXTOUTW, TextOut(10, 10, 0, {0, 0, -1, -1}, u"Ab", {}));
    EXPECT_NE(Joined(Play(wide)).find("|198.1286 Tz|"), std::string::npos) << Joined(Play(wide));
    // A combining acute after a letter stays a character of the text.
    Emf marks;
    marks.Rec(EMR_SETBKMODE, {TRANSPARENT});
    Font(marks, 1, -16, 0, u"DejaVu Sans");
    marks.Rec(EMR_EXTTEXTOUTW, TextOut(10, 10, 0, {0, 0, -1, -1}, u"e\u0301", {}));
    EXPECT_NE(Joined(Play(marks)).find("(e) Tj|/TT2 1 Tf|<"), std::string::npos) << Joined(Play(marks));
}

// A font width of its own with advances: the producers measure a face's average width in their own
// ways, and the advances show which one the record meant. "Narrow" at an em of 100 pixels in
// Liberation Sans, whose average is 44.16 pixels weighted the classic way (the system's value for
// Arial), 57.96 as its OS/2 table stores it and 52.70 over the printable ASCII characters
// (LibreOffice's); each width and advances written as that producer would.
TEST(MetafilePlayerText, FontWidthAsTheAdvancesShowIt) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    const auto play = [](std::int32_t width, std::initializer_list<std::int32_t> dx) {
        Emf e;
        e.Rec(EMR_SETBKMODE, {TRANSPARENT});
        Font(e, 1, -100, 0, u"Arial", 0, width);
        return Joined(Play(e.Rec(EMR_EXTTEXTOUTW, TextOut(10, 10, 0, {0, 0, -1, -1}, u"Narrow", dx))));
    };
    struct WidthCase {
        const char *name;
        std::string lines, scaling;
    };
    const std::vector<WidthCase> cases = {
        {"LibreOffice's 60 %", play(32, {44, 34, 20, 20, 34, 44}), "60.7265 Tz"},
        {"the system's 120 % for Arial", play(53, {87, 67, 40, 40, 67, 87}), "120.0093 Tz"},
        {"the stored average's 100 %", play(58, {72, 56, 33, 33, 56, 72}), "100.0708 Tz"},
    };
    for (const WidthCase &c : cases)
        EXPECT_NE(c.lines.find("|" + c.scaling + "|"), std::string::npos) << c.name << ": " << c.lines;
}

// Logical units twice as wide as high (an anisotropic map mode): the advance mode's transform
// stretches the glyphs with everything else, the compatible mode keeps their proportions.
TEST(MetafilePlayerText, StretchedLogicalUnits) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    for (const std::int64_t mode : {1, 2}) {
        Emf e;
        e.Rec(EMR_SETBKMODE, {TRANSPARENT}).Rec(EMR_SETMAPMODE, {MM_ANISOTROPIC});
        e.Rec(EMR_SETWINDOWEXTEX, {100, 100}).Rec(EMR_SETVIEWPORTEXTEX, {200, 100});
        Font(e, 1, -16, 0, u"Arial");
        std::vector<std::int64_t> text = TextOut(10, 10, 0, {0, 0, -1, -1}, u"Ab", {});
        text[4] = mode;
        e.Rec(EMR_EXTTEXTOUTW, text);
        const std::string lines = Joined(Play(e));
        EXPECT_NE(lines.find("12 0 0 12 "), std::string::npos) << lines;
        EXPECT_EQ(lines.find("|200 Tz|") != std::string::npos, mode == 2) << lines;
    }
}

// ETO_PDY: the advances come in pairs, the second a rise along the font's up direction that the
// characters after it keep; without any rise the text is written as before.
TEST(MetafilePlayerText, AdvancePairsRaiseTheCharactersAfterThem) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    const auto play = [](std::uint32_t options, std::initializer_list<std::int32_t> advances, std::int32_t escapement) {
        Emf e;
        e.Rec(EMR_SETBKMODE, {TRANSPARENT}).Rec(EMR_SETTEXTALIGN, {TA_BASELINE});
        Font(e, 1, -16, escapement, u"Arial");
        return Joined(Play(e.Rec(EMR_EXTTEXTOUTW, TextOut(100, 100, options, {0, 0, -1, -1}, u"ABC", advances))));
    };
    EXPECT_EQ(play(ETO_PDY, {20, 0, 20, 0, 20, 0}, 0), play(0, {20, 20, 20}, 0));
    // B 8 pixels (6 points) up, C back on the baseline.
    EXPECT_EQ(play(ETO_PDY, {20, 8, 20, -8, 20, 0}, 0),
              "0 0 0 rg|BT|12 0 0 12 75 767 Tm|/TT1 1 Tf|(A) Tj|12 0 0 12 90 773 Tm|(B) Tj|12 0 0 12 105 767 Tm|(C) Tj");
    // Turned a quarter: up is to the left on the page.
    EXPECT_EQ(play(ETO_PDY, {20, 8, 20, -8, 20, 0}, 900),
              "0 0 0 rg|BT|0 12 -12 0 75 767 Tm|/TT1 1 Tf|(A) Tj|0 12 -12 0 69 782 Tm|(B) Tj|0 12 -12 0 75 797 Tm|(C) Tj");
}

// Text with a web address far off the page (the fuzzer's find): the link's corners stop at the
// integer range instead of overflowing it.
TEST(MetafilePlayerText, LinkFarOffThePage) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    Emf e;
    e.Rec(EMR_SETBKMODE, {TRANSPARENT});
    e.Rec(EMR_SETMAPMODE, {MM_ANISOTROPIC}).Rec(EMR_SETWINDOWEXTEX, {1, 1}).Rec(EMR_SETVIEWPORTEXTEX, {1000000, 1});
    Font(e, 1, -16, 0, u"Arial");
    e.Rec(EMR_EXTTEXTOUTW, TextOut(-100000, 10, 0, {0, 0, -1, -1}, u"see http://example.org", {}));
    const Played p = Play(e);
    EXPECT_EQ(p.failed, 0);
    EXPECT_NE(Joined(p).find("(see http://example.org) Tj"), std::string::npos) << Joined(p);
}

// ---- records of files made by other programs ----

// The fields of a bit blit without a source bitmap: destination (10, 10) 40 x 20, the operation.
std::vector<std::int64_t> BlitFields(std::uint32_t rop) {
    return {0, 0, 0, 0, 10, 10, 40, 20, rop, 0, 0, F(1), 0, 0, F(1), 0, 0, 0, 0, 0, 0, 0, 0};
}

struct LinesCase {
    const char *name;
    Emf emf;
    std::vector<std::string> present;  // pieces of the joined lines, in this order
    std::vector<std::string> absent;
};

void ExpectLines(const std::vector<LinesCase> &cases) {
    for (const LinesCase &c : cases) {
        const Played p = Play(c.emf);
        const std::string all = Joined(p);
        EXPECT_EQ(p.failed, 0) << c.name;
        std::size_t from = 0;
        for (const std::string &piece : c.present) {
            const std::size_t at = all.find(piece, from);
            EXPECT_NE(at, std::string::npos) << c.name << ": no \"" << piece << "\" in order in " << all;
            if (at != std::string::npos) from = at + piece.size();
        }
        for (const std::string &piece : c.absent)
            EXPECT_EQ(all.find(piece), std::string::npos) << c.name << ": \"" << piece << "\" in " << all;
    }
}

// Colours, pixels, poly-draw figures, the blits that paint without a bitmap and the pens' mix
// modes, as office suites and drawing programs write them.
TEST(MetafilePlayer, RecordsOfOtherProgramsToOperators) {
    const auto grayBrush = [] { return Emf().Rec(EMR_SELECTOBJECT, {kStock | GRAY_BRUSH}); };
    const auto line = [](Emf e) { return e.Rec(EMR_MOVETOEX, {5, 5}).Rec(EMR_LINETO, {20, 5}); };
    const std::vector<LinesCase> cases = {
        {"a brush of palette index 4 is the default palette's dark blue",
         Emf().Rec(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x01000004, 0}).Rec(EMR_SELECTOBJECT, {1})
             .Rec(EMR_SELECTOBJECT, {kStock | NULL_PEN}).Rec(EMR_RECTANGLE, {10, 10, 50, 40}),
         {" re", "0 0 0.502 rg", "|f"}, {"0.0157"}},
        {"a pen of palette index 13 is red",
         line(Emf().Rec(EMR_CREATEPEN, {1, PS_SOLID, 1, 0, 0x0100000D}).Rec(EMR_SELECTOBJECT, {1})),
         {"1 0 0 RG", "S"}, {}},
        {"an index beyond the palette keeps its low bytes",
         line(Emf().Rec(EMR_CREATEPEN, {1, PS_SOLID, 1, 0, 0x010000FF}).Rec(EMR_SELECTOBJECT, {1})),
         {"1 0 0 RG", "S"}, {}},
        {"a pixel: a dot one device pixel wide in its colour, whatever the pen",
         Emf().Rec(EMR_SELECTOBJECT, {kStock | NULL_PEN}).Rec(EMR_SETPIXELV, {5, 5, 0xFF0000}),
         {"n|0 0 1 RG|0.75 w|3.75 838.25 m|3.7575 838.2425 l|S"}, {}},
        {"poly-draw: move, line, line closing the figure; the position back at the figure's start",
         Emf().Rec(EMR_POLYDRAW, {0, 0, 0, 0, 3, 10, 10, 50, 10, 50, 40, PT_MOVETO | PT_LINETO << 8 |
                                                                       (PT_LINETO | PT_CLOSEFIGURE) << 16})
             .Rec(EMR_LINETO, {0, 0}),
         {"n|0 842 m|7.5 834.5 m|37.5 834.5 l|37.5 812 l|7.5 834.5 l|h|", "|S|7.5 834.5 m|0 842 l|S"}, {}},
        {"poly-draw of 16-bit points: a curve from the current position, a second move only moves",
         Emf().Rec(EMR_MOVETOEX, {4, 4}).Rec(EMR_POLYDRAW16, {0, 0, 0, 0, 5, 0, 10 << 16, 20, 30 << 16, 40,
                                                                 PT_MOVETO | PT_MOVETO << 8 | PT_BEZIERTO << 16 |
                                                                     PT_BEZIERTO << 24,
                                                                 PT_BEZIERTO}),
         {"n|3 839 m|0 842 m|0 834.5 m|15 842 0 819.5 30 842 c|", "|S"}, {" l|", "2 J", "2 j"}},
        {"poly-draw: a curve short of its points and an unknown type are skipped",
         Emf().Rec(EMR_POLYDRAW, {0, 0, 0, 0, 3, 10, 10, 50, 10, 50, 40, 9 | PT_LINETO << 8 | PT_BEZIERTO << 16}),
         {"n|0 842 m|37.5 834.5 l|", "|S"}, {" c|"}},
        {"office files end with a blit that leaves the destination: nothing over the picture",
         Emf().Rec(EMR_RECTANGLE, {10, 10, 50, 40}).Rec(EMR_BITBLT, BlitFields(DSTCOPY)), {" re|", "|B"}, {"f"}},
        {"pattern copy without a bitmap paints the brush",
         grayBrush().Rec(EMR_BITBLT, BlitFields(PATCOPY)),
         {"n|7.5 834.5 m|37.5 834.5 l|37.5 819.5 l|7.5 819.5 l|h|0.502 0.502 0.502 rg|f"}, {}},
        {"blackness paints black", grayBrush().Rec(EMR_BITBLT, BlitFields(BLACKNESS)), {"0 0 0 rg|f"}, {}},
        {"whiteness paints white", grayBrush().Rec(EMR_BITBLT, BlitFields(WHITENESS)), {"1 1 1 rg|f"}, {}},
        {"an operation that needs a source, without one, draws nothing",
         grayBrush().Rec(EMR_BITBLT, BlitFields(SRCCOPY)).Rec(EMR_BITBLT, BlitFields(SRCAND)), {}, {"f", "rg"}},
        {"inverting the destination draws nothing",
         grayBrush().Rec(EMR_BITBLT, BlitFields(DSTINVERT)).Rec(EMR_BITBLT, BlitFields(PATINVERT)), {}, {"f", "rg"}},
        {"an operation outside the list draws nothing",
         grayBrush().Rec(EMR_BITBLT, BlitFields(0x00E20746)), {}, {"f", "rg"}},
        {"a stretch blit without a bitmap follows the same operations",
         grayBrush().Rec(EMR_STRETCHBLT, [] { auto f = BlitFields(DSTCOPY); f.push_back(0); f.push_back(0); return f; }()),
         {}, {"f", "rg"}},
        {"mix mode no-op: a line draws nothing", line(Emf().Rec(EMR_SETROP2, {R2_NOP})), {"3.75 838.25 m|15 838.25 l|n"}, {"S"}},
        {"mix mode no-op: a rectangle neither fills nor strokes",
         Emf().Rec(EMR_SETROP2, {R2_NOP}).Rec(EMR_RECTANGLE, {10, 10, 50, 40}), {" re|n"}, {"B", "f", "S"}},
        {"mix mode white: a black pen strokes white",
         line(Emf().Rec(EMR_SELECTOBJECT, {kStock | BLACK_PEN}).Rec(EMR_SETROP2, {R2_WHITE})), {"1 1 1 RG", "S"}, {}},
        {"mix mode black: a gray brush fills black",
         grayBrush().Rec(EMR_SETROP2, {R2_BLACK}).Rec(EMR_RECTANGLE, {10, 10, 50, 40}), {"0 0 0 rg", "B"}, {"0.502"}},
        {"mix mode exclusive-or draws as the copy pen",
         line(Emf().Rec(EMR_SETROP2, {7})), {"0 0 0 RG", "S"}, {}},
        {"the mix mode is part of the saved state",
         line(Emf().Rec(EMR_SAVEDC, {}).Rec(EMR_SETROP2, {R2_NOP}).Rec(EMR_RESTOREDC, {-1})), {"S"}, {}},
    };
    ExpectLines(cases);
}

// One-byte text is in the code page of its font's character set.
TEST(MetafilePlayerText, OneByteTextThroughItsCodePage) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    const auto text = [](std::uint8_t charset, const std::string &bytes, std::initializer_list<std::int32_t> dx) {
        Emf e;
        e.Rec(EMR_SETBKMODE, {TRANSPARENT});
        Font(e, 1, -16, 0, u"Arial", charset);
        std::u16string units;
        for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
        return e.Rec(EMR_EXTTEXTOUTA, TextOut(100, 50, 0, {0, 0, -1, -1}, units, dx, false));
    };
    const std::vector<LinesCase> cases = {
        {"codes above 127 of ANSI text stay", text(0, "a\xE9\xFC", {}), {"(a\xE9\xFC) Tj"}, {}},
        {"the euro sign of ANSI text", text(0, "\x80", {}), {"(\x80) Tj"}, {}},
        {"ANSI text with advances", text(0, "\xE9\xE9", {10, 12}), {"[(\xE9) -69 (\xE9)] TJ"}, {}},
        {"Cyrillic bytes are Cyrillic letters", text(204, "\xC0\xE1", {}), {"<", "> Tj"}, {"(\xC0"}},
        {"the OEM character set's box drawing is the OEM code page's", text(255, "\xC4\xB3", {}), {"<", "> Tj"},
         {"(\xC4"}},
    };
    ExpectLines(cases);
    // The Cyrillic letters reach the file: the text extracted from the page reads them.
    MemoryDocument m;
    m.doc.Resolution = 96;
    m.doc.BeginDoc();
    const std::vector<std::uint8_t> bytes = text(204, "\xC0\xE1 \xE9\xFC", {}).Bytes();
    TEMWParser player(*m.doc.CurrentPage());
    player.LoadMetafile(bytes);
    EXPECT_EQ(player.Execute(), 0);
    m.doc.EndDoc();
    testsupport::TempDir temp;
    const std::string file = (temp.path() / "cyrillic.pdf").string();
    std::ofstream(file, std::ios::binary) << m.Bytes();
    const std::string extracted = writertest::Capture("pdftotext " + file + " -");
    EXPECT_NE(extracted.find("\xD0\x90\xD0\xB1 \xD0\xB9\xD1\x8C"), std::string::npos) << extracted;
}

// A one-bit bitmap is written as a fax image, other bitmaps as before.
TEST(MetafilePlayer, OneBitBitmapsBecomeFaxImages) {
    struct BitmapCase {
        const char *name;
        std::uint32_t type;
        platform::DibFormat format;
        std::vector<std::uint32_t> palette;
        std::uint32_t dark;  // the top-right pixel, the top-left one white
        std::string filter;
        int gray;  // the dark pixel drawn
    };
    const std::vector<BitmapCase> cases = {
        {"stretch-DIB of one bit", EMR_STRETCHDIBITS, platform::dfBlackWhite, {0, 0xFFFFFF}, 0, "/K -1", 0},
        {"bit blit of one bit, white first", EMR_BITBLT, platform::dfBlackWhite, {0xFFFFFF, 0}, 0, "/K -1", 0},
        {"one bit in two colours keeps its colours", EMR_STRETCHDIBITS, platform::dfBlackWhite, {0xFF0000, 0xFFFFFF},
         0xFF0000, "/FlateDecode", 76},
        {"true colour", EMR_STRETCHDIBITS, platform::dfTrueColor, {}, 0, "/FlateDecode", 0},
    };
    for (const BitmapCase &c : cases) {
        platform::Dib dib;
        dib.NewImage(2, 2, c.format, c.palette.empty() ? nullptr : &c.palette);
        dib.SetPixel(0, 0, 0xFFFFFF);
        dib.SetPixel(1, 0, c.dark);
        const DrawnPage drawn = PlayAndDraw(WithBitmap(c.type, SRCCOPY, platform::SavePackedDib(dib)).Bytes());
        EXPECT_EQ(drawn.skipped, 0) << c.name;
        EXPECT_EQ(drawn.images, 1) << c.name;
        EXPECT_NE(drawn.pdf.find(c.filter), std::string::npos) << c.name;
        EXPECT_TRUE(drawn.valid) << c.name;
        // The white top-left pixel and the dark one beside it.
        const testsupport::GrayImage &page = drawn.page;
        ASSERT_FALSE(page.empty()) << "mutool (mupdf-tools) missing";
        EXPECT_GT(page.at(20, 15), 200) << c.name;
        EXPECT_NEAR(page.at(40, 15), c.gray, 25) << c.name;
    }
}

// The raster operation of each blit that carries a bitmap, drawn over a grey (96) ground: one
// that leaves the destination out is computed from the bitmap and the brush; one that mixes the
// bitmap with the destination is a plain copy; keeping the destination draws nothing.
TEST(MetafilePlayer, BlitsPaintTheirRasterOperations) {
    // Columns of 192 and 64 grey; one bit: white and black.
    platform::Dib grey, oneBit;
    grey.NewImage(2, 2, platform::dfTrueColor);
    const std::vector<std::uint32_t> blackWhite = {0, 0xFFFFFF};
    oneBit.NewImage(2, 2, platform::dfBlackWhite, &blackWhite);
    for (int row = 0; row < 2; ++row) {
        grey.SetPixel(0, row, 0xC0C0C0);
        grey.SetPixel(1, row, 0x404040);
        oneBit.SetPixel(0, row, 0xFFFFFF);
    }
    struct RopCase {
        const char *name;
        std::uint32_t type, rop;
        std::uint32_t brush;  // a stock object
        const platform::Dib &dib;
        int left, right;     // the two columns' grey drawn
        std::string filter;  // the image's, when one is drawn
    };
    const std::uint32_t kPsx = 0x003C004A;  // pattern XOR source
    const std::vector<RopCase> cases = {
        {"bit blit, source inverted", EMR_BITBLT, NOTSRCCOPY, GRAY_BRUSH, grey, 63, 191, ""},
        {"stretch blit, source inverted", EMR_STRETCHBLT, NOTSRCCOPY, GRAY_BRUSH, grey, 63, 191, ""},
        {"mask blit, source inverted", EMR_MASKBLT, NOTSRCCOPY, GRAY_BRUSH, grey, 63, 191, ""},
        {"stretch-DIB, source inverted", EMR_STRETCHDIBITS, NOTSRCCOPY, GRAY_BRUSH, grey, 63, 191, ""},
        {"bit blit, source and brush", EMR_BITBLT, MERGECOPY, GRAY_BRUSH, grey, 128, 0, ""},
        {"stretch blit, source and brush", EMR_STRETCHBLT, MERGECOPY, GRAY_BRUSH, grey, 128, 0, ""},
        {"mask blit, source and brush", EMR_MASKBLT, MERGECOPY, GRAY_BRUSH, grey, 128, 0, ""},
        {"stretch-DIB, source and brush", EMR_STRETCHDIBITS, MERGECOPY, GRAY_BRUSH, grey, 128, 0, ""},
        {"stretch blit, brush XOR source: any operation free of the destination", EMR_STRETCHBLT, kPsx, GRAY_BRUSH,
         grey, 64, 192, ""},
        {"bit blit, blackness", EMR_BITBLT, BLACKNESS, GRAY_BRUSH, grey, 0, 0, ""},
        {"stretch-DIB, blackness", EMR_STRETCHDIBITS, BLACKNESS, GRAY_BRUSH, grey, 0, 0, ""},
        {"stretch blit, whiteness", EMR_STRETCHBLT, WHITENESS, GRAY_BRUSH, grey, 255, 255, ""},
        {"stretch-DIB, whiteness", EMR_STRETCHDIBITS, WHITENESS, GRAY_BRUSH, grey, 255, 255, ""},
        {"mask blit, the brush", EMR_MASKBLT, PATCOPY, GRAY_BRUSH, grey, 128, 128, ""},
        {"stretch-DIB, the brush", EMR_STRETCHDIBITS, PATCOPY, GRAY_BRUSH, grey, 128, 128, ""},
        {"stretch-DIB, a null brush paints nothing", EMR_STRETCHDIBITS, PATCOPY, NULL_BRUSH, grey, 96, 96, ""},
        {"bit blit, source and a null brush paint nothing", EMR_BITBLT, MERGECOPY, NULL_BRUSH, grey, 96, 96, ""},
        {"bit blit, destination kept", EMR_BITBLT, DSTCOPY, GRAY_BRUSH, grey, 96, 96, ""},
        {"stretch blit, destination kept", EMR_STRETCHBLT, DSTCOPY, GRAY_BRUSH, grey, 96, 96, ""},
        {"mask blit, destination kept", EMR_MASKBLT, DSTCOPY, GRAY_BRUSH, grey, 96, 96, ""},
        {"stretch-DIB, destination kept", EMR_STRETCHDIBITS, DSTCOPY, GRAY_BRUSH, grey, 96, 96, ""},
        {"bit blit, copy", EMR_BITBLT, SRCCOPY, GRAY_BRUSH, grey, 192, 64, ""},
        {"stretch blit, copy", EMR_STRETCHBLT, SRCCOPY, GRAY_BRUSH, grey, 192, 64, ""},
        {"mask blit, copy", EMR_MASKBLT, SRCCOPY, GRAY_BRUSH, grey, 192, 64, ""},
        {"stretch-DIB, copy", EMR_STRETCHDIBITS, SRCCOPY, GRAY_BRUSH, grey, 192, 64, ""},
        {"stretch-DIB, its own code for the copy", EMR_STRETCHDIBITS, 0x00B8074A, GRAY_BRUSH, grey, 192, 64, ""},
        {"bit blit, source XOR destination: a plain copy", EMR_BITBLT, SRCINVERT, GRAY_BRUSH, grey, 192, 64, ""},
        {"stretch-DIB, source XOR destination: a plain copy", EMR_STRETCHDIBITS, SRCINVERT, GRAY_BRUSH, grey, 192, 64,
         ""},
        {"one bit inverted stays a fax image", EMR_STRETCHDIBITS, NOTSRCCOPY, GRAY_BRUSH, oneBit, 0, 255,
         "/CCITTFaxDecode"},
        {"one bit and the brush: its two colours computed", EMR_BITBLT, MERGECOPY, GRAY_BRUSH, oneBit, 128, 0,
         "/FlateDecode"},
    };
    for (const RopCase &c : cases) {
        Emf e;
        e.Rec(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x606060, 0}).Rec(EMR_SELECTOBJECT, {1});
        e.Rec(EMR_SELECTOBJECT, {kStock | NULL_PEN}).Rec(EMR_RECTANGLE, {0, 0, 100, 60});
        e.Rec(EMR_SELECTOBJECT, {kStock | c.brush});
        const Emf blit = WithBitmap(c.type, c.rop, platform::SavePackedDib(c.dib), c.rop);
        e.body.insert(e.body.end(), blit.body.begin(), blit.body.end());
        const DrawnPage drawn = PlayAndDraw(e.Bytes());
        EXPECT_EQ(drawn.skipped, 0) << c.name;
        if (!c.filter.empty()) {
            EXPECT_NE(drawn.pdf.find(c.filter), std::string::npos) << c.name;
        }
        EXPECT_TRUE(drawn.valid) << c.name;
        // The blit covers (10, 10) to (50, 30).
        const testsupport::GrayImage &page = drawn.page;
        ASSERT_FALSE(page.empty()) << "mutool (mupdf-tools) missing";
        EXPECT_NEAR(page.at(20, 15), c.left, 8) << c.name;
        EXPECT_NEAR(page.at(40, 15), c.right, 8) << c.name;
        EXPECT_NEAR(page.at(70, 15), 96, 8) << c.name;
    }
}

// Pictures made in the map modes whose y grows upwards lie at negative device y; the page is
// placed by the header's frame, so they land on it.
TEST(MetafilePlayer, YUpPicturesLandOnThePage) {
    struct ModeCase {
        const char *name;
        std::uint32_t mode;
        std::int32_t twoInches;  // logical units
        bool anisotropic = false;
    };
    const std::vector<ModeCase> cases = {
        {"low metric", MM_LOMETRIC, 508},    {"high metric", MM_HIMETRIC, 5080}, {"low English", MM_LOENGLISH, 200},
        {"high English", MM_HIENGLISH, 2000}, {"twips", MM_TWIPS, 2880},
        {"anisotropic with a negative extent", MM_ANISOTROPIC, 2000, true},
    };
    for (const ModeCase &c : cases) {
        Emf e;
        // Two inches square at 96 dpi: 192 pixels, 5080 hundredths of a millimetre, above y 0.
        const std::int32_t box[8] = {0, -192, 191, -1, 0, -5080, 5080, 0};
        std::copy(std::begin(box), std::end(box), e.box);
        e.Rec(EMR_SETMAPMODE, {c.mode});
        if (c.anisotropic) e.Rec(EMR_SETWINDOWEXTEX, {1000, 1000}).Rec(EMR_SETVIEWPORTEXTEX, {96, -96});
        const std::int32_t q = c.twoInches / 4;
        e.Rec(EMR_SELECTOBJECT, {kStock | BLACK_BRUSH}).Rec(EMR_SELECTOBJECT, {kStock | NULL_PEN});
        e.Rec(EMR_RECTANGLE, {q, q, 3 * q, 3 * q});
        int skipped = -1;
        const std::string pdf = MetafileToPdf(e.Bytes(), skipped);
        EXPECT_EQ(skipped, 0) << c.name;
        testsupport::TempDir temp;
        const std::string file = (temp.path() / "yup.pdf").string();
        std::ofstream(file, std::ios::binary) << pdf;
        const testsupport::GrayImage page = testsupport::RenderWithMupdf(file, 1, 96, temp.path());
        ASSERT_FALSE(page.empty()) << "mutool (mupdf-tools) missing";
        EXPECT_EQ(page.width, 192) << c.name;
        // The square's middle is black, the corners white.
        EXPECT_LT(page.at(96, 96), 50) << c.name;
        EXPECT_GT(page.at(20, 20), 200) << c.name;
        EXPECT_GT(page.at(170, 170), 200) << c.name;
    }
}

// Transforms far beyond the page: every number written stays a plain number a reader takes.
TEST(MetafilePlayer, ExtremeTransformsWriteNumbersReadersTake) {
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    Emf e;
    // Text first, at the plain transform: a width of its own and advances far beyond the page.
    e.Rec(EMR_SETBKMODE, {TRANSPARENT});
    Font(e, 2, -16, 0, u"Arial", 0, 2000000000);
    e.Rec(EMR_EXTTEXTOUTW, TextOut(3, 3, 0, {0, 0, -1, -1}, u"Ab", {2000000000, -2000000000}));
    e.Rec(EMR_SETWORLDTRANSFORM, {F(1e30f), F(0), F(0), F(1e30f), F(3e38f), F(-3e38f)});
    e.Rec(EMR_CREATEPEN, {1, PS_SOLID, 1000000, 0, 0}).Rec(EMR_SELECTOBJECT, {1});
    e.Rec(EMR_MOVETOEX, {5, 5}).Rec(EMR_LINETO, {2000000000, -2000000000});
    e.Rec(EMR_RECTANGLE, {-2000000000, -2000000000, 2000000000, 2000000000});
    e.Rec(EMR_ELLIPSE, {1, 1, 7, 7});
    e.Rec(EMR_EXCLUDECLIPRECT, {1, 1, 2, 2});
    e.Rec(EMR_SETPIXELV, {3, 3, 0});
    const Emf bitmap = WithBitmap(EMR_STRETCHDIBITS);
    e.body.insert(e.body.end(), bitmap.body.begin(), bitmap.body.end());
    const std::vector<std::uint8_t> bytes = e.Bytes();
    int skipped = -1;
    const std::string pdf = MetafileToPdf(bytes, skipped);
    testsupport::TempDir temp;
    const std::string file = (temp.path() / "extreme.pdf").string();
    std::ofstream(file, std::ios::binary) << pdf;
    EXPECT_TRUE(writertest::QpdfCheck(file));
    const std::string content = writertest::Capture("qpdf --qdf --object-streams=disable " + file + " - | grep -a ' \\(m\\|l\\|c\\|re\\|w\\|Tm\\|Tz\\|Td\\|Tc\\)$'");
    EXPECT_FALSE(content.empty());
    std::istringstream lines(content);
    for (std::string l; std::getline(lines, l);) {
        std::istringstream words(l);
        for (std::string w; words >> w;) {
            if (std::isalpha(static_cast<unsigned char>(w[0]))) continue;
            EXPECT_EQ(w.find_first_of("eE"), std::string::npos) << l;
            EXPECT_LE(std::fabs(std::stod(w)), 32767 * 2.0) << l;
        }
    }
}

}  // namespace
