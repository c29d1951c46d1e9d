#include "support/recording_canvas.h"
#include "pdf/canvas/null_canvas.h"
#include "pdf/filters/flate.h"
#include "pdf/objects/structure.h"
#include "pdf/render/annotations/annotation_appearance.h"
#include "pdf/render/pdf_renderer.h"
#include "platform/clock.h"
#include "pdf/render/targets/bitmap_target.h"
#include "pdf/render/targets/eps_target.h"
#include "pdf/render/targets/metafile_target.h"
#include "pdf/render/targets/output_target.h"
#include "pdf/render/targets/printer_target.h"
#include "platform/metafile/emf_reader.h"
#include "pdf/render/recording_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

using namespace pdf;

namespace {

// A recording canvas that leaves its log behind when the renderer frees it.
class KeptCanvas : public TPDFRecordingCanvas {
public:
    explicit KeptCanvas(std::vector<std::string> &sink) : sink_(sink) {}
    ~KeptCanvas() override { sink_ = Calls(); }

private:
    std::vector<std::string> &sink_;
};

// Numbered objects given as text (a stream as "<<dict>>stream-data"), resolved by the renderer.
class Page {
public:
    // The canvas every render of this page draws on, keeping its calls.
    TPDFCanvasFactory canvas() {
        return [this](TPDFBitmap &, const TGDIPlusSettings &) {
            return std::unique_ptr<TPDFGenericCanvas>(std::make_unique<KeptCanvas>(calls));
        };
    }

    void add(int n, const std::string &text) { objects[n] = s.ParseObject(text); }
    TPDFLookupResolver resolver{[this](std::int32_t n, std::int32_t) -> TPDFObject * {
        const auto it = objects.find(n);
        return it == objects.end() ? nullptr : it->second;
    }};
    void stream(int n, const std::string &dict, const std::string &data) {
        TPDFStream *st = s.NewStream(data);
        st->SetDictionary(*pdf_cast<TPDFDictionary>(s.ParseObject(dict)));
        objects[n] = st;
    }
    TPDFRenderer &render(const std::string &pageText, double dpi = 72) {
        renderer = std::make_unique<TPDFRenderer>();
        target = std::make_unique<TPDFBitmapTarget>(canvas(), TGDIPlusSettings{});
        renderer->Options.DPI = dpi;
        renderer->Options.Page = pdf_cast<TPDFDictionary>(s.ParseObject(pageText));
        renderer->Options.OnResolve = &resolver;
        renderer->RenderPage(*target);
        return *renderer;
    }
    TPDFBitmap &bitmap() { return target->Bitmap(); }
    // The logged calls that draw lines.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto &c : calls)
            if (c.rfind("MoveTo", 0) == 0 || c.rfind("LineTo", 0) == 0)
                out.push_back(c);
        return out;
    }

    TPDFStructure s;
    std::map<int, TPDFObject *> objects;
    std::vector<std::string> calls;
    std::unique_ptr<TPDFRenderer> renderer;
    std::unique_ptr<TPDFBitmapTarget> target;
};

// Content that keeps the interpreter busy: the operator forty times.
std::string forty(const std::string &op) {
    std::string out;
    for (int i = 0; i < 40; ++i)
        out += op;
    return out;
}

}  // namespace

TEST(PageRenderer, ContentPlacedThroughTheDeviceMatrix) {
    struct Case {
        const char *extra;  // entries of the page besides MediaBox and Contents
        double dpi;
        std::int64_t width, height;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 72, 200, 100, {"MoveTo 0 100", "LineTo 10 100"}},
        {"/Rotate 90", 72, 100, 200, {"MoveTo 0 0", "LineTo 0 10"}},
        {"/Rotate 180", 72, 200, 100, {"MoveTo 200 0", "LineTo 190 0"}},
        {"/Rotate -90", 72, 100, 200, {"MoveTo 100 200", "LineTo 100 190"}},
        {"", 144, 400, 200, {"MoveTo 0 200", "LineTo 20 200"}},
        {"/CropBox [10 0 110 50]", 72, 100, 50, {"MoveTo -10 50", "LineTo 0 50"}},
    };
    for (const Case &c : cases) {
        Page p;
        p.stream(5, "<< >>", "0 0 m 10 0 l S");
        TPDFRenderer &r = p.render(std::string("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R ") + c.extra + " >>", c.dpi);
        EXPECT_EQ(r.ErrorText(), "") << c.extra;
        EXPECT_EQ(r.Width(), c.width) << c.extra;
        EXPECT_EQ(r.Height(), c.height) << c.extra;
        EXPECT_EQ(p.bitmap().Width(), c.width) << c.extra;
        EXPECT_EQ(p.lines(), c.lines) << c.extra << " " << c.dpi;
    }
}

