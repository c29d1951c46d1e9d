/*
 * Renders one PDF page to a bitmap at a capped resolution and paints it onto the current sheet of
 * a paged device. PrinterSheetOf turns the device's page layout into pixel sizes at that
 * resolution. RenderPageBitmap uses those sizes to place the page, and PrintPage then stretches
 * the bitmap back up to the device's own resolution.
 */
#include "pdf/picasso/printer_page.h"

#include <algorithm>

#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/picasso/picasso.h"

namespace pdf {

TPrinterSheet PrinterSheetOf(const QPageLayout &layout, int dpi) {
    const QRect printable = layout.paintRectPixels(dpi);
    const QRect sheet = layout.fullRectPixels(dpi);
    return {static_cast<double>(printable.width()), static_cast<double>(printable.height()),
            static_cast<double>(sheet.width()),     static_cast<double>(sheet.height()),
            static_cast<double>(printable.left()),  static_cast<double>(printable.top())};
}

bool PrintPage(TSmartPDFDocument &document, const TPDFIndRef &page, QPagedPaintDevice &device, QPainter &painter,
               int fitMode, bool autoRotate, std::string &errorText) {
    const int deviceDpi = device.logicalDpiX();
    // A resolution of zero or less would make dpi non-positive and the stretch a division by zero.
    if (deviceDpi <= 0) {
        errorText = "The printer reports no resolution";
        return false;
    }
    // For example, a 600 DPI printer renders at 300, and the bitmap is drawn with a stretch of 600
    // / 300 = 2.
    const int dpi = std::min(deviceDpi, kMaxPrintDpi);
    TPrinterPlacement placement;
    placement.Sheet = PrinterSheetOf(device.pageLayout(), dpi);
    placement.FitMode = fitMode;
    placement.AutoRotate = autoRotate;
    const TPDFBitmap bitmap =
        document.RenderPageBitmap(page, dpi, TGDIPlusSettings{}, PicassoCanvasFactory(), errorText, &placement);
    if (bitmap.Empty())
        return false;
    // A QImage built on const bits uses the bitmap's buffer in place, so the bitmap must outlive
    // drawImage.
    const QImage image(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
    const double stretch = static_cast<double>(deviceDpi) / dpi;
    painter.save();
    // Smoothing is needed only when the bitmap is stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, dpi != deviceDpi);
    painter.drawImage(QRectF(0, 0, bitmap.Width() * stretch, bitmap.Height() * stretch), image);
    painter.restore();
    return true;
}

}  // namespace pdf
