#include "scan/separator_sheet.h"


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

// The text of the first code of the kinds asked for on an 8-bit grey picture. The library's checks
// abort on some very noisy pages (a distribution's build keeps its asserts): each read runs in a
// child, so such a page is a page without a barcode and never the end of a scan run.
std::optional<std::string> Read(const QImage &grey, TCodes codes, TIsolatedEnd *end)
{
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    return ReadIsolated(
        [&view, codes]() -> std::optional<std::string> {
            ZXing::DecodeHints hints;
            hints.setTryHarder(true);
            // Rows of a linear code are made standing, and read both ways without turning.
            hints.setTryRotate(codes == kEveryCode);
            if (codes == kLinearCodes) hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
            const ZXing::Result result = ZXing::ReadBarcode(view, hints);
            if (!result.isValid()) return std::nullopt;
            return result.text();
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
    if (BackgroundNoise(grey) < kNoisyPage) return Read(Despeckled(grey), kEveryCode, end);
    TIsolatedEnd worst = TIsolatedEnd::Read;
    std::optional<std::string> text = Read(Median3(grey), kEveryCode, end);
    for (const bool lying : {false, true}) {
        if (end && *end != TIsolatedEnd::Read) worst = *end;
        if (text) break;
        text = Read(LinearCodeRows(grey, lying), kLinearCodes, end);
    }
    // A read that failed is told, even when another found nothing after it.
    if (end && worst != TIsolatedEnd::Read) *end = worst;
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