TEST(PageRenderer, InheritedBoxesAndLoopingParents) {
    Page p;
    p.add(2, "<< /Type /Pages /MediaBox [0 0 300 400] /Rotate 90 /Parent 3 0 R >>");
    p.add(3, "<< /Type /Pages /Parent 2 0 R >>");
    TPDFRenderer &r = p.render("<< /Type /Page /Parent 2 0 R >>");
    EXPECT_EQ(r.Width(), 400);
    EXPECT_EQ(r.Height(), 300);
    EXPECT_EQ(r.GetInheritedValue(r.Options.Page, "Nothing"), nullptr);
}

TEST(PageRenderer, RefusesResolutionsItCannotDraw) {
    for (double dpi : {0.0, -72.0, 1e6, std::numeric_limits<double>::infinity(), std::nan("")}) {
        Page p;
        TPDFRenderer &r = p.render("<< /Type /Page /MediaBox [0 0 612 792] >>", dpi);
        EXPECT_NE(r.ErrorText(), "") << dpi;
        EXPECT_EQ(r.Status(), dpi == 1e6 ? TRenderStatus::PageTooLarge : TRenderStatus::NothingDrawn) << dpi;
        EXPECT_TRUE(p.bitmap().Empty()) << dpi;
        EXPECT_TRUE(p.calls.empty()) << dpi;
    }
}

// A made ink or polygon appearance draws lines up to a length far beyond handwriting, and a dash
// pattern only while its dashes stay countable: a file of a few hundred thousand page-long strokes,
// dashed finely, held the page for a minute and took GBs. Real ink keeps every point and its dash.
TEST(PageRenderer, MadeLinesStayWithinALengthAndADashCount) {
    const auto points = [](int count, int step) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += std::to_string(i % 2 ? 600 : 10) + " " + std::to_string(10 + (i * step) % 700) + " ";
        return out;
    };
    const struct {
        std::string subtype, entries, dash;
        std::size_t maxLines;
        bool dashed;
    } cases[] = {
        // A signature-sized ink (300 strokes across the page, 177 000 points long): all of it, dashed.
        {"Ink", "/InkList [[" + points(300, 7) + "]]", "[3]", 299, true},
        // 200 000 page-wide strokes: cut at 128 laps of a letter page (about 600 strokes), and a
        // dash of a point would still make 360 000 dashes: drawn solid.
        {"Ink", "/InkList [[" + points(100000, 7) + "] [" + points(100000, 13) + "]]", "[0.5 0.5]", 700, false},
        {"Polygon", "/Vertices [" + points(300, 7) + "]", "[3]", 299, true},
        {"Polygon", "/Vertices [" + points(100000, 7) + "]", "[0.5 0.5]", 700, false},
    };
    for (const auto &c : cases) {
        TPDFStructure s;
        const auto *annotation = pdf_cast<TPDFDictionary>(s.ParseObject(
            "<< /Subtype /" + c.subtype + " /C [0 0 1] /BS << /W 9 /D " + c.dash + " /S /D >> " + c.entries + " >>"));
        ASSERT_NE(annotation, nullptr);
        const TPDFAppearanceMaker maker([](TPDFObject *obj) { return obj; }, nullptr);
        const double rect[4] = {0, 0, 612, 792};
        const std::optional<TPDFMadeAppearance> made = maker.Make(*annotation, rect);
        ASSERT_TRUE(made) << c.subtype;
        const auto lines = static_cast<std::size_t>(std::count(made->content.begin(), made->content.end(), '\n'));
        EXPECT_LE(lines, c.maxLines + 8) << c.subtype << " " << c.maxLines;
        if (c.dashed) {
            EXPECT_GE(lines, c.maxLines) << c.subtype;
        }
        EXPECT_EQ(made->content.find("] 0 d") != std::string::npos, c.dashed) << c.subtype << " " << c.maxLines;
    }
}

// A long made ink line, opaque and solid, is stroked in runs of 64 points, each from the point the
// last ended at: one path of ten thousand points crossing the page took the rasterizer 20 s at
// 300 dpi, and the clock is read only between strokes. A dashed or translucent line stays one path
// (its dashes would start again, its runs darken where they meet).
TEST(PageRenderer, LongMadeInkIsStrokedInRuns) {
    std::string points;
    for (int i = 0; i < 1000; ++i)
        points += std::to_string(i * 7 % 612) + " " + std::to_string(i * 13 % 792) + " ";
    const struct {
        const char *what, *entries;
        std::size_t strokes;
    } cases[] = {
        {"opaque and solid", "/BS << /W 9 >>", 16},
        {"dashed", "/BS << /W 9 /D [40 20] /S /D >>", 1},
        {"translucent", "/BS << /W 9 >> /CA 0.5", 1},
    };
    for (const auto &c : cases) {
        TPDFStructure s;
        const auto *annotation = pdf_cast<TPDFDictionary>(s.ParseObject(
            std::string("<< /Subtype /Ink /C [0 0 1] ") + c.entries + " /InkList [[" + points + "]] >>"));
        ASSERT_NE(annotation, nullptr);
        const TPDFAppearanceMaker maker([](TPDFObject *obj) { return obj; }, nullptr);
        const double rect[4] = {0, 0, 612, 792};
        const std::optional<TPDFMadeAppearance> made = maker.Make(*annotation, rect);
        ASSERT_TRUE(made) << c.what;
        std::istringstream lines(made->content);
        std::string line, last;
        std::size_t strokes = 0, drawn = 0;
        while (std::getline(lines, line)) {
            if (line == "S") {
                ++strokes;
            } else if (line.ends_with(" l") || line.ends_with(" m")) {
                const std::string point = line.substr(0, line.size() - 2);
                // A run begins where the last ended: no point is left out and none is new.
                if (line.ends_with(" m") && strokes > 0)
                    EXPECT_EQ(point, last) << c.what;
                else
                    ++drawn;
                last = point;
            }
        }
        EXPECT_EQ(strokes, c.strokes) << c.what;
        EXPECT_EQ(drawn, 1000u) << c.what;
    }
}

