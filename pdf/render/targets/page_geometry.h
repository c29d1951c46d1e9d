#pragma once

#include "pdf/canvas/matrix.h"

#include <cstdint>

namespace pdf {

class TPDFObject;

// The page box in default user space: corners in order and the side lengths. Without a usable
// box it is US Letter (0 0 612 792).
struct TPageBox {
    double x1 = 0, y1 = 0, x2 = 612, y2 = 792;
    double w = 612, h = 792;
};

// The box of a (resolved) CropBox or MediaBox value: an array whose items 0 to 3 are numbers;
// anything else gives the default.
TPageBox ReadPageBox(const TPDFObject *box);

// The box a page shows, as other readers settle damaged boxes: the CropBox cut to the MediaBox;
// a missing, unusable or empty MediaBox is US Letter; a CropBox that is missing, unusable or
// leaves nothing of the MediaBox gives the MediaBox. Inverted corners are put in order.
TPageBox VisiblePageBox(const TPDFObject *mediaBox, const TPDFObject *cropBox);

// The page's UserUnit (the length of a unit in 1/72 inch): 1 when missing or unusable, bounded so
// that a page cannot grow beyond reason by it.
double PageUserUnit(const TPDFObject *userUnit);

// Rotate as a quarter turn 0, 90, 180 or 270: truncated to quarters, negative turns counted from 360.
int PageRotation(std::int64_t rotate);

// Pixel size and device matrix of a page rendered to a bitmap.
struct TPageRaster {
    std::int64_t width = 0, height = 0;
    TPDFMatrix device;
};

// The bitmap size at the DPI (each side gains the pixel that rounding cut off) and the matrix that
// maps user space onto it with the rotation applied. Sizes are 64-bit: the caller checks them
// against its limit before allocating.
TPageRaster BitmapRaster(const TPageBox &box, int rotation, double dpi);

// The metafile targets: the page unrotated, each side rounded (no pixel gained), the page's
// bottom on the last row.
TPageRaster MetafileRaster(const TPageBox &box, double dpi);

// A printer sheet in device pixels: printable area, physical size and the printable area's offset.
struct TPrinterSheet {
    double printableWidth = 0, printableHeight = 0;
    double physicalWidth = 0, physicalHeight = 0;
    double offsetX = 0, offsetY = 0;
};

enum TPrinterFit : int { pfNone = 0, pfFit = 1, pfShrinkOnly = 2 };

// The device matrix of a page printed on the sheet (device origin at the printable area's top
// left): scaled to the printable area for fit modes 1 and 2 (2 never enlarges), turned a quarter
// when auto-rotate finds the page's orientation differs from the sheet's, and centred; without
// either the page's top meets the sheet's top.
TPDFMatrix PrinterMatrix(const TPageBox &box, double dpi, const TPrinterSheet &sheet, int fitMode, bool autoRotate);

// How a page goes onto a printer's sheet: the sheet at the render's resolution, the fit mode and
// whether the page turns to the sheet's orientation.
struct TPrinterPlacement {
    TPrinterSheet Sheet;
    int FitMode = pfNone;
    bool AutoRotate = false;
};

}  // namespace pdf
