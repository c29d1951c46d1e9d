#include "support/recording_canvas.h"
#include "pdf/objects/structure.h"
#include "pdf/render/pdf_renderer.h"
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
        renderer->DPI = dpi;
        renderer->MakeCanvas = canvas();
        renderer->Page = pdf_cast<TPDFDictionary>(s.ParseObject(pageText));
        renderer->OnResolve = &resolver;
        renderer->RenderPage();
        return *renderer;
    }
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
};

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
        EXPECT_EQ(r.Bitmap().Width(), c.width) << c.extra;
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
    EXPECT_EQ(r.GetInheritedValue(r.Page, "Nothing"), nullptr);
}

TEST(PageRenderer, RefusesResolutionsItCannotDraw) {
    for (double dpi : {0.0, -72.0, 1e6, std::numeric_limits<double>::infinity(), std::nan("")}) {
        Page p;
        TPDFRenderer &r = p.render("<< /Type /Page /MediaBox [0 0 612 792] >>", dpi);
        EXPECT_NE(r.ErrorText(), "") << dpi;
        EXPECT_TRUE(r.Bitmap().Empty()) << dpi;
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
    r.MakeCanvas = p.canvas();
    r.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R /Annots [10 0 R] >>"));
    r.OnResolve = &p.resolver;
    r.Interpreter().MaxTokens = 3;  // the content fails after "0 0 m"
    r.RenderPage();
    EXPECT_NE(r.ErrorText(), "");
    EXPECT_EQ(p.lines(), std::vector<std::string>{"MoveTo 0 100"});
}

TEST(PageRenderer, APageOverItsBudgetFailsAcrossContentAndAnnotations) {
    // The content alone stays under the budget, and so does each annotation: together they do
    // not, because one render has one budget.
    Page p;
    std::string work;
    for (int i = 0; i < 40; ++i)
        work += "0 0 m ";
    p.stream(5, "<< >>", work);
    p.stream(11, "<< /BBox [0 0 10 10] >>", work);
    p.add(10, "<< /Rect [50 50 70 70] /AP << /N 11 0 R >> >>");
    TPDFRenderer r;
    r.MakeCanvas = p.canvas();
    r.Page = pdf_cast<TPDFDictionary>(
        p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R /Annots [10 0 R 10 0 R 10 0 R] >>"));
    r.OnResolve = &p.resolver;
    r.Interpreter().MaxTokens = 200;
    r.RenderPage();
    EXPECT_TRUE(r.Interpreter().WorkExhausted());
    EXPECT_TRUE(r.Bitmap().Empty()) << "no half page is handed on";
    EXPECT_NE(r.ErrorText().find("more work or time"), std::string::npos);
}

TEST(PageRenderer, OtherTargetsDrawNothing) {
    for (int target : {TPDFRenderer::tgWMF, TPDFRenderer::tgEMF, TPDFRenderer::tgEPS}) {
        Page p;
        auto renderer = std::make_unique<TPDFRenderer>();
        renderer->Target = target;
        renderer->MakeCanvas = p.canvas();
        renderer->Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page >>"));
        renderer->RenderPage();
        EXPECT_NE(renderer->ErrorText(), "") << target;
        EXPECT_TRUE(renderer->Bitmap().Empty());
    }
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
    r.MakeCanvas = p.canvas();
    r.Output = &output;
    r.Page = pdf_cast<TPDFDictionary>(p.s.ParseObject("<< /Type /Page /MediaBox [0 0 200 100] /Contents 5 0 R /Annots [10 0 R] >>"));
    r.OnResolve = &p.resolver;
    r.RenderPage();
    EXPECT_EQ(r.ErrorText(), "");
    EXPECT_EQ(output.log, "begin; m 0,0/0,100; l 10,0/10,100; paint 001; begin; m 0,0/50,50; l 5,5/60,40; paint 001");
    EXPECT_TRUE(p.calls.empty());
    EXPECT_TRUE(r.Bitmap().Empty());
}
