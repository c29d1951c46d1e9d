// Pages drawn in horizontal bands: the same files as pages drawn whole, in every raster format.

#include "pdf/base/worker_pool.h"
#include "pdf/document/output_option.h"
#include "pdf/images/bmp_writer.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/canvas/layer_memory.h"
#include "pdf/picasso/picasso.h"
#include "pdf/render/targets/band_target.h"
#include "pdf/render/pdf_renderer.h"
#include "platform/clock.h"
#include "platform/stream.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kDPI = 96;
// A US Letter page at kDPI is 816 x 1056 pixels (3.4 MB): with this it is drawn in bands of
// 134 rows, whose edges cut through text lines and pictures.
constexpr std::int64_t kSmallBands = 438'000;
std::string renderPage(pdf::TSmartPDFDocument &document, const pdf::TPDFIndRef &page, int option,
                       std::int64_t bandBytes, std::string &errorText) {
    document.BandBytes = bandBytes;
    platform::TMemoryStream stream;
    document.RenderPageToStream(page, option, kDPI, 80, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), stream,
                                errorText);
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    stream.Read(bytes.data(), stream.Size());
    return bytes;
}

// Collects the bands a page is handed over in.
class TBandCollector : public pdf::TPDFBandSink {
public:
    bool Start(int width, int height, pdf::TRenderProblem &) override {
        page = pdf::TPDFBitmap(width, height);
        return true;
    }
    bool Write(const pdf::TPDFBitmap &band) override {
        heights.push_back(band.Height());
        for (int y = 0; y < band.Height(); ++y)
            std::memcpy(page.Row(next + y), band.Row(y), static_cast<std::size_t>(band.Stride()));
        next += band.Height();
        return true;
    }
    pdf::TPDFBitmap page;
    std::vector<int> heights;
    int next = 0;
};

// Where two bitmaps part: the first pixel that differs and how many do; empty when they are the
// same.
std::string difference(const pdf::TPDFBitmap &a, const pdf::TPDFBitmap &b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return "sizes " + std::to_string(a.Width()) + "x" + std::to_string(a.Height()) + " and " +
               std::to_string(b.Width()) + "x" + std::to_string(b.Height());
    std::string first;
    long pixels = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const auto *p = a.Row(y) + x * 4, *q = b.Row(y) + x * 4;
            if (std::memcmp(p, q, 4) == 0)
                continue;
            if (pixels++ == 0)
                first = "first at " + std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(p[0]) + " " +
                        std::to_string(p[1]) + " " + std::to_string(p[2]) + " against " + std::to_string(q[0]) + " " +
                        std::to_string(q[1]) + " " + std::to_string(q[2]) + ")";
        }
    return pixels == 0 ? std::string() : std::to_string(pixels) + " pixels differ, " + first;
}

// The page drawn in bands of bandBytes, put together again; readings tells how often its content
// was read.
TBandCollector drawInBands(pdf::TSmartPDFDocument &document, const pdf::TPDFIndRef &page, double dpi,
                           std::int64_t bandBytes, std::string &errorText,
                           std::int64_t maxListBytes = pdf::TPDFRenderOptions{}.MaxListBytes, int *readings = nullptr,
                           pdf::TWorkerPool *workers = nullptr) {
    TBandCollector collector;
    pdf::TPDFBandTarget target(pdf::PicassoCanvasFactory(), pdf::TGDIPlusSettings{}, collector, bandBytes);
    pdf::TPDFRenderer renderer;
    renderer.Options.DPI = dpi;
    if (workers)
        renderer.Options.BandWorkers = [workers] { return workers; };
    renderer.Options.MaxListBytes = maxListBytes;
    // Hundreds of one-row bands read the content hundreds of times: no time limit, whatever the
    // machine's load.
    renderer.Options.TimeLimitMs = 0;
    document.RenderPage(renderer, target, page, errorText);
    EXPECT_TRUE(target.Drawn());
    EXPECT_TRUE(target.Written());
    EXPECT_EQ(renderer.Height(), collector.page.Height()) << "the renderer reports the page, not its last band";
    if (readings)
        *readings = renderer.ContentReadings();
    return collector;
}

