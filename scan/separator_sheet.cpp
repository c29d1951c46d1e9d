#include "scan/separator_sheet.h"

#include <algorithm>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "scan/patch_code.h"

namespace scan {

namespace {

// Far beyond any page's read (about a second at 300 dpi with every turn tried): only a reader
// caught in a loop on hostile pixels reaches it.
constexpr std::chrono::seconds kReadLimit{20};

// A scanner's specks (single pixels far darker or lighter than all around them) brought back into
// the range of their eight neighbours: one speck on a matrix code's finder pattern hides the whole
// code from the reader. Anything two pixels wide keeps its pixels, so a bar of a linear code at
// 200 dpi (two pixels) stays as it is.
QImage Despeckled(const QImage &grey)
{
    QImage out = grey.copy();
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar *rows[3] = {grey.constScanLine(y - 1), grey.constScanLine(y), grey.constScanLine(y + 1)};
        uchar *row = out.scanLine(y);
        for (int x = 1; x + 1 < grey.width(); ++x) {
            int low = 255, high = 0;
            for (const uchar *r : rows)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (r == rows[1] && dx == 0) continue;
                    low = std::min<int>(low, r[x + dx]);
                    high = std::max<int>(high, r[x + dx]);
                }
            row[x] = static_cast<uchar>(std::clamp<int>(rows[1][x], low, high));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> ReadBarcode(const QImage &page, TIsolatedEnd *end)
{
    if (end) *end = TIsolatedEnd::NotStarted;
    if (page.isNull()) return std::nullopt;
    const QImage grey = Despeckled(page.convertToFormat(QImage::Format_Grayscale8));
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    // The library's checks abort on some very noisy pages (a distribution's build keeps its asserts):
    // read in a child, so such a page is a page without a barcode and never the end of a scan run.
    return ReadIsolated(
        [&view]() -> std::optional<std::string> {
            ZXing::DecodeHints hints;
            hints.setTryHarder(true);
            hints.setTryRotate(true);
            const ZXing::Result result = ZXing::ReadBarcode(view, hints);
            if (!result.isValid()) return std::nullopt;
            return result.text();
        },
        kReadLimit, end);
}

TSeparatorSheet FindSeparatorSheet(const QImage &page, int dpi, TSeparatorKinds kinds)
{
    TSeparatorSheet sheet;
    if ((kinds & skPatchT) && HasPatchCodeT(page, dpi)) {
        sheet.Found = true;
        return sheet;
    }
    if (kinds & skBarcode) {
        if (std::optional<std::string> text = ReadBarcode(page)) {
            sheet.Found = true;
            sheet.Text = std::move(*text);
        }
    }
    return sheet;
}

}  // namespace scan
