#include "ocr/page_pictures.h"

#include "ocr/page_forms.h"
#include "pdf/images/jpeg_image.h"
#include "pdf/writer/pdf_writer_document.h"

namespace ocr {

namespace {

// A JPEG file's bytes as an image of pdf, as they are: a grey one stays one component.
int AddJpegFile(pdfwriter::TPDFWriterDocument &pdf, const std::string &bytes)
{
    pdf::TPDFJPEGImage jpeg;
    jpeg.LoadFromStream(bytes);
    return pdf.AddImage(jpeg);
}

int AddSmaller(pdfwriter::TPDFWriterDocument &pdf, const platform::Dib &image, const TPictureSource &source)
{
    if (!source.Jpeg.empty()) return AddJpegFile(pdf, source.Jpeg);
    bool grey = false;
    if (source.JpegQuality > 0) return AddJpegFile(pdf, JpegOf(image, source.JpegQuality, &grey));
    TSmallerPicture picture = SmallerPicture(image, kPictureJpegQuality);
    if (picture.Whole) return pdf.AddImage(std::move(picture.Flate), image.Width(), image.Height());
    return AddJpegFile(pdf, picture.Jpeg);
}

}  // namespace

TPictureForm PictureFormOf(bool bilevel, bool compact)
{
    if (bilevel) return TPictureForm::Bilevel;
    return compact ? TPictureForm::MixedRaster : TPictureForm::Smaller;
}

std::vector<int> AddPagePicture(pdfwriter::TPDFWriterDocument &pdf, const platform::Dib &image, TPictureForm form,
                                const TPictureSource &source)
{
    switch (form) {
    case TPictureForm::Bilevel:
        return {pdf.AddImage(BilevelOf(image), pdfwriter::icFaxGroup4)};
    case TPictureForm::MixedRaster: {
        const TMixedRaster raster = MixedRasterOf(image);
        bool grey = false;
        const int background = AddJpegFile(pdf, JpegOf(raster.Background, kBackgroundJpegQuality, &grey));
        // A stencil: its black pixels are painted in the fill colour (black), its white ones
        // leave the background showing.
        const int mask = pdf.AddImage(raster.Mask, pdfwriter::icFaxGroup4, 0xFFFFFF, true);
        return {background, mask};
    }
    case TPictureForm::Smaller:
        break;
    }
    return {AddSmaller(pdf, image, source)};
}

}  // namespace ocr