// Objects 5 to 7 of a band test page: Helvetica, a 5 x 7 RGB image and an axial shading over coords.
void addFontImageAndShading(testpdf::PdfBuilder &b, const std::string &coords) {
    b.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string samples;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            samples += {static_cast<char>(x * 50), static_cast<char>(y * 30), static_cast<char>((x + y) * 20)};
    b.stream(6, "/Type /XObject /Subtype /Image /Width 5 /Height 7 /ColorSpace /DeviceRGB /BitsPerComponent 8", samples);
    b.object(7, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + coords + "] /Function << /FunctionType 2 "
                "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
}

}  // namespace

TEST(RenderBands, CorpusPagesInBandsAreTheSameFilesInEveryRasterFormat) {
    testsupport::TempDir dir;
    const auto corpus = dir / "corpus";
    std::filesystem::create_directories(corpus);
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 '" +
                                      (testsupport::dataDir().parent_path() / "pdf_corpus" / "make_corpus.py").string() +
                                      "' '" + corpus.string() + "' > /dev/null 2>&1"),
              0);
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(corpus))
        if (entry.path().extension() == ".pdf")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    // Every page, cut by band edges through text, pictures, patterns, layers and masks, must
    // give the very same pixels and files.
    int pages = 0, banded = 0;
    for (const auto &file : files) {
        pdf::TSmartPDFLink link(file, "", true);
        ASSERT_TRUE(link.OK()) << file;
        pdf::TSmartPDFDocument &document = *link.Document();
        for (int index = 1; index <= document.GetPageCount(); ++index) {
            const pdf::TPDFIndRef *page = document.GetPageRef(index);
            ASSERT_NE(page, nullptr);
            SCOPED_TRACE(file.filename().string() + " page " + std::to_string(index));
            ++pages;
            std::string wholeError, bandError;
            const pdf::TPDFBitmap whole = document.RenderPageBitmap(*page, kDPI, pdf::TGDIPlusSettings{},
                                                                    pdf::PicassoCanvasFactory(), wholeError);
            const TBandCollector bands = drawInBands(document, *page, kDPI, kSmallBands, bandError);
            EXPECT_EQ(wholeError, bandError);
            banded += bands.heights.size() > 1;
            EXPECT_EQ(difference(whole, bands.page), "");
            for (const int option : {pdf::ooBMP, pdf::ooJPEG, pdf::ooPNG, pdf::ooTIFF, pdf::ooGIF}) {
                SCOPED_TRACE("option " + std::to_string(option));
                const std::string wholeFile = renderPage(document, *page, option, std::int64_t{1} << 40, wholeError);
                const std::string bandFile = renderPage(document, *page, option, kSmallBands, bandError);
                EXPECT_FALSE(wholeFile.empty()) << wholeError;
                EXPECT_TRUE(wholeFile == bandFile) << "whole " << wholeFile.size() << " bytes, in bands " << bandFile.size();
                EXPECT_EQ(wholeError, bandError);
            }
        }
    }
    EXPECT_GE(pages, 30);
    EXPECT_GE(banded, 30);
}

