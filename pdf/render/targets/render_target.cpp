/*
 * Shared pieces for render targets: the default test of which annotations are drawn, the frame
 * set-up for bitmap targets and for targets that paint nothing, and the texts for pages that are
 * too large or pass a byte limit. PrepareBitmapFrame checks the resolution and sizes the raster.
 * It then fills the frame, or hands the size to PageSizeError.
 */
#include "pdf/render/targets/render_target.h"

#include <algorithm>
#include <cmath>

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/canvas/bitmap.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// These are bits of an annotation's F entry as the PDF format numbers them: Hidden is bit 2 (value
// 2) and NoView is bit 6 (value 32).
constexpr std::int64_t kHiddenFlag = 2;
constexpr std::int64_t kNoViewFlag = 32;

}  // namespace

bool TPDFRenderTarget::ShowsAnnotation(std::int64_t flags) const { return !(flags & (kHiddenFlag | kNoViewFlag)); }

bool PrepareBitmapFrame(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) {
    // Written as !(dpi > 0) so that NaN, which fails every comparison, is refused too.
    if (!(page.dpi > 0) || !std::isfinite(page.dpi)) {
        error.text = "Invalid resolution: " + FloatToText(page.dpi) + " DPI";
        return false;
    }
    const TPageRaster raster = BitmapRaster(page.box, PageRotation(page.rotate), page.dpi);
    if (!TPDFBitmap::SizeAllowed(raster.width, raster.height)) {
        error = PageSizeError(raster.width, raster.height, page.dpi);
        return false;
    }
    frame = {raster.width, raster.height, raster.device, page.dpi};
    return true;
}

TRenderProblem PageSizeError(std::int64_t width, std::int64_t height, double dpi) {
    // A zero or negative side counts as empty: 0 x 800 gives NothingDrawn, while any positive size
    // gives PageTooLarge.
    const bool empty = width < 1 || height < 1;
    return {empty ? TRenderStatus::NothingDrawn : TRenderStatus::PageTooLarge,
            std::string(empty ? "Page box empty: " : "Page too large: ") + IntToText(width) + " x " + IntToText(height) +
                " pixels at " + FloatToText(dpi) + " DPI"};
}

std::string OutputLimitError(std::string_view format, std::int64_t limit) {
    return "The page's " + std::string(format) + " output passes its limit of " + IntToText(limit) + " bytes";
}

void PrepareUnpaintedFrame(const TPDFPageSetup &page, TPDFPageFrame &frame) {
    // The size runs from 0 to the box's far edge plus one, with x1 and y1 ignored: x2 612 gives a
    // width of 613. The clamp keeps huge values in range for rounding.
    frame.width = platform::RoundToInt(std::clamp(page.box.x2, -1e9, 1e9)) + std::int64_t{1};
    frame.height = platform::RoundToInt(std::clamp(page.box.y2, -1e9, 1e9)) + std::int64_t{1};
    frame.device = TPDFMatrix{};
    frame.dpi = page.dpi > 0 && std::isfinite(page.dpi) ? page.dpi : 72;
}

}  // namespace pdf