TEST(PageRenderer, AnnotationAppearances) {
    struct Case {
        const char *name;
        std::string annotation;  // object 10
        std::string appearance;  // dictionary of stream 11 (data "0 0 m 5 5 l S")
        std::vector<std::string> lines;
    };
    const std::vector<std::string> placed = {"MoveTo 50 50", "LineTo 60 40"};
    const std::string plainBox = "<< /BBox [0 0 10 10] >>";
    const std::string lineAt = "/Rect [50 50 70 70] /AP << /N 11 0 R >> >>";
    const Case cases[] = {
        {"visible", "<< /Rect [50 50 70 70] /AP << /N 11 0 R >> >>", plainBox, placed},
        {"hidden", "<< /F 2 /Rect [50 50 70 70] /AP << /N 11 0 R >> >>", plainBox, {}},
        {"no view", "<< /F 32 /Rect [50 50 70 70] /AP << /N 11 0 R >> >>", plainBox, {}},
        {"print and no view", "<< /F 36 /Rect [50 50 70 70] /AP << /N 11 0 R >> >>", plainBox, {}},
        {"print", "<< /F 4 /Rect [50 50 70 70] /AP << /N 11 0 R >> >>", plainBox, placed},
        {"state chosen by AS", "<< /AS /On /Rect [50 50 70 70] /AP << /N << /On 11 0 R /Off 12 0 R >> >> >>", plainBox, placed},
        {"states without AS", "<< /Rect [50 50 70 70] /AP << /N << /On 11 0 R >> >> >>", plainBox, {}},
        {"rect of three", "<< /Rect [50 50 70] /AP << /N 11 0 R >> >>", plainBox, {}},
        {"no bbox", "<< /Rect [50 50 70 70] /AP << /N 11 0 R >> >>", "<< >>", {}},
        {"rotated by its matrix", "<< /Rect [100 0 120 10] /AP << /N 11 0 R >> >>",
         "<< /BBox [0 0 10 20] /Matrix [0 1 -1 0 0 0] >>", {"MoveTo 120 100", "LineTo 115 95"}},
        // A kind drawn from its entries gets them drawn when its appearance dictionary has no
        // normal appearance for it; a usable one still wins.
        {"usable appearance over entries", "<< /Subtype /Line /L [0 0 9 9] /C [0] " + lineAt, plainBox, placed},
        {"states without AS, from entries", "<< /Subtype /Line /L [50 50 60 60] /C [0] /Rect [40 40 70 70] "
         "/AP << /N << /On 11 0 R >> >> >>", plainBox, placed},
        {"no state AS names, from entries", "<< /Subtype /Line /L [50 50 60 60] /C [0] /AS /Off /Rect [40 40 70 70] "
         "/AP << /N << /On 11 0 R >> >> >>", plainBox, placed},
        {"no normal appearance, from entries", "<< /Subtype /Line /L [50 50 60 60] /C [0] /Rect [40 40 70 70] "
         "/AP << /D 11 0 R >> >>", plainBox, placed},
        {"empty normal appearance, from entries", "<< /Subtype /Line /L [50 50 60 60] /C [0] /Rect [40 40 70 70] "
         "/AP << /N << >> >> >>", plainBox, placed},
    };
    for (const Case &c : cases) {
        Page p;
        p.add(10, c.annotation);
        p.stream(11, c.appearance, "0 0 m 5 5 l S");
        p.stream(12, "<< /BBox [0 0 10 10] >>", "0 0 m 1 1 l S");
        TPDFRenderer &r = p.render("<< /Type /Page /MediaBox [0 0 200 100] /Annots [10 0 R << /Rect [0 0 1 1] >>] >>");
        EXPECT_EQ(r.ErrorText(), "") << c.name;
        EXPECT_EQ(p.lines(), c.lines) << c.name;
        EXPECT_EQ(r.Interpreter().DeviceMatrix(), r.DeviceMatrix()) << c.name;  // put back
    }
}