TEST(RenderBands, BandsFollowEachOtherAndMakeTheWholePage) {
    // Text, a gradient, an image and a thin line across the band edges.
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
                "/XObject << /Im 6 0 R >> /Shading << /Sh 7 0 R >> >> >>");
    b.stream(4, "", "q 0 0 300 100 re W n /Sh sh Q q 200 0 0 190 50 5 cm /Im Do Q "
                    "BT /F1 37 Tf 13.3 71.7 Td (Bands at odd places) Tj ET 0.3 w 10 10 m 290 190 l S");
    addFontImageAndShading(b, "0 0 300 100");
    b.finish(b.classicXref("/Size 8 /Root 1 0 R"));
    testsupport::TempDir dir;
    const auto file = dir / "bands.pdf";
    testsupport::writeFile(file, b.bytes());
    pdf::TSmartPDFLink link(file, "", true);
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &document = *link.Document();
    const pdf::TPDFIndRef *page = document.GetPageRef(1);
    ASSERT_NE(page, nullptr);
    std::string errorText;
    const pdf::TPDFBitmap whole =
        document.RenderPageBitmap(*page, 150, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), errorText);
    ASSERT_EQ(errorText, "");
    ASSERT_EQ(whole.Width(), 625);
    ASSERT_EQ(whole.Height(), 417);
    // bandBytes gives the band height: a quarter of it over the row's bytes; one row at the least.
    struct Case {
        std::int64_t bandBytes;
        std::vector<int> heights;
    };
    const Case cases[] = {
        {std::int64_t{1} << 30, {417}},
        {625 * 4 * 417, {417}},
        {625 * 4 * 4 * 100, {100, 100, 100, 100, 17}},
        {625 * 4 * 4 * 77 + 3, {77, 77, 77, 77, 77, 32}},
        {625 * 4 * 4 * 50 - 1, {49, 49, 49, 49, 49, 49, 49, 49, 25}},
        {100, std::vector<int>(417, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bandBytes);
        const TBandCollector bands = drawInBands(document, *page, 150, c.bandBytes, errorText);
        EXPECT_EQ(errorText, "");
        EXPECT_EQ(bands.heights, c.heights);
        EXPECT_EQ(difference(whole, bands.page), "");
    }
    // Drawn on several threads, each band is a share of one drawn alone, the first too (its bitmap
    // serves the others), so the page holds about one such band's memory; where its list is not
    // kept, the bands after the first are drawn one by one at full height.
    pdf::TWorkerPool workers(4);
    const int share = 100 / workers.Threads();
    std::vector<int> shares(417 / share, share);
    shares.push_back(417 % share);
    const TBandCollector apart = drawInBands(document, *page, 150, 625 * 4 * 4 * 100, errorText,
                                             pdf::TPDFRenderOptions{}.MaxListBytes, nullptr, &workers);
    EXPECT_EQ(errorText, "");
    EXPECT_EQ(apart.heights, shares);
    EXPECT_EQ(difference(whole, apart.page), "");
    const TBandCollector unlisted = drawInBands(document, *page, 150, 625 * 4 * 4 * 100, errorText, 0, nullptr, &workers);
    EXPECT_EQ(errorText, "");
    EXPECT_EQ(unlisted.heights, (std::vector<int>{share, 100, 100, 100, 117 - share}));
    EXPECT_EQ(difference(whole, unlisted.page), "");
    // BMP bands go to their place in the stream, bottom up, after what the stream already holds,
    // and leave it at the file's end.
    for (const std::int64_t bandBytes : {std::int64_t{1} << 30, std::int64_t{625 * 4 * 4 * 77 + 3}, std::int64_t{625 * 4 * 4 * 50 - 1}}) {
        SCOPED_TRACE(bandBytes);
        document.BandBytes = bandBytes;
        platform::TMemoryStream stream;
        stream.WriteString("held before");
        document.RenderPageToStream(*page, pdf::ooBMP, 150, 80, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), stream,
                                    errorText);
        EXPECT_EQ(errorText, "");
        EXPECT_EQ(stream.Position(), stream.Size());
        stream.SetPosition(0);
        EXPECT_TRUE(stream.ReadRest() == "held before" + pdf::BitmapToBMP(whole));
    }
}

