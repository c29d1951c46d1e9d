/*
 * Two render outputs that record instead of painting. TPDFFunnelOutput passes image XObject
 * placements and the text runs of each glyph run to a text funnel; TPDFImageListOutput appends one
 * TPDFImageRecord per decoded image XObject to an image list. Both give an image's place as the
 * four output corners of the unit square under its matrix.
 */
#include "pdf/render/outputs/funnel_output.h"

#include "pdf/images/image_decoder.h"

namespace pdf {

// Corners go to the funnel in the order (0, 1), (1, 1), (1, 0), (0, 0), unlike the image list's
// order.
void TPDFFunnelOutput::DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) {
    // Only image XObjects are placements; inline images are part of the content.
    if (image.inlineImage)
        return;
    const TPDFMatrix &m = image.matrix;
    funnel_.AddImage({image.resourceName, image.name,
                      {TransformPoint(m, {0, 1}), TransformPoint(m, {1, 1}), TransformPoint(m, {1, 0}),
                       TransformPoint(m, {0, 0})}});
}

void TPDFFunnelOutput::ShowGlyphs(const TPDFGlyphRun &glyphs, const TPDFGraphicsState &) {
    for (const TPDFTextRun &run : glyphs.texts) {
        // A run that may not be joined switches the funnel's joining off before it is added;
        // nothing here switches it back on.
        if (!run.joinable)
            funnel_.SetJoining(false);
        funnel_.AddText(run.matrix, run.text, run.height, run.width, run.bottom, run.offset, run.fontSize,
                        run.fontName, run.color);
    }
}

void TPDFImageListOutput::DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) {
    // Placements without a decoder have no picture to keep and are skipped.
    if (image.inlineImage || !image.decoder)
        return;
    const TPDFImageDecoder &decoder = *image.decoder;
    TPDFImageRecord record;
    record.Kind = image.keptFax ? TPDFImageRecord::kFaxTIFF : TPDFImageRecord::kBitmap;
    // A fax-coded image keeps the decoder's kept bytes, any other the decoder's bitmap bytes.
    record.Data = image.keptFax ? decoder.KeptBytes() : decoder.GetBitmapBytes();
    record.Width = decoder.Width();
    record.Height = decoder.Height();
    const TPDFMatrix &m = image.matrix;
    // Corner order (0, 1), (1, 1), (0, 0), (1, 0), the order TPDFImageRecord::Corners documents.
    record.Corners = {TransformPoint(m, {0, 1}), TransformPoint(m, {1, 1}), TransformPoint(m, {0, 0}),
                      TransformPoint(m, {1, 0})};
    AddImageRecord(list_, std::move(record));
}

}  // namespace pdf
