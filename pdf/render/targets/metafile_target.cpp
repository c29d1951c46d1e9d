/*
 * Records a page as a WMF or EMF. Prepare checks the resolution and the raster size against the
 * format's side limit. Begin builds a writer, a recorder that draws onto it and an output over the
 * recorder. End keeps the file only for a complete page within the byte limit, then drops all
 * three in the reverse of their making.
 */
#include "pdf/render/targets/metafile_target.h"

#include <algorithm>
#include <cmath>

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/metafile_recorder.h"
#include "pdf/render/outputs/canvas_output.h"
#include "platform/metafile/emf_writer.h"
#include "platform/metafile/wmf_writer.h"
#include "platform/numeric.h"

namespace pdf {

TPDFMetafileTarget::TPDFMetafileTarget(TKind kind, TPDFCanvasFactory makeCanvas)
    : kind_(kind), makeCanvas_(std::move(makeCanvas)) {}

TPDFMetafileTarget::~TPDFMetafileTarget() = default;

bool TPDFMetafileTarget::Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) {
    // Cleared first so that a page failing in Prepare leaves no file from the page before.
    metafile_.clear();
    // Written as a negated test so that NaN, which fails every comparison, is rejected along with
    // zero, negatives and infinities.
    if (!(page.dpi > 0) || !std::isfinite(page.dpi)) {
        error.text = "Invalid resolution: " + FloatToText(page.dpi) + " DPI";
        return false;
    }
    // The metafile's coordinates are 16-bit for WMF, 32-bit for EMF; no pixels are allocated.
    const TPageRaster raster = MetafileRaster(page.box, page.dpi);
    // For example, a 612-point side at 72 DPI gives 612 pixels, far within 32767 for WMF.
    const std::int64_t side = kind_ == kWMF ? kMaxWmfSide : TPDFBitmap::kMaxSide;
    if (raster.width > side || raster.height > side) {
        error = PageSizeError(raster.width, raster.height, page.dpi);
        return false;
    }
    // A negative limit is raised to 0, because Begin casts it to size_t, where a negative value
    // would wrap to a huge size.
    maxBytes_ = std::max<std::int64_t>(0, page.maxOutputBytes);
    frame = {raster.width, raster.height, raster.device, page.dpi};
    return true;
}

TPDFRenderOutput *TPDFMetafileTarget::Begin(const TPDFPageFrame &frame, TRenderProblem &) {
    const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
    // The resolution passed to the writer is rounded and held within 1 to 65535, so 0.3 DPI gives
    // 1.
    const int dpi = std::clamp(platform::RoundToInt(frame.dpi), 1, 65535);
    if (kind_ == kWMF)
        writer_ = std::make_unique<platform::metafile::TWmfCanvas>(w, h, dpi);
    else
        writer_ = std::make_unique<platform::metafile::TEmfCanvas>(w, h, dpi);
    writer_->SetByteLimit(static_cast<std::size_t>(maxBytes_));
    recorder_ = std::make_unique<TPDFMetafileRecorder>(*writer_);
    recorder_->SetCellCanvases(makeCanvas_);
    // The background is filled before any content, so the page's drawing lands on top of it.
    recorder_->FillBackground(static_cast<double>(w), static_cast<double>(h));
    output_ = std::make_unique<TPDFCanvasOutput>(*recorder_);
    return output_.get();
}

void TPDFMetafileTarget::End(bool complete) {
    // A recording cut off at the byte limit never becomes the file, and metafile_ then stays empty
    // from Prepare.
    if (complete && !writer_->LimitReached())
        metafile_ = writer_->Finish();
    output_.reset();
    recorder_.reset();
    writer_.reset();
}

std::string TPDFMetafileTarget::Failure() const {
    return writer_ && writer_->LimitReached() ? OutputLimitError(kind_ == kWMF ? "WMF" : "EMF", maxBytes_) : std::string();
}

}  // namespace pdf