TEST(PageRenderer, NoAnnotationsAfterAContentError) {
    Page p;
    p.stream(5, "<< >>", "0 0 m 10 0 l S");
    p.add(10, "<< /Rect [50 50 70 70] /AP << /N 11 0 R >> >>");
    p.stream(11, "<< /BBox [0 0 10 10] >>", "0 0 m 5 5 l S");
    TPDFRenderer r;
    TPDFBitmapTarget target(p.canvas(), TGDIPlusSettings{});
    r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R /Annots [10 0 R] >>"));
    r.Options.OnResolve = &p.resolver;
    r.Context().Budget.MaxTokens = 3;  // the content fails after "0 0 m"
    r.RenderPage(target);
    EXPECT_NE(r.ErrorText(), "");
    EXPECT_EQ(r.Status(), TRenderStatus::WorkBudget);
    EXPECT_EQ(p.lines(), std::vector<std::string>{"MoveTo 0 100"});
}

TEST(PageRenderer, APageOverItsBudgetFailsAcrossContentAndAnnotations) {
    // The content alone stays under the budget, and so does each annotation: together they do
    // not, because one render has one budget.
    Page p;
    const std::string work = forty("0 0 m ");
    p.stream(5, "<< >>", work);
    p.stream(11, "<< /BBox [0 0 10 10] >>", work);
    p.add(10, "<< /Rect [50 50 70 70] /AP << /N 11 0 R >> >>");
    TPDFRenderer r;
    TPDFBitmapTarget target(p.canvas(), TGDIPlusSettings{});
    r.Options.Page = pdf_cast<TPDFDictionary>(
        p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R /Annots [10 0 R 10 0 R 10 0 R] >>"));
    r.Options.OnResolve = &p.resolver;
    r.Context().Budget.MaxTokens = 200;
    r.RenderPage(target);
    EXPECT_TRUE(r.Interpreter().WorkExhausted());
    EXPECT_EQ(r.Status(), TRenderStatus::WorkBudget);
    EXPECT_TRUE(target.Bitmap().Empty()) << "no half page is handed on";
    EXPECT_NE(r.ErrorText().find("more work or time"), std::string::npos);
}

TEST(PageRenderer, MetafileTargetsRecordThePageUnrotatedWithoutTheGainedPixel) {
    using namespace platform::metafile;
    // A blue square 10 points from the bottom left, on a page that a bitmap would widen by a pixel
    // and turn a quarter.
    Page p;
    p.stream(5, "<< >>", "0 0 1 rg 10 10 20 20 re f");
    auto renderer = std::make_unique<TPDFRenderer>();
    TPDFMetafileTarget target(TPDFMetafileTarget::kEMF);
    renderer->Options.Page = pdf_cast<TPDFDictionary>(
        p.s.ParseObject("<< /Type /Page /MediaBox [0 0 595.3 841.9] /Rotate 90 /Contents 5 0 R >>"));
    renderer->Options.OnResolve = &p.resolver;
    renderer->RenderPage(target);
    ASSERT_EQ(renderer->ErrorText(), "");
    EXPECT_EQ(renderer->Width(), 595);
    EXPECT_EQ(renderer->Height(), 842);
    TEmfReader reader(target.Metafile());
    EXPECT_EQ(reader.Header().deviceWidth, 595);
    EXPECT_EQ(reader.Header().deviceHeight, 842);
    // The white page first (also the clip), then the square: its corner (10, 10) is 842 - 10
    // pixels down.
    std::vector<std::uint32_t> brushes;
    std::vector<std::pair<int, int>> moves;
    TEmfRecord r;
    while (reader.Next(r)) {
        if (r.type == EMR_CREATEBRUSHINDIRECT)
            brushes.push_back(r.U32(16));
        if (r.type == EMR_MOVETOEX)
            moves.push_back({r.I32(8), r.I32(12)});
    }
    EXPECT_EQ(brushes, (std::vector<std::uint32_t>{0xFFFFFF, 0xFF0000}));  // COLORREF: blue in the high byte
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], std::make_pair(0, 0));
    EXPECT_EQ(moves[1], std::make_pair(0, 0));
    EXPECT_EQ(moves[2], std::make_pair(10, 832));
    EXPECT_EQ(reader.Header().boundsRight, 594);
    EXPECT_EQ(reader.Header().boundsBottom, 841);
}

TEST(PageRenderer, MetafileTargetsRefuseWhatTheirCoordinatesCannotHold) {
    struct Case {
        TPDFMetafileTarget::TKind target;
        double dpi;
        bool made;
    };
    // A Letter page is 11 inches tall: 33000 pixels at 3000 DPI, beyond the 16-bit WMF.
    const Case cases[] = {{TPDFMetafileTarget::kWMF, 2900, true}, {TPDFMetafileTarget::kWMF, 3000, false},
                          {TPDFMetafileTarget::kEMF, 3000, true}, {TPDFMetafileTarget::kEMF, 0, false}};
    for (const Case &c : cases) {
        Page p;
        auto renderer = std::make_unique<TPDFRenderer>();
        TPDFMetafileTarget target(c.target);
        renderer->Options.DPI = c.dpi;
        renderer->Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page >>"));
        renderer->RenderPage(target);
        EXPECT_EQ(renderer->ErrorText().empty(), c.made) << c.target << " at " << c.dpi << ": " << renderer->ErrorText();
        EXPECT_EQ(target.Metafile().empty(), !c.made) << c.target << " at " << c.dpi;
    }
}

