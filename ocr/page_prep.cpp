#include "ocr/page_prep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <allheaders.h>
#include <tesseract/baseapi.h>

#include "ocr/pix_image.h"
#include "ocr/recognizer.h"

namespace ocr {

namespace {

// Tesseract calls 15 "reasonably confident"; below a few points the answer is a guess.
constexpr float kMinOrientationConfidence = 2.0f;
constexpr int kDefaultDpi = 200;

}  // namespace

TOrientationDetector::TOrientationDetector()
{
    api_ = std::make_unique<tesseract::TessBaseAPI>();
    const std::vector<std::string> missing = MissingLanguages("osd");
    if (!missing.empty()) throw EOcrLanguageMissing(MissingLanguagesMessage(missing));
    if (api_->Init(TessdataFolder().c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0)
        throw platform::Exception("Die Lageerkennung startet nicht");
    api_->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    // Its notes ("Too few characters", ...) would land on our standard error; results say enough.
    api_->SetVariable("debug_file", "/dev/null");
}

TOrientationDetector::~TOrientationDetector()
{
    if (api_) api_->End();
}

int TOrientationDetector::UprightTurn(const platform::Dib &page)
{
    if (page.Empty()) return 0;
    PixPtr pix = GreyPix(page);
    api_->SetImage(pix.get());
    api_->SetSourceResolution(page.XDpi() > 0 ? page.XDpi() : kDefaultDpi);
    int degrees = 0;
    float confidence = 0, scriptConfidence = 0;
    const char *script = nullptr;
    const bool found = api_->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    api_->Clear();
    if (!found || confidence < kMinOrientationConfidence) return 0;
    // Tesseract names the turn the page has been given (clockwise); undoing it is the opposite turn.
    return (360 - degrees) % 360;
}

namespace {

// The page in Leptonica's terms, transformed by how, back as a page of the resolution (across and
// down swapped when asked). The page and its copy go before the result is made, so a colour page is
// held at most three times over. Empty, the page kept, when how gives nothing.
platform::Dib Transformed(platform::Dib &page, const std::function<Pix *(Pix *)> &how, bool swapDpi)
{
    const int xDpi = page.XDpi(), yDpi = page.YDpi();
    PixPtr result;
    {
        const PixPtr pix = ToPix(page);
        result.reset(how(pix.get()));
    }
    if (!result) return {};
    page = platform::Dib();
    platform::Dib out = FromPix(result.get());
    out.SetXDpi(swapDpi ? yDpi : xDpi);
    out.SetYDpi(swapDpi ? xDpi : yDpi);
    return out;
}

// The skew of the page's text lines in degrees, 0 when below 0.1 degree or unsure.
l_float32 SkewOf(const platform::Dib &page)
{
    const PixPtr grey = GreyPix(page);
    const PixPtr binary(pixThresholdToBinary(grey.get(), 128));
    if (!binary) return 0;
    l_float32 skew = 0, confidence = 0;
    // Leptonica's sweep: the angle whose differential square sum of row sums is largest.
    if (pixFindSkewSweepAndSearch(binary.get(), &skew, &confidence, 4, 2, 7.0f, 1.0f, 0.01f) != 0 ||
        confidence < 3.0f || std::fabs(skew) < 0.1f)
        return 0;
    return skew;
}

}  // namespace

platform::Dib TurnPage(platform::Dib page, int degreesClockwise)
{
    const int quarter = ((degreesClockwise / 90) % 4 + 4) % 4;
    if (quarter == 0 || page.Empty()) return page;
    platform::Dib turned =
        Transformed(page, [quarter](Pix *pix) { return pixRotateOrth(pix, quarter); }, quarter % 2 == 1);
    if (turned.Empty()) throw platform::Exception("Seitenbild kann nicht gedreht werden");
    return turned;
}

platform::Dib Straighten(platform::Dib page, double *angle)
{
    if (angle != nullptr) *angle = 0;
    if (page.Empty()) return page;
    const l_float32 skew = SkewOf(page);
    if (skew == 0) return page;
    const l_float32 radians = skew * static_cast<l_float32>(M_PI / 180.0);
    platform::Dib straight = Transformed(
        page, [radians](Pix *pix) { return pixRotate(pix, radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0); }, false);
    if (straight.Empty()) return page;
    if (angle != nullptr) *angle = skew;
    return straight;
}

TBlankMeasure MeasureBlank(const platform::Dib &page)
{
    TBlankMeasure measure;
    if (page.Empty()) {
        measure.Blank = true;
        return measure;
    }
    PixPtr grey = GreyPix(page);
    const int w = pixGetWidth(grey.get()), h = pixGetHeight(grey.get());
    const int left = w / 20, top = h / 20;
    BOX *inner = boxCreate(left, top, std::max(1, w - 2 * left), std::max(1, h - 2 * top));
    PixPtr area(pixClipRectangle(grey.get(), inner, nullptr));
    boxDestroy(&inner);
    if (!area) return measure;

    const std::uint64_t pixels = static_cast<std::uint64_t>(pixGetWidth(area.get())) * pixGetHeight(area.get());
    const int paper = PaperLevel(area.get());
    const int inkLevel = std::max(1, paper / 2);
    PixPtr ink(pixThresholdToBinary(area.get(), inkLevel));
    if (!ink) return measure;

    const int dpi = page.XDpi() > 0 ? page.XDpi() : kDefaultDpi;
    const int speck = std::max(2, dpi / 50);
    // Components smaller than a speck in both directions go; everything else is counted.
    PixPtr kept(pixSelectBySize(ink.get(), speck, speck, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr));
    l_int32 count = 0;
    if (kept) pixCountPixels(kept.get(), &count, nullptr);
    measure.InkShare = static_cast<double>(count) / static_cast<double>(pixels);
    measure.Blank = measure.InkShare < kBlankInkShare;
    return measure;
}

}  // namespace ocr
