#include "support/recording_canvas.h"
#include "pdf/objects/structure.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/bitmap_target.h"
#include "pdf/render/targets/eps_target.h"
#include "pdf/render/targets/metafile_target.h"
#include "pdf/render/targets/output_target.h"
#include "pdf/render/targets/printer_target.h"
#include "platform/metafile/emf_reader.h"
#include "pdf/render/recording_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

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
        EXPECT_TRUE(p.bitmap().Empty()) << dpi;
        EXPECT_TRUE(p.calls.empty()) << dpi;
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
    r.Interpreter().MaxTokens = 3;  // the content fails after "0 0 m"
    r.RenderPage(target);
    EXPECT_NE(r.ErrorText(), "");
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
    r.Interpreter().MaxTokens = 200;
    r.RenderPage(target);
    EXPECT_TRUE(r.Interpreter().WorkExhausted());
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
    r.Interpreter().MaxTokens = 20;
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
    EXPECT_EQ(appearance, (std::vector<std::string>{"n", "0 0 m", "5 5 l", "s", "Q"}));
}
