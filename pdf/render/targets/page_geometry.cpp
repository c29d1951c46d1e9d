/*
 * Turns a page's box entries, UserUnit and Rotate into usable values, and turns a box at a
 * resolution into a pixel size and a matrix from user space to device pixels for bitmaps,
 * metafiles and printer sheets. readBox is the one parser of box arrays. BitmapRaster and
 * MetafileRaster differ in how a side is rounded and in whether rotation applies. PrinterMatrix
 * builds scale, turn and centring in points in front of the same user-to-device base.
 */
#include "pdf/render/targets/page_geometry.h"

#include "pdf/objects/objects.h"
#include "platform/numeric.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pdf {

namespace {

constexpr auto product = MatrixProduct;
constexpr auto translation = MatrixTranslation;

// For example, 612 points at 150 DPI give 1275 pixels.
std::int64_t roundedPixels(double points, double dpi) {
    return std::max<std::int64_t>(0, platform::RoundToInt<std::int64_t>(points * dpi / 72));
}

// The side gains the pixel rounding cut off.
std::int64_t fullSide(double points, double dpi) {
    const std::int64_t n = roundedPixels(points, dpi);
    // 10 points at 75 DPI are 10.42 pixels, rounded to 10; since 750 > 720 the side becomes 11.
    // The INT64_MAX test keeps n + 1 from overflowing.
    return points * dpi > 72.0 * static_cast<double>(n) && n < INT64_MAX ? n + 1 : n;
}

}  // namespace

namespace {

// The box of a value, false when it is no array of four finite numbers.
bool readBox(const TPDFObject *box, TPageBox &b) {
    // Any value that is not an array, a null one included, makes pdf_cast give null.
    const auto *array = pdf_cast<TPDFArray>(box);
    if (!array)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const auto *n = pdf_cast<TPDFNumeric>(array->GetItem(i));
        // Any item that is not a finite number rejects the whole box before b is written, so b
        // keeps what the caller gave it.
        if (!n || !std::isfinite(n->GetValue()))
            return false;
        v[i] = n->GetValue();
    }
    b.x1 = v[0];
    b.y1 = v[1];
    b.x2 = v[2];
    b.y2 = v[3];
    // The sides are taken before the corners are put in order, so they never come out negative:
    // [612 792 0 0] gives w 612 and h 792, and the corners become 0 0 612 792.
    b.w = std::fabs(b.x2 - b.x1);
    b.h = std::fabs(b.y1 - b.y2);
    if (b.x2 < b.x1)
        std::swap(b.x1, b.x2);
    if (b.y1 > b.y2)
        std::swap(b.y1, b.y2);
    return true;
}

}  // namespace

TPageBox ReadPageBox(const TPDFObject *box) {
    TPageBox b;
    return readBox(box, b) ? b : TPageBox{};
}

TPageBox VisiblePageBox(const TPDFObject *mediaBox, const TPDFObject *cropBox) {
    TPageBox media;
    // A media box with a zero or negative side is replaced by the Letter default, like one that
    // cannot be read.
    if (!readBox(mediaBox, media) || media.w <= 0 || media.h <= 0)
        media = TPageBox{};
    TPageBox crop;
    if (!readBox(cropBox, crop))
        return media;
    // Each crop edge is pulled inside the media box and the sides are recomputed, so a crop lying
    // wholly outside gets a non-positive side and falls back to the media box.
    crop.x1 = std::max(crop.x1, media.x1);
    crop.y1 = std::max(crop.y1, media.y1);
    crop.x2 = std::min(crop.x2, media.x2);
    crop.y2 = std::min(crop.y2, media.y2);
    crop.w = crop.x2 - crop.x1;
    crop.h = crop.y2 - crop.y1;
    return crop.w > 0 && crop.h > 0 ? crop : media;
}

double PageUserUnit(const TPDFObject *userUnit) {
    const auto *n = pdf_cast<TPDFNumeric>(userUnit);
    // Larger units than the format's largest page allows (about 381 km) are damage.
    constexpr double kMaxUnit = 75000;
    // Non-numbers, NaN, infinities, zero and negatives give 1.
    return n && std::isfinite(n->GetValue()) && n->GetValue() > 0 ? std::min(n->GetValue(), kMaxUnit) : 1.0;
}

int PageRotation(std::int64_t rotate) {
    // The division truncates toward zero: 100 gives 90, 450 gives 90, and -100 gives -90, which
    // becomes 270.
    int r = static_cast<int>((rotate / 90) % 4) * 90;
    return r < 0 ? r + 360 : r;
}

