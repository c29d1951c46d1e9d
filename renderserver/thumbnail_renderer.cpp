#include "renderserver/thumbnail_renderer.h"

#include "pdf/canvas/bitmap.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "pdf/picasso/serial_painting.h"
#include "renderserver/document_objects.h"
#include "renderserver/open_failure.h"
#include "renderserver/render_failure.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <utility>

namespace renderserver {

namespace {

constexpr const char *kNoFirstPage = "Die PDF-Datei hat keine erste Seite.";
constexpr const char *kNoPage = "Die PDF-Datei hat diese Seite nicht.";
constexpr const char *kNothingDrawn = "Die Seite kann nicht gezeigt werden.";

DocumentAnswer failed(std::string text, foundation::RenderFailure kind = foundation::RenderFailure::Other) {
    return {{}, std::move(text), kind};
}

// The picture fitted so its longer side is size: width x height of a page shown w x h.
QSize fitted(double w, double h, int size) {
    const auto shorter = [size](double a, double b) { return std::max(1, static_cast<int>(std::lround(size * a / b))); };
    return w >= h ? QSize(size, shorter(h, w)) : QSize(shorter(w, h), size);
}

}  // namespace

DocumentAnswer RenderThumbnail(const std::string &pdfFileName, int size, int pageNumber, OpenDocuments *kept) {
    pageNumber = std::max(1, pageNumber);
    TOpenedDocument opened(kept, pdfFileName, {});
    pdf::TSmartPDFLink &link = opened.Link();
    if (!link.OK() || !link.Document()) {
        const OpenFailureReason why = OpenFailureOf(link.Failure(), link.EncryptionName());
        return failed(why.text, FailureKindOf(why.outcome));
    }
    pdf::TSmartPDFDocument &document = *link.Document();
    const PageOf page = FindPage(document, pageNumber);
    const pdf::TPDFIndRef *ref = page.dict ? document.GetPageRef(pageNumber) : nullptr;
    const double longer = std::max(page.geometry.width, page.geometry.height);
    if (!ref || !(longer > 0))
        return failed(pageNumber == 1 ? kNoFirstPage : kNoPage);
    // Rendered at the resolution that makes the page's longer side size pixels; the rounding of
    // the page frame may give a pixel more or less, which the fit below takes back.
    std::string error;
    pdf::TPDFBitmap bitmap;
    pdf::RunWithSerialPainting([&] {
        bitmap = document.RenderPageBitmap(*ref, size * 72.0 / longer, pdf::TGDIPlusSettings{},
                                           pdf::PicassoCanvasFactory(), error);
    });
    if (bitmap.Empty()) {
        // A page stopped at one of the renderer's limits gets the server's own words for it.
        if (const char *limit = RenderLimitText(RenderOutcomeOf(document.LastRenderStatus())))
            return failed(limit);
        return failed(error.empty() ? kNothingDrawn : std::string(kNothingDrawn) + " " + error);
    }
    const QImage drawn(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                       bitmap.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The size follows from the page box, not from the frame's rounding.
    const bool turned = page.geometry.rotate == 90 || page.geometry.rotate == 270;
    const QSize target = turned ? fitted(page.geometry.height, page.geometry.width, size)
                                : fitted(page.geometry.width, page.geometry.height, size);
    const QImage image = drawn.size() == target
                             ? drawn.copy()
                             : drawn.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return failed(kNothingDrawn);
    return {png.toStdString(), {}};
}

}  // namespace renderserver
