#include "ocr/page_pictures.h"

#include "ocr/page_forms.h"
#include "pdf/images/jpeg_image.h"
#include "pdf/writer/pdf_writer_document.h"

namespace ocr {

namespace {

// Encoded here rather than by the writer, which makes every JPEG one of colour: a grey page stays
// one component.
int AddJpeg(pdfwriter::TPDFWriterDocument &pdf, const platform::Dib &image, int quality)
{
    bool grey = false;
    pdf::TPDFJPEGImage jpeg;
    jpeg.LoadFromStream(JpegOf(image, quality, &grey));
    return pdf.AddImage(jpeg);
}

}  // namespace

TPictureForm PictureFormOf(bool bilevel, bool compact)
{
    if (bilevel) return TPictureForm::Bilevel;
    return compact ? TPictureForm::MixedRaster : TPictureForm::Jpeg;
}

std::vector<int> AddPagePicture(pdfwriter::TPDFWriterDocument &pdf, const platform::Dib &image, TPictureForm form)
{
    switch (form) {
    case TPictureForm::Bilevel:
        return {pdf.AddImage(BilevelOf(image), pdfwriter::icFaxGroup4)};
    case TPictureForm::MixedRaster: {
        const TMixedRaster raster = MixedRasterOf(image);
        const int background = AddJpeg(pdf, raster.Background, kBackgroundJpegQuality);
        // A stencil: its black pixels are painted in the fill colour (black), its white ones
        // leave the background showing.
        const int mask = pdf.AddImage(raster.Mask, pdfwriter::icFaxGroup4, 0xFFFFFF, true);
        return {background, mask};
    }
    case TPictureForm::Jpeg:
        break;
    }
    return {AddJpeg(pdf, image, kPictureJpegQuality)};
}

}  // namespace ocr