TEST(RenderBands, APageInBandsIsReadOnceAndItsBandsReplayWhatItPainted) {
    // A small page at 600 DPI (600 x 300 pixels) in bands of 40 rows: a gradient, an image, text,
    // a tiling pattern, a soft mask, a knockout group blended over the page, dashes and saved
    // states across the band edges (a band's layers hold its own rows only).
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 2 /Kids [3 0 R 11 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
                "/XObject << /Im 6 0 R /Gr 14 0 R >> /Shading << /Sh 7 0 R >> /Pattern << /P1 8 0 R >> "
                "/ExtGState << /GS1 << /SMask << /S /Luminosity /G 9 0 R >> >> /GS2 << /BM /Multiply /ca 0.7 >> >> >> >>");
    b.stream(4, "", "q 0 0 72 18 re W n /Sh sh Q q 40 0 0 30 2 3 cm /Im Do Q BT /F1 14 Tf 3 20 Td (Once) Tj ET "
                    "q /Pattern cs /P1 scn 45 2 25 30 re f Q q /GS1 gs 0 0 1 rg 10 5 50 25 re f Q "
                    "q /GS2 gs /Gr Do Q 0.5 w [2 1] 0 d 1 1 m 71 35 l S");
    addFontImageAndShading(b, "0 0 72 18");
    b.stream(8, "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6 /Resources << >>",
             "1 0 0 rg 0 0 3 3 re f 0 1 0 rg 3 3 3 3 re f");
    b.stream(9, "/Type /XObject /Subtype /Form /BBox [0 0 72 36] /Group << /S /Transparency /CS /DeviceRGB >>",
             "0.8 g 0 0 36 36 re f 0.3 g 36 0 36 36 re f");
    b.stream(10, "", "1000 0 d0 0 0 800 800 re f");
    // A Type 3 glyph's procedure is read again when the glyph is drawn: its page is read per band.
    b.object(11, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 12 0 R /Resources << /Font << /T3 13 0 R >> >> >>");
    b.stream(12, "", "BT /T3 20 Tf 4 6 Td (aaa) Tj ET");
    b.object(13, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                 "/CharProcs << /a 10 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                 "/LastChar 97 /Widths [1000] >>");
    b.stream(14, "/Type /XObject /Subtype /Form /BBox [0 0 72 36] /Group << /S /Transparency /K true >> "
                 "/Resources << /Shading << /Sh 7 0 R >> /XObject << /Im 6 0 R >> >>",
             "q 5 5 60 25 re W n /Sh sh Q q 30 0 0 20 20 8 cm /Im Do Q 0 0 1 rg 10 10.3 50 12.6 re f");
    b.finish(b.classicXref("/Size 15 /Root 1 0 R"));
    testsupport::TempDir dir;
    const auto file = dir / "once.pdf";
    testsupport::writeFile(file, b.bytes());
    pdf::TSmartPDFLink link(file, "", true);
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &document = *link.Document();
    constexpr double kHighDPI = 600;
    constexpr std::int64_t kFortyRows = 600 * 4 * 4 * 40;
    struct Case {
        int page;
        std::int64_t maxListBytes;
        int readings;
    };
    const Case cases[] = {
        {1, pdf::TPDFRenderOptions{}.MaxListBytes, 1},
        // A list past its cap is dropped: every band reads the content, as a page without one.
        {1, 4096, 8},
        {2, pdf::TPDFRenderOptions{}.MaxListBytes, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + ", list cap " + std::to_string(c.maxListBytes));
        const pdf::TPDFIndRef *page = document.GetPageRef(c.page);
        ASSERT_NE(page, nullptr);
        std::string wholeError, bandError;
        const pdf::TPDFBitmap whole =
            document.RenderPageBitmap(*page, kHighDPI, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), wholeError);
        ASSERT_EQ(wholeError, "");
        int readings = 0;
        const TBandCollector bands = drawInBands(document, *page, kHighDPI, kFortyRows, bandError, c.maxListBytes, &readings);
        EXPECT_EQ(bandError, "");
        EXPECT_EQ(bands.heights, (std::vector<int>{40, 40, 40, 40, 40, 40, 40, 20}));
        EXPECT_EQ(readings, c.readings);
        EXPECT_EQ(difference(whole, bands.page), "");
    }
}

namespace {

// The clock in force for a render: it says the time limit has passed from the read after
// `passAfter` on (never when 0); safe to read from several threads.
class TReadCountingClock final : public platform::Clock {
public:
    explicit TReadCountingClock(std::int64_t passAfter = 0) : passAfter_(passAfter) {}
    TimePoint now() override {
        const std::int64_t read = ++reads_;
        return TimePoint{} + (passAfter_ > 0 && read > passAfter_ ? std::chrono::hours(1) : std::chrono::hours(0));
    }
    void sleep(Duration) override {}
    bool waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) override {
        return cv.wait_for(lock, d) == std::cv_status::no_timeout;
    }
    std::int64_t Reads() const { return reads_; }

private:
    const std::int64_t passAfter_;
    std::atomic<std::int64_t> reads_{0};
};

// A small page that shares everything its bands replay: text, shapes, an image, an axial shading,
// a function shading through a calculator function, text filled with a shading pattern, a soft
// mask and dashes, and as many small fills (enough of them make the replays read the clock).
std::string sharedObjectsPage(int fills) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
                "/XObject << /Im 6 0 R >> /Shading << /Sh 7 0 R /Fn 10 0 R >> /Pattern << /P2 11 0 R >> "
                "/ExtGState << /GS1 << /SMask << /S /Luminosity /G 9 0 R >> >> >> >> >>");
    std::string content = "q 0 0 72 18 re W n /Sh sh Q q 36 18 36 18 re W n /Fn sh Q q 40 0 0 30 2 3 cm /Im Do Q "
                          "BT /F1 14 Tf 3 20 Td (Apart) Tj /Pattern cs /P2 scn 0 -14 Td (Shaded) Tj ET "
                          "q /GS1 gs 0 0 1 rg 10 5 50 25 re f Q 0.5 w [2 1] 0 d 1 1 m 71 35 l S ";
    for (int i = 0; i < fills; ++i)
        content += std::to_string(i % 70) + " " + std::to_string(i / 70 * 2) + " 0.5 0.5 re f ";
    b.stream(4, "", content);
    addFontImageAndShading(b, "0 0 72 18");
    b.stream(9, "/Type /XObject /Subtype /Form /BBox [0 0 72 36] /Group << /S /Transparency /CS /DeviceRGB >>",
             "0.8 g 0 0 36 36 re f 0.3 g 36 0 36 36 re f");
    b.stream(12, "/FunctionType 4 /Domain [0 72 0 36] /Range [0 1 0 1 0 1]", "{ 36 div exch 72 div exch 2 copy mul }");
    b.object(10, "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 72 0 36] /Function 12 0 R >>");
    b.object(11, "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 72 0] "
                 "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [1 0 1] /N 1 >> /Extend [true true] >> >>");
    b.finish(b.classicXref("/Size 13 /Root 1 0 R"));
    return b.bytes();
}

}  // namespace

