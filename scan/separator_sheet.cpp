#include "scan/separator_sheet.h"

#include <utility>
#include <vector>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "scan/barcode_pictures.h"
#include "scan/patch_code.h"

namespace scan {

namespace {

// Far beyond any page's read (about a second at 300 dpi with every turn tried): only a reader
// caught in a loop on hostile pixels reaches it.
constexpr std::chrono::seconds kReadLimit{20};

// Background noise from which a page is read as a noisy one: between a sensor's grain and a
// feeder's noise.
constexpr double kNoisyPage = 4.0;

enum TCodes { kEveryCode, kLinearCodes };

struct TPicture {
    const QImage *Grey;  // 8-bit grey
    TCodes Codes;
};

std::optional<std::string> ReadOne(const ZXing::ImageView &view, TCodes codes)
{
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    // Rows of a linear code are made standing, and read both ways without turning.
    hints.setTryRotate(codes == kEveryCode);
    if (codes == kLinearCodes) hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

// The text of the first code found on the pictures, read in turn. The library's checks abort on
// some very noisy pages (a distribution's build keeps its asserts): the reads run in a child, so
// such a page is a page without a barcode and never the end of a scan run. One child for all of a
// page's reads: forking a large program costs more than a read.
std::optional<std::string> ReadInTurn(const std::vector<TPicture> &pictures, TIsolatedEnd *end)
{
    std::vector<std::pair<ZXing::ImageView, TCodes>> views;
    for (const TPicture &p : pictures)
        views.emplace_back(ZXing::ImageView(p.Grey->constBits(), p.Grey->width(), p.Grey->height(),
                                            ZXing::ImageFormat::Lum, static_cast<int>(p.Grey->bytesPerLine())),
                           p.Codes);
    return ReadIsolated(
        [&views]() -> std::optional<std::string> {
            for (const auto &[view, codes] : views)
                if (std::optional<std::string> text = ReadOne(view, codes)) return text;
            return std::nullopt;
        },
        kReadLimit, end);
}

}  // namespace

std::optional<std::string> ReadBarcode(const QImage &page, TIsolatedEnd *end)
{
    if (end) *end = TIsolatedEnd::NotStarted;
    if (page.isNull()) return std::nullopt;
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    // A clean page is read once, with only its specks taken out, so that a code whose modules are
    // one pixel wide survives. A noisy page is read after the median, which its matrix codes need,
    // and, where that finds nothing, as rows along a linear code's bars, standing and lying.
    if (BackgroundNoise(grey) < kNoisyPage) {
        const QImage despeckled = Despeckled(grey);
        return ReadInTurn({{&despeckled, kEveryCode}}, end);
    }
    const QImage median = Median3(grey), standing = LinearCodeRows(grey, false), lying = LinearCodeRows(grey, true);
    TIsolatedEnd first = TIsolatedEnd::NotStarted;
    std::optional<std::string> text =
        ReadInTurn({{&median, kEveryCode}, {&standing, kLinearCodes}, {&lying, kLinearCodes}}, &first);
    // Where the reader aborted (its matrix code detector does on some noisy pages), the linear
    // codes' rows get a child of their own; a read that failed is told all the same.
    if (first == TIsolatedEnd::Died) text = ReadInTurn({{&standing, kLinearCodes}, {&lying, kLinearCodes}}, nullptr);
    if (end) *end = first;
    return text;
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
