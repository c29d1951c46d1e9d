#pragma once

#include <string>

#include "pdf/render/targets/page_geometry.h"

class QPageLayout;
class QPagedPaintDevice;
class QPainter;

namespace pdf {

class TPDFIndRef;
class TSmartPDFDocument;

// Pages are rendered for paper at no more than this resolution and stretched to the printer's:
// a sheet at 1200 DPI would need half a gigabyte.
constexpr int kMaxPrintDpi = 300;

// The sheet of a page layout in pixels at dpi: the printable area, the whole sheet and the
// printable area's offset on it (no margins in full-page mode).
TPrinterSheet PrinterSheetOf(const QPageLayout &layout, int dpi);

// Prints the page on the current sheet of a paged device (a QPrinter, CUPS or PDF, or any other),
// through painter, which is active on it with the device's own coordinates (origin at the
// printable area's top left): the page is rendered over the printable area, placed by the fit mode
// (0 as it is from the sheet's top left, 1 fitted, 2 only shrunk) and, with autoRotate, turned to
// the sheet's orientation, with the document's layers as they are printed. False when nothing
// could be drawn; errorText says why, or what went wrong on a page that was drawn otherwise.
bool PrintPage(TSmartPDFDocument &document, const TPDFIndRef &page, QPagedPaintDevice &device, QPainter &painter,
               int fitMode, bool autoRotate, std::string &errorText);

}  // namespace pdf