// On paper: the printable area is the bitmap, the page is placed by the sheet's matrix and cut to
// its box, and only annotations marked for printing (and not hidden) are drawn.
TEST(PageRenderer, ThePrinterTargetPlacesThePageOnTheSheet) {
    const struct {
        int flags;
        bool drawn;
    } cases[] = {{0, false}, {4, true}, {36, true}, {6, false}, {32, false}};
    const std::vector<std::string> clip = {"MoveTo 0 50", "LineTo 100 50", "LineTo 100 0", "LineTo 0 0"};
    for (const auto &c : cases) {
        Page p;
        p.add(10, "<< /F " + std::to_string(c.flags) + " /Rect [50 50 70 70] /AP << /N 11 0 R >> >>");
        p.stream(11, "<< /BBox [0 0 10 10] >>", "0 0 m 5 5 l S");
        TPDFRenderer r;
        // A sheet of 120 x 70 pixels at 72 DPI with a printable area of 100 x 50 at (10, 10): the
        // page of 200 x 100 points is fitted at half size and fills the area.
        TPrinterPlacement printer;
        printer.Sheet = {100, 50, 120, 70, 10, 10};
        printer.FitMode = pfFit;
        TPDFPrinterTarget target(p.canvas(), TGDIPlusSettings{}, printer);
        r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Annots [10 0 R] >>"));
        r.Options.OnResolve = &p.resolver;
        r.RenderPage(target);
        EXPECT_EQ(r.ErrorText(), "") << c.flags;
        EXPECT_EQ(r.Width(), 100);
        EXPECT_EQ(r.Height(), 50);
        std::vector<std::string> expected = clip;
        if (c.drawn)
            expected.insert(expected.end(), {"MoveTo 25 25", "LineTo 30 20"});
        EXPECT_EQ(p.lines(), expected) << c.flags;
        EXPECT_NE(std::find(p.calls.begin(), p.calls.end(), "Clip 1"), p.calls.end()) << c.flags;
    }
    // A sheet without a printable area prints nothing and says so.
    Page p;
    TPDFRenderer r;
    TPrinterPlacement printer;
    printer.Sheet = {0, 50, 120, 70, 10, 10};
    TPDFPrinterTarget target(p.canvas(), TGDIPlusSettings{}, printer);
    r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page >>"));
    r.RenderPage(target);
    EXPECT_NE(r.ErrorText().find("Printable area"), std::string::npos) << r.ErrorText();
    EXPECT_TRUE(p.calls.empty());
}

TEST(PageRenderer, MetafileOfAPageOutOfWorkIsEmpty) {
    Page p;
    p.stream(5, "<< >>", forty("0 0 m "));
    TPDFRenderer r;
    TPDFMetafileTarget target(TPDFMetafileTarget::kEMF);
    r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page /Contents 5 0 R >>"));
    r.Options.OnResolve = &p.resolver;
    r.Context().Budget.MaxTokens = 20;
    r.RenderPage(target);
    EXPECT_TRUE(target.Metafile().empty());
    EXPECT_NE(r.ErrorText().find("more work or time"), std::string::npos);
}

// An output given to the renderer takes the content and the annotations' appearances through the
// page's device matrix; no canvas and no bitmap are made.
TEST(PageRenderer, DrawsOnAnOutputGiven) {
    Page p;
    p.stream(5, "<< >>", "0 0 m 10 0 l S");
    p.add(10, "<< /Rect [50 50 70 70] /AP << /N 11 0 R >> >>");
    p.stream(11, "<< /BBox [0 0 10 10] >>", "0 0 m 5 5 l S");
    pdftest::RecordingOutput output;
    TPDFRenderer r;
    TPDFOutputTarget target(output);
    r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R /Annots [10 0 R] >>"));
    r.Options.OnResolve = &p.resolver;
    r.RenderPage(target);
    EXPECT_EQ(r.ErrorText(), "");
    EXPECT_EQ(output.log, "begin; m 0,0/0,100; l 10,0/10,100; paint 001; begin; m 0,0/50,50; l 5,5/60,40; paint 001");
    EXPECT_TRUE(p.calls.empty());
}