TEST(RenderBands, BandsOnFourThreadsGiveTheBytesOfOneThread) {
    testsupport::TempDir dir;
    const auto file = dir / "apart.pdf";
    testsupport::writeFile(file, sharedObjectsPage(40));
    pdf::TSmartPDFLink link(file, "", true);
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &document = *link.Document();
    const pdf::TPDFIndRef *page = document.GetPageRef(1);
    ASSERT_NE(page, nullptr);
    // 300 DPI: 300 x 150 pixels in bands of 12 rows.
    constexpr double kPageDPI = 300;
    constexpr std::int64_t kTwelveRows = 300 * 4 * 4 * 12;
    const auto render = [&](int option, std::int64_t bandBytes, int threads, std::string &errorText) {
        document.BandBytes = bandBytes;
        document.BandThreads = threads;
        platform::TMemoryStream stream;
        document.RenderPageToStream(*page, option, kPageDPI, 80, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(),
                                    stream, errorText);
        stream.SetPosition(0);
        return stream.ReadRest();
    };
    // PNG through its row encoder, BMP straight to its place in the stream.
    for (const int option : {pdf::ooPNG, pdf::ooBMP}) {
        SCOPED_TRACE("option " + std::to_string(option));
        std::string oneError, fourError;
        const std::string one = render(option, kTwelveRows, 1, oneError);
        const std::string four = render(option, kTwelveRows, 4, fourError);
        EXPECT_EQ(oneError, "");
        EXPECT_EQ(fourError, "");
        EXPECT_FALSE(one.empty());
        EXPECT_TRUE(four == one) << "four threads " << four.size() << " bytes, one " << one.size();
    }
}

TEST(RenderBands, ABandPastTheTimeLimitStopsThePageAsOnOneThread) {
    testsupport::TempDir dir;
    const auto file = dir / "late.pdf";
    testsupport::writeFile(file, sharedObjectsPage(1000));
    pdf::TSmartPDFLink link(file, "", true);
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &document = *link.Document();
    const pdf::TPDFIndRef *page = document.GetPageRef(1);
    ASSERT_NE(page, nullptr);
    constexpr std::int64_t kTwelveRows = 300 * 4 * 4 * 12;
    const auto render = [&](std::int64_t bandBytes, int threads, std::int64_t passAfter, std::string &errorText) {
        TReadCountingClock clock(passAfter);
        const platform::ScopedClock scoped(clock);
        document.BandBytes = bandBytes;
        document.BandThreads = threads;
        platform::TMemoryStream stream;
        document.RenderPageToStream(*page, pdf::ooPNG, 300, 80, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(),
                                    stream, errorText);
        return std::pair{clock.Reads(), stream.Size()};
    };
    // The whole page read once: the reads the first band's reading makes, with the one that sets the limit.
    std::string errorText;
    const std::int64_t reading = render(std::int64_t{1} << 40, 1, 0, errorText).first;
    ASSERT_EQ(errorText, "");
    ASSERT_GE(reading, 2);
    // The time passes after that: the first band is read within it, the replays of the others are not.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const auto [reads, bytes] = render(kTwelveRows, threads, reading, errorText);
        EXPECT_GT(reads, reading);
        EXPECT_EQ(document.LastRenderStatus(), pdf::TRenderStatus::TimeLimit);
        EXPECT_EQ(errorText, "The page needs more work or time than one render may take");
        EXPECT_EQ(bytes, 0) << "a page past its time limit writes nothing";
    }
    // Within the time every band is drawn.
    const auto [reads, bytes] = render(kTwelveRows, 4, 0, errorText);
    EXPECT_EQ(errorText, "");
    EXPECT_GT(bytes, 0);
}

