#include "pdf/render/targets/printer_target.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "pdf/base/pdf_number.h"
#include "pdf/canvas/generic_canvas.h"

namespace pdf {

namespace {

constexpr std::int64_t kHiddenFlag = 2;
constexpr std::int64_t kPrintFlag = 4;

}  // namespace

bool TPDFPrinterTarget::Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) {
    if (!(page.dpi > 0) || !std::isfinite(page.dpi)) {
        error.text = "Invalid resolution: " + FloatToText(page.dpi) + " DPI";
        return false;
    }
    // Printers print the page as it is stored: its Rotate plays no part.
    const TPrinterSheet &sheet = placement_.Sheet;
    const double sides[] = {sheet.printableWidth, sheet.printableHeight, sheet.physicalWidth, sheet.physicalHeight,
                            sheet.offsetX, sheet.offsetY};
    const bool usable = std::all_of(std::begin(sides), std::end(sides), [](double v) { return std::isfinite(v); }) &&
                        sheet.printableWidth >= 1 && sheet.printableHeight >= 1;
    const std::int64_t width = usable ? std::llround(sheet.printableWidth) : 0;
    const std::int64_t height = usable ? std::llround(sheet.printableHeight) : 0;
    if (!usable || !TPDFBitmap::SizeAllowed(width, height)) {
        error.text = "Printable area unusable: " + FloatToText(sheet.printableWidth) + " x " +
                FloatToText(sheet.printableHeight) + " pixels at " + FloatToText(page.dpi) + " DPI";
        return false;
    }
    box_ = page.box;
    device_ = PrinterMatrix(page.box, page.dpi, sheet, placement_.FitMode, placement_.AutoRotate);
    frame = {width, height, device_, page.dpi};
    return true;
}

bool TPDFPrinterTarget::ShowsAnnotation(std::int64_t flags) const {
    // On paper only what asks to be printed.
    return !(flags & kHiddenFlag) && (flags & kPrintFlag);
}

void TPDFPrinterTarget::CanvasMade(TPDFGenericCanvas &canvas) {
    // What lies outside the page box is not part of the page: on a sheet with room around the
    // page it would otherwise print.
    const TPDFPoint corners[] = {TransformPoint(device_, {box_.x1, box_.y1}), TransformPoint(device_, {box_.x2, box_.y1}),
                                 TransformPoint(device_, {box_.x2, box_.y2}), TransformPoint(device_, {box_.x1, box_.y2})};
    canvas.BeginPath();
    canvas.MoveTo(corners[0].x, corners[0].y);
    for (const TPDFPoint &corner : {corners[1], corners[2], corners[3]})
        canvas.LineTo(corner.x, corner.y);
    canvas.ClosePath();
    canvas.Clip(1);
    canvas.FlushPath();
}

}  // namespace pdf