TPageRaster BitmapRaster(const TPageBox &box, int rotation, double dpi) {
    const double s = dpi / 72;
    const bool quarter = rotation == 90 || rotation == 270;
    TPageRaster r;
    r.width = fullSide(quarter ? box.h : box.w, dpi);
    r.height = fullSide(quarter ? box.w : box.h, dpi);
    // The page's top left corner lands on the bitmap's: the pixel a side gained for its fraction
    // stays at the right and bottom, never pushing the page down or across by that fraction.
    const double W = (quarter ? box.h : box.w) * s;
    const double H = (quarter ? box.w : box.h) * s;
    TPDFMatrix turn;
    switch (rotation) {
    case 90:
        // User y runs across the columns and user x down the rows, with the box's lower left
        // corner at the bitmap's top left.
        turn = {0, s, s, 0, 0, 0};
        break;
    case 180:
        turn = {-s, 0, 0, s, W, 0};
        break;
    case 270:
        turn = {0, -s, -s, 0, W, H};
        break;
    default:
        // Unturned, y is flipped, and H moves the box's top edge to row 0.
        turn = {s, 0, 0, -s, 0, H};
        break;
    }
    // The box is moved to the origin first, so each turn needs only the scaled sizes W and H.
    r.device = product(translation(-box.x1, -box.y1), turn);
    return r;
}

TPageRaster MetafileRaster(const TPageBox &box, double dpi) {
    const double s = dpi / 72;
    TPageRaster r;
    r.width = roundedPixels(box.w, dpi);
    r.height = roundedPixels(box.h, dpi);
    // The offset is the rounded pixel height rather than h times s, so the page's bottom edge
    // lands exactly on the bitmap's last row.
    r.device = product(translation(-box.x1, -box.y1), {s, 0, 0, -s, 0, static_cast<double>(r.height)});
    return r;
}

TPDFMatrix PrinterMatrix(const TPageBox &box, double dpi, const TPrinterSheet &sheet, int fitMode, bool autoRotate) {
    const double s = dpi / 72;
    const double toPoints = 72 / dpi;
    const double W = sheet.physicalWidth, H = sheet.physicalHeight;
    const double PW = sheet.printableWidth, PH = sheet.printableHeight;
    const double OX = sheet.offsetX, OY = sheet.offsetY;
    const double w = box.w, h = box.h;
    // Maps user space to the sheet's device pixels, measured from the printable area's top left,
    // with the page's bottom at the sheet's physical bottom. front is applied before it, in
    // points.
    TPDFMatrix base = product(product(translation(-box.x1, -box.y1), {s, 0, 0, -s, 0, 0}), translation(-OX, H - OY));

    const bool sheetLandscape = PW >= PH;
    // A square printable area counts as landscape and a square page as portrait, so autoRotate
    // turns a square page on a square area.
    const bool turned = autoRotate && (w > h) != sheetLandscape;
    double F = 1;
    if (fitMode == pfFit || fitMode == pfShrinkOnly) {
        const double pw = turned ? h : w, ph = turned ? w : h;
        if (pw > 0 && ph > 0)
            F = std::min(PW * toPoints / pw, PH * toPoints / ph);
        if (fitMode == pfShrinkOnly)
            F = std::min(F, 1.0);
    }

    TPDFMatrix front;
    if (autoRotate) {
        // Centred in the printable area, or in the whole sheet when the page keeps its size.
        const bool sheetArea = F == 1;
        const double AW = (sheetArea ? W : PW) * toPoints, AH = (sheetArea ? H : PH) * toPoints;
        const double AX = sheetArea ? 0 : OX * toPoints, AY = sheetArea ? 0 : (H - PH - OY) * toPoints;
        if (turned) {
            const double J = (h * F - AW) / 2 - AX;
            const double K = (w * F - AH) / 2 - AY;
            front = {0, 1, -1, 0, h * F - J, -K};
        } else {
            const double K = (w * F - AW) / 2 - AX;
            const double J = (h * F - AH) / 2 - AY;
            front = translation(-K, -J);
        }
    } else if (fitMode == pfFit || fitMode == pfShrinkOnly) {
        const double K = (w * F - PW * toPoints) / 2 - OX * toPoints;
        const double J = (h * F - PH * toPoints) / 2 - (H - PH - OY) * toPoints;
        front = translation(-K, -J);
    } else {
        // Without fit or rotation the base puts the page's bottom at the sheet's bottom; this
        // lifts the page by the sheet's height minus its own, so their tops meet.
        front = translation(0, H * toPoints - h);
    }
    TPDFMatrix m = product(front, base);
    if (F != 1)
        m = product({F, 0, 0, F, 0, 0}, m);
    return m;
}

}  // namespace pdf