// Pages and bands of one document reuse their pixel blocks: each starts white whatever the one
// before left in the block, so a page comes out as it does first in a fresh document.
TEST(RenderBands, PagesOfOneDocumentStartWhiteInTheBlocksTheyReuse) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>");
    const char *contents[] = {"0 g 0 0 300 200 re f", "1 0 0 rg 20 20 40 30 re f", ""};
    for (int i = 0; i < 3; ++i) {
        b.object(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " + std::to_string(6 + i) +
                            " 0 R >>");
        b.stream(6 + i, "", contents[i]);
    }
    b.finish(b.classicXref("/Size 9 /Root 1 0 R"));
    testsupport::TempDir dir;
    const auto file = dir / "pages.pdf";
    testsupport::writeFile(file, b.bytes());
    // A page of 400 x 267 pixels at kDPI: whole, and in bands of 25 rows.
    for (const std::int64_t bandBytes : {std::int64_t{1} << 40, std::int64_t{400} * 4 * 4 * 25}) {
        SCOPED_TRACE(bandBytes);
        std::string fresh[3], error;
        for (int index = 2; index <= 3; ++index) {
            pdf::TSmartPDFLink link(file, "", true);
            ASSERT_TRUE(link.OK());
            fresh[index - 1] = renderPage(*link.Document(), *link.Document()->GetPageRef(index), pdf::ooBMP, bandBytes, error);
            ASSERT_EQ(error, "");
        }
        pdf::TSmartPDFLink link(file, "", true);
        pdf::TSmartPDFDocument &document = *link.Document();
        for (int index = 1; index <= 3; ++index) {
            SCOPED_TRACE(index);
            const std::string bytes = renderPage(document, *document.GetPageRef(index), pdf::ooBMP, bandBytes, error);
            EXPECT_EQ(error, "");
            if (index > 1) {
                EXPECT_TRUE(bytes == fresh[index - 1]);
            }
        }
    }
    // The bitmaps handed out of the document too: the blank page after the black one is white.
    pdf::TSmartPDFLink link(file, "", true);
    pdf::TSmartPDFDocument &document = *link.Document();
    std::string error;
    const pdf::TPDFBitmap black =
        document.RenderPageBitmap(*document.GetPageRef(1), kDPI, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
    ASSERT_EQ(black.Row(100)[4 * 200], 0);
    {
        pdf::TPDFBitmap dropped = black;  // a copy drawn over, then given back to the document's blocks
        std::memset(dropped.Bits(), 0, static_cast<std::size_t>(dropped.Stride()) * dropped.Height());
    }
    const pdf::TPDFBitmap blank =
        document.RenderPageBitmap(*document.GetPageRef(3), kDPI, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
    ASSERT_EQ(blank.Width(), black.Width());
    const std::uint8_t *pixels = blank.Bits();
    EXPECT_TRUE(std::all_of(pixels, pixels + static_cast<std::size_t>(blank.Stride()) * blank.Height(),
                            [](std::uint8_t byte) { return byte == 255; }));
}


namespace {

// Three page-wide groups inside each other, at half alpha each, the innermost filled mark by mark:
// a band holds three layers of the page's size for as long as it draws them.
std::string nestedGroupsPage() {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    const std::string resources = "/Resources << /ExtGState << /H << /ca 0.5 >> >> /XObject << /G 5 0 R >> >>";
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 4 0 R " + resources + " >>");
    b.stream(4, "", "0 0 1 rg 0 0 72 18 re f /H gs /G Do");
    const std::string group = "/Type /XObject /Subtype /Form /BBox [0 0 72 36] /Group << /S /Transparency >> ";
    b.stream(5, group + "/Resources << /ExtGState << /H << /ca 0.5 >> >> /XObject << /G 6 0 R >> >>",
             "1 0 0 rg 0 0 36 36 re f /H gs /G Do");
    b.stream(6, group + "/Resources << /ExtGState << /H << /ca 0.5 >> >> /XObject << /G 7 0 R >> >>",
             "0 1 0 rg 18 9 36 18 re f /H gs /G Do");
    std::string marks = "0.2 0.4 0.6 rg ";
    for (int i = 0; i < 3000; ++i)
        marks += std::to_string(i % 71) + " " + std::to_string(i / 71 % 35) + " 1 1 re f ";
    b.stream(7, group, marks);
    b.finish(b.classicXref("/Size 8 /Root 1 0 R"));
    return b.bytes();
}

// The memory the bands of a page share, as their canvases were handed it.
struct TSharedLayers {
    std::mutex mutex;
    std::shared_ptr<pdf::TPDFLayerMemory> memory;
};

class TSharingPicasso final : public pdf::TPDFPicasso {
public:
    explicit TSharingPicasso(TSharedLayers &seen) : seen_(seen) {}
    void ShareLayerMemory(std::shared_ptr<pdf::TPDFLayerMemory> memory) override {
        {
            std::lock_guard lock(seen_.mutex);
            seen_.memory = memory;
        }
        pdf::TPDFPicasso::ShareLayerMemory(std::move(memory));
    }

private:
    TSharedLayers &seen_;
};

}  // namespace

TEST(RenderBands, TheBandsOfOnePageHoldTheirGroupsWithinOneBudget) {
    // The bands wait for each other's layers: on a busy machine (a checked build beside other
    // tests) the page's wall time could pass its render's limit. The limit is not this test's
    // subject: on a clock of its own no time passes.
    platform::ManualClock clock;
    const platform::ScopedClock scoped(clock);
    testsupport::TempDir dir;
    const auto file = dir / "groups.pdf";
    testsupport::writeFile(file, nestedGroupsPage());
    pdf::TSmartPDFLink link(file, "", true);
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &document = *link.Document();
    const pdf::TPDFIndRef *page = document.GetPageRef(1);
    ASSERT_NE(page, nullptr);
    // 300 DPI: 300 x 150 pixels in bands of 12 rows; a page-wide layer takes 180 000 bytes, and
    // the budget holds the three nested groups once.
    constexpr std::size_t kLayer = 300 * 150 * 4;
    constexpr std::size_t kBudget = 3 * kLayer;
    constexpr std::int64_t kTwelveRows = 300 * 4 * 12;
    TSharedLayers shared;
    const pdf::TPDFCanvasFactory factory = [&shared](pdf::TPDFBitmap &target, const pdf::TGDIPlusSettings &settings) {
        auto canvas = std::make_unique<TSharingPicasso>(shared);
        canvas->BeginGDIPlus(target, settings);
        canvas->SetLayerBytes(kBudget);
        return std::unique_ptr<pdf::TPDFGenericCanvas>(std::move(canvas));
    };
    const auto render = [&](int threads) {
        shared.memory.reset();
        document.BandBytes = kTwelveRows;
        document.BandThreads = threads;
        platform::TMemoryStream stream;
        std::string errorText;
        document.RenderPageToStream(*page, pdf::ooBMP, 300, 80, pdf::TGDIPlusSettings{}, factory, stream, errorText);
        EXPECT_EQ(errorText, "");
        stream.SetPosition(0);
        return stream.ReadRest();
    };
    const std::string one = render(1);
    ASSERT_FALSE(one.empty());
    for (const int threads : {4, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::string many = render(threads);
        ASSERT_NE(shared.memory, nullptr) << "the bands were drawn apart";
        EXPECT_GE(shared.memory->Peak(), kBudget) << "every band held the three groups";
        EXPECT_LE(shared.memory->Peak(), kBudget) << "the bands together held more than one budget";
        EXPECT_TRUE(many == one) << "the bands drawn at once differ from those drawn one by one";
    }
}