// The EPS target places an annotation's appearance in PostScript, inside a state of its own, and
// writes its path in the appearance's own space.
TEST(PageRenderer, TheEPSTargetPlacesAppearancesItself) {
    Page p;
    p.stream(5, "<< >>", "0 0 m 10 0 l S");
    p.add(10, "<< /Rect [50 50 70 70] /AP << /N 11 0 R >> >>");
    p.stream(11, "<< /BBox [0 0 10 10] >>", "0 0 m 5 5 l S");
    TPDFRenderer r;
    TPDFEPSTarget target;
    r.Options.Page = pdf_cast<TPDFDictionary>(
        p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R /Annots [10 0 R] >>"));
    r.Options.OnResolve = &p.resolver;
    r.RenderPage(target);
    EXPECT_EQ(r.ErrorText(), "");
    EXPECT_EQ(r.Interpreter().DeviceMatrix(), TPDFMatrix{});
    const std::vector<std::string> &lines = target.EPSExport().Lines();
    const auto at = std::find(lines.begin(), lines.end(), "[ 2 0 0 2 50 50 ] cm");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at, lines.begin());
    EXPECT_EQ(*(at - 1), "q");
    const std::vector<std::string> appearance(at + 1, std::find(at, lines.end(), "Q") + 1);
    EXPECT_EQ(appearance, (std::vector<std::string>{"n", "0 0 m", "5 5 L", "s", "Q"}));
}

namespace {

// A canvas that takes time as a real one does: the drawing thread's CPU time on the clock in force
// moves on by the pixels each picture placed or path filled covers, so that a render's time on it
// follows its drawing.
class SlowCanvas : public TPDFNullCanvas {
public:
    SlowCanvas(platform::ManualClock &clock, double nsPerPixel) : clock_(clock), nsPerPixel_(nsPerPixel) {}
    void BeginPath() override { box_ = {1e300, 1e300, -1e300, -1e300}; }
    void MoveTo(double x, double y) override { touch(x, y); }
    void LineTo(double x, double y) override { touch(x, y); }
    void FillPath() override { spend(std::max(0.0, box_[2] - box_[0]) * std::max(0.0, box_[3] - box_[1])); }
    void DrawImage(const TPDFBitmap &, double x1, double y1, double x2, double y2, double x3, double y3) override {
        spend(std::fabs((x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1)));
    }

private:
    void touch(double x, double y) {
        box_ = {std::min(box_[0], x), std::min(box_[1], y), std::max(box_[2], x), std::max(box_[3], y)};
    }
    void spend(double pixels) {
        clock_.spend(std::chrono::nanoseconds(static_cast<std::int64_t>(pixels * nsPerPixel_)));
    }

    platform::ManualClock &clock_;
    double nsPerPixel_;
    std::array<double, 4> box_{};
};

std::string repeated(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

}  // namespace

// Drawing counts as work by the pixels it covers, so the clock is read often enough whatever the
// page draws: a page of many full-page pictures or fills stops within a second of its limit.
TEST(PageRenderer, ThePageStopsByItsTimeLimitWhateverItDraws) {
    struct Case {
        const char *what;
        std::string content;
    };
    const Case cases[] = {
        {"picture placements", "612 0 0 792 0 0 cm " + repeated("/Im Do ", 10000)},
        {"page-sized fills", repeated("0 0 612 792 re f ", 10000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::ManualClock clock;
        platform::ScopedClock scoped(clock);
        Page p;
        p.stream(5, "<< >>", c.content);
        p.stream(6, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                 std::string(12, '\x80'));
        TPDFRenderer r;
        // 40 ns a pixel: some 19 ms for each picture or fill over the page, 190 s for all of them.
        TPDFBitmapTarget target(
            [&clock](TPDFBitmap &, const TGDIPlusSettings &) {
                return std::unique_ptr<TPDFGenericCanvas>(std::make_unique<SlowCanvas>(clock, 40));
            },
            TGDIPlusSettings{});
        r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject(
            "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /XObject << /Im 6 0 R >> >> /Contents 5 0 R >>"));
        r.Options.OnResolve = &p.resolver;
        r.Options.TimeLimitMs = 20000;
        r.RenderPage(target);
        EXPECT_TRUE(r.Interpreter().WorkExhausted());
        EXPECT_EQ(r.Status(), TRenderStatus::TimeLimit);
        EXPECT_NE(r.ErrorText().find("more work or time"), std::string::npos) << r.ErrorText();
        EXPECT_GE(clock.cpuTimeSpent(), std::chrono::milliseconds(20000));
        EXPECT_LE(clock.cpuTimeSpent(), std::chrono::milliseconds(21000));
    }
}

namespace {

// Colour conversions that take time as a costly function before them does: each CMYK colour takes
// 10 µs of CPU on the clock in force (a millisecond every hundred), as if the calculator program that
// made it ran that long.
class SlowColors : public TPDFSimpleColorManager {
public:
    explicit SlowColors(platform::ManualClock &clock) : clock_(clock) {}
    TPDFRGB CMYKToRGB(const TPDFCMYK &cmyk) const override {
        if (++converted_ % 100 == 0)
            clock_.spend(std::chrono::milliseconds(1));
        return TPDFSimpleColorManager::CMYKToRGB(cmyk);
    }

private:
    platform::ManualClock &clock_;
    mutable std::int64_t converted_ = 0;
};

// A calculator program of about that many operators that leaves its inputs as they are, then
// pushes copies until it gives outputs values.
std::string longProgram(int operators, int inputs, int outputs) {
    std::string program = "{ " + repeated("dup pop ", operators / 2);
    for (int i = inputs; i < outputs; ++i)
        program += "dup ";
    return program + "}";
}

}  // namespace

// A shading's colours cost what their functions run: however long each evaluation takes, the
// clock is read often enough that the page stops within a few milliseconds of its limit. Each
// case colours 10 000 pixels through a program of 2 000 operators taking 10 µs (100 ms in all,
// twice the limit given).
TEST(PageRenderer, AFunctionShadingStopsByItsTimeLimitHoweverCostlyItsFunction) {
    const std::string calculator = "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>";
    const std::string cheapTwoToOne = "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>";
    const std::string tintTransform = "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>";
    struct Case {
        const char *what;
        std::string content, resources, shading;
        std::string functionDict, function;
        std::string tintDict, tint;
    };
    const std::string type1 = "/ShadingType 1 /Domain [0 1 0 1] /Matrix [100 0 0 100 0 0] /Function 7 0 R";
    const Case cases[] = {
        {"a function shading painted by sh", "/Sh sh", "/Shading << /Sh 6 0 R >>",
         "<< " + type1 + " /ColorSpace /DeviceCMYK >>", calculator, longProgram(2000, 2, 4), "", ""},
        {"a fill in a pattern of it", "/Pattern cs /P scn 0 0 100 100 re f", "/Pattern << /P 9 0 R >>",
         "<< " + type1 + " /ColorSpace /DeviceCMYK >>", calculator, longProgram(2000, 2, 4), "", ""},
        {"its tint transform", "/Sh sh", "/Shading << /Sh 6 0 R >>",
         "<< " + type1 + " /ColorSpace [/Separation /Spot /DeviceCMYK 8 0 R] >>", cheapTwoToOne, "{ add 2 div }",
         tintTransform, longProgram(2000, 1, 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::ManualClock clock;
        platform::ScopedClock scoped(clock);
        Page p;
        p.stream(5, "<< >>", c.content);
        p.add(6, c.shading);
        p.stream(7, c.functionDict, c.function);
        if (!c.tint.empty())
            p.stream(8, c.tintDict, c.tint);
        p.add(9, "<< /PatternType 2 /Shading 6 0 R >>");
        const SlowColors colors(clock);
        TPDFRenderer r;
        TPDFBitmapTarget target(p.canvas(), TGDIPlusSettings{});
        r.Context().ColorManager = &colors;
        r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject(
            "<< /Type /Page /MediaBox [0 0 100 100] /Resources << " + c.resources + " >> /Contents 5 0 R >>"));
        r.Options.OnResolve = &p.resolver;
        r.Options.TimeLimitMs = 50;
        r.RenderPage(target);
        EXPECT_TRUE(r.Interpreter().WorkExhausted());
        EXPECT_NE(r.ErrorText().find("more work or time"), std::string::npos) << r.ErrorText();
        EXPECT_GE(clock.cpuTimeSpent(), std::chrono::milliseconds(50));
        EXPECT_LE(clock.cpuTimeSpent(), std::chrono::milliseconds(55));
    }
}

// The EPS output samples a shading's function into a table (4 096 evaluations for two inputs) each
// time the shading is painted: those evaluations count too, and ten paintings through a program of
// 2 000 operators pass a budget lowered to a million.
TEST(PageRenderer, EPSSamplingAShadingsFunctionCountsItsEvaluations) {
    Page p;
    p.stream(5, "<< >>", repeated("/Sh sh ", 10));
    p.add(6, "<< /ShadingType 1 /Domain [0 1 0 1] /Matrix [100 0 0 100 0 0] /ColorSpace /DeviceCMYK /Function 7 0 R >>");
    p.stream(7, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>", longProgram(2000, 2, 4));
    // The EPS output reads the shading's entries through the file's own references.
    p.s.OnResolve = [&p](const TPDFIndRef &, std::int32_t n, std::int32_t, TPDFObject *&result) {
        result = p.objects.count(n) ? p.objects[n] : nullptr;
    };
    TPDFRenderer r;
    TPDFEPSTarget target;
    r.Context().Budget.MaxTokens = 1'000'000;
    r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject(
        "<< /Type /Page /MediaBox [0 0 100 100] /Resources << /Shading << /Sh 6 0 R >> >> /Contents 5 0 R >>"));
    r.Options.OnResolve = &p.resolver;
    r.RenderPage(target);
    EXPECT_TRUE(r.Interpreter().WorkExhausted()) << r.ErrorText();
}

// Painting a mesh costs the rows its triangles span, not only the pixels they cover: 400 slivers
// as tall as the page cover next to nothing but make the painter go through 400 000 rows, past the
// budget lowered to 5 000; drawn as 40 small triangles the same page stays within it.
TEST(PageRenderer, AMeshOfTallSliversStopsOnItsBudget) {
    // Vertices of a type 4 mesh: an 8-bit flag, 16-bit x and y over the page, an 8-bit colour.
    const auto vertex = [](int x, int y) {
        return std::string{0, static_cast<char>(x >> 8), static_cast<char>(x & 255), static_cast<char>(y >> 8),
                           static_cast<char>(y & 255), static_cast<char>(200)};
    };
    for (const bool slivers : {false, true}) {
        SCOPED_TRACE(slivers ? "slivers" : "small triangles");
        std::string mesh;
        for (int i = 0; i < (slivers ? 400 : 40); ++i) {
            const int x = i * 160;
            mesh += slivers ? vertex(x, 0) + vertex(x, 65535) + vertex(x + 1, 65535)
                            : vertex(x, 0) + vertex(x, 600) + vertex(x + 600, 0);
        }
        Page p;
        p.stream(5, "<< >>", "/Sh sh");
        p.stream(6, "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 16 /BitsPerComponent 8 "
                    "/BitsPerFlag 8 /Decode [0 50 0 1000 0 1] >>", mesh);
        TPDFRenderer r;
        TPDFBitmapTarget target(p.canvas(), TGDIPlusSettings{});
        r.Context().Budget.MaxTokens = 5000;
        r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject(
            "<< /Type /Page /MediaBox [0 0 50 1000] /Resources << /Shading << /Sh 6 0 R >> >> /Contents 5 0 R >>"));
        r.Options.OnResolve = &p.resolver;
        r.RenderPage(target);
        EXPECT_EQ(r.Interpreter().WorkExhausted(), slivers) << r.ErrorText();
    }
}

// The vector targets hold their output whole: past the byte limit the page fails, leaves nothing
// behind and says why; below it the page is written as ever.
TEST(PageRenderer, VectorTargetsFailAPageThatPassesTheirByteLimit) {
    struct Case {
        const char *format;
        std::function<std::unique_ptr<TPDFRenderTarget>()> make;
        std::function<std::size_t(TPDFRenderTarget &)> written;
    };
    const auto metafileSize = [](TPDFRenderTarget &t) { return static_cast<TPDFMetafileTarget &>(t).Metafile().size(); };
    const Case cases[] = {
        {"EMF", [] { return std::make_unique<TPDFMetafileTarget>(TPDFMetafileTarget::kEMF); }, metafileSize},
        {"WMF", [] { return std::make_unique<TPDFMetafileTarget>(TPDFMetafileTarget::kWMF); }, metafileSize},
        {"EPS", [] { return std::make_unique<TPDFEPSTarget>(); },
         [](TPDFRenderTarget &t) { return static_cast<TPDFEPSTarget &>(t).EPSExport().Lines().size(); }},
    };
    for (const Case &c : cases) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(std::string(c.format) + (large ? " large" : " small"));
            Page p;
            p.stream(5, "<< >>", repeated("10 10 m 100 100 l 20 80 l S ", large ? 4000 : 10));
            TPDFRenderer r;
            const std::unique_ptr<TPDFRenderTarget> target = c.make();
            r.Options.MaxVectorBytes = 64 << 10;
            r.Options.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page /MediaBox [0 0 612 792] /Contents 5 0 R >>"));
            r.Options.OnResolve = &p.resolver;
            r.RenderPage(*target);
            const std::size_t written = c.written(*target);
            if (large) {
                EXPECT_EQ(r.ErrorText(), std::string("The page's ") + c.format + " output passes its limit of 65536 bytes");
                EXPECT_EQ(r.Status(), TRenderStatus::VectorCap);
                EXPECT_EQ(written, 0u);
            } else {
                EXPECT_EQ(r.ErrorText(), "");
                EXPECT_EQ(r.Status(), TRenderStatus::Drawn);
                EXPECT_GT(written, 0u);
            }
        }
    }
}

// A content stream that inflates past the content limit is a decompression bomb: the page fails
// with the reason instead of holding it, and nothing of it is interpreted.
TEST(PageRenderer, AContentStreamPastItsDecodedLimitFailsThePage) {
    const std::size_t cap = TPDFContentInterpreter::kMaxContentBytes;
    for (const std::size_t size : {std::size_t{1} << 20, cap + 1}) {
        SCOPED_TRACE(size);
        std::string content = "0 0 m 10 10 l S";
        content.resize(size, ' ');
        Page p;
        p.stream(5, "<< /Filter /FlateDecode >>", FlateEncode(content));
        TPDFRenderer& r = p.render("<< /Type /Page /MediaBox [0 0 200 100] /Contents [5 0 R] >>");
        if (size <= cap) {
            EXPECT_EQ(r.ErrorText(), "");
            EXPECT_EQ(p.lines().size(), 2u);
        } else {
            EXPECT_TRUE(r.Interpreter().ContentTooLarge());
            EXPECT_EQ(r.Status(), TRenderStatus::ContentCap);
            EXPECT_EQ(r.ErrorText(), "The page's content passes 67108864 bytes decoded");
            EXPECT_TRUE(p.bitmap().Empty());
            EXPECT_TRUE(p.lines().empty());
        }
    }
}
