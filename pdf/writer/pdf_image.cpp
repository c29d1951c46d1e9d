/*
 * Builds image XObjects for the writer document from bitmaps, JPEG pictures or prepared Flate
 * data, encoding the pixels when an image is made and writing them later. Each constructor fills
 * the stream data and the colour settings that Save turns into dictionary entries. A mask image is
 * reduced to one bit per pixel and encoded as CCITT Group 4. Save writes an image once, first its
 * mask image and any soft mask as a grey image of its own. The image list owns each image and
 * names it Im plus its index.
 */
#include "pdf/writer/pdf_image.h"

#include "pdf/canvas/bitmap.h"
#include "pdf/filters/flate.h"
#include "pdf/images/jpeg_image.h"
#include "pdf/writer/ccitt_encoder.h"
#include "pdf/writer/flate_image.h"
#include "pdf/writer/pdf_exception.h"

namespace pdfwriter {

namespace {

// Indexed by TPDFImageCompression. The /K value tells the CCITT filter the scheme: 0 for
// one-dimensional Group 3, positive for two-dimensional Group 3, negative for Group 4. The text is
// left open for /Columns and completed in Save.
constexpr std::array<const char *, 5> kDecodeParms = {"", "", "/DecodeParms [<</K 0 /Columns ",
                                                      "/DecodeParms [<</K 1 /Columns ",
                                                      "/DecodeParms [<</K -1 /Columns "};
// Indexed the same way; the three fax encodings share one filter and differ only in their
// /DecodeParms.
constexpr std::array<const char *, 5> kFilters = {"/Filter /FlateDecode", "/Filter /DCTDecode",
                                                  "/Filter [/CCITTFaxDecode]", "/Filter [/CCITTFaxDecode]",
                                                  "/Filter [/CCITTFaxDecode]"};

bool isFax(TPDFImageCompression e) { return e >= icFaxGroup3; }

// The bitmap as the engine's 32-bit BGRX picture, for the JPEG encoder.
pdf::TPDFBitmap toBitmap(const platform::Dib &picture)
{
    pdf::TPDFBitmap bitmap(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t *row = bitmap.Row(y);
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t c = picture.GetPixel(x, y);
            // The pixel's bytes go in from the low byte up, with the fourth byte set to 255.
            row[4 * x] = static_cast<std::uint8_t>(c);
            row[4 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            row[4 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            row[4 * x + 3] = 255;
        }
    }
    return bitmap;
}

}  // namespace

TPDFImage::TPDFImage(const platform::Dib &picture, int transparentColor, bool isMask, int maskIndex,
                     TPDFPageDocument &document, TPDFImageCompression encoding)
    : document_(document), encoding_(encoding)
{
    if (picture.Empty()) throw TPDFException("Not valid image.");
    if (picture.BitCount() == 1 && encoding != icDCT && !isMask) {
        // For one-bit pictures other than masks and DCT, inverted_ records that the stored top bit
        // and the pixel value disagree (a set bit read as colour 0, for example); Save then writes
        // /BlackIs1 true for fax encodings.
        const bool topBit = picture.ScanLine(0)[0] & 0x80;
        inverted_ = topBit != (picture.GetPixel(0, 0) > 0);
    }
    // A mask index must name a mask image already in the document's list.
    CheckMask(isMask, maskIndex);
    maskIndex_ = maskIndex;
    isMask_ = isMask;
    width_ = picture.Width();
    height_ = picture.Height();
    if (isMask) {
        // Pixels of the transparent colour (by default the bottom-left one's) become 1, which the
        // mask leaves unpainted; all others 0.
        const std::uint32_t key = transparentColor == -1 ? picture.GetPixel(0, height_ - 1)
                                                         : static_cast<std::uint32_t>(transparentColor) & 0xFFFFFF;
        platform::Dib mask;
        mask.NewImage(width_, height_, platform::dfBlackWhite);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) mask.SetPixelIndex(x, y, picture.GetPixel(x, y) == key);
        grey_ = true;
        // A mask is always Group 4; the 2 passed below is icFaxGroup4 minus icFaxGroup3, as in the
        // default case.
        encoding_ = icFaxGroup4;
        bits_ = 1;
        CCITTCompressBitmap(mask, data_, 2);
        return;
    }
    switch (encoding) {
    case icDCT: {
        pdf::TPDFJPEGImage jpeg;
        jpeg.Assign(toBitmap(picture));
        jpeg.CompressionQuality = document.JPEGQuality;
        jpeg.SaveToStream(data_);
        grey_ = jpeg.GetGrayscale();
        bits_ = 8;
        break;
    }
    case icFlate: {
        TFlateImage image = FlateEncodeImage(picture);
        data_ = std::move(image.Data);
        bits_ = image.Bits;
        grey_ = image.Grey();
        // The Flate encoder may give its own colour space and decode parameters, which Save
        // prefers.
        colorSpace_ = image.ColorSpace();
        decodeParms_ = image.DecodeParms(width_);
        break;
    }
    default:
        if (picture.BitCount() != 1) throw platform::Exception("Cannot compress not monochrome image via CCITT");
        bits_ = 1;
        // Group 3, two-dimensional Group 3 and Group 4 pass 0, 1 and 2.
        CCITTCompressBitmap(picture, data_, encoding - icFaxGroup3);
        break;
    }
}

TPDFImage::TPDFImage(const pdf::TPDFJPEGImage &picture, int maskIndex, TPDFPageDocument &document)
    : document_(document), encoding_(icDCT)
{
    CheckMask(false, maskIndex);
    maskIndex_ = maskIndex;
    pdf::TPDFJPEGImage jpeg;
    jpeg.Assign(picture);
    jpeg.CompressionQuality = document.JPEGQuality;
    // The picture is encoded again at the document's quality; the size is read from the result, so
    // the check comes after the encoding.
    jpeg.SaveToStream(data_);
    width_ = jpeg.GetWidth();
    height_ = jpeg.GetHeight();
    if (width_ <= 0 || height_ <= 0) throw TPDFException("Not valid image.");
    grey_ = jpeg.GetGrayscale();
    cmyk_ = jpeg.GetCMYK();
    cmykInverted_ = jpeg.GetCMYKInverted();
    bits_ = 8;
}

TPDFImage::TPDFImage(TFlateImage picture, int width, int height, TPDFPageDocument &document)
    : document_(document), encoding_(icFlate), height_(height), width_(width), data_(std::move(picture.Data)),
      bits_(picture.Bits), grey_(picture.Grey()), colorSpace_(picture.ColorSpace()),
      decodeParms_(picture.DecodeParms(width))
{
    if (width <= 0 || height <= 0) throw TPDFException("Not valid image.");
}

void TPDFImage::CheckMask(bool isMask, int maskIndex)
{
    // A negative index means no mask and needs no check.
    if (maskIndex < 0) return;
    if (isMask) throw TPDFException("Mask Image cannot have mask");
    // The mask must be added to the list before the image that uses it.
    if (maskIndex >= document_.Images().GetCount()) throw TPDFException("Unknow Mask Image. Out of bound.");
    if (!document_.Images().GetImage(maskIndex).IsMask())
        throw TPDFException("Mask Image not marked as \"Mask Image\".");
}

void TPDFImage::SetSoftMask(const std::vector<std::uint8_t> &alpha)
{
    if (isMask_) throw TPDFException("Mask Image cannot have mask");
    // One alpha byte per pixel: a 10 by 5 image needs 50 bytes.
    if (alpha.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
        throw TPDFException("Soft mask does not fit its image.");
    // Only the compressed alpha is kept; Save writes it as its own grey image.
    softMask_ = pdf::FlateCompressText(
        std::string_view(reinterpret_cast<const char *>(alpha.data()), alpha.size()), flDefault);
}

void TPDFImage::Save()
{
    // A mask shared by several images is saved from each of them, and this flag makes it write
    // once.
    if (written_) return;
    TPDFImage *mask = maskIndex_ >= 0 ? &document_.Images().GetImage(maskIndex_) : nullptr;
    // The mask goes first so that it has its object number before /Mask refers to it.
    if (mask) mask->Save();
    int softMaskNumber = 0;
    if (!softMask_.empty()) {
        // The soft mask object is complete before the image object opens; its number starts at 0
        // so that StartObj gives it one.
        document_.StartObj(softMaskNumber);
        document_.WriteStr("/Type /XObject");
        document_.WriteStr("/Subtype /Image");
        document_.WriteStr("/ColorSpace /DeviceGray");
        document_.WriteStr("/BitsPerComponent 8");
        document_.WriteStr("/Width " + std::to_string(width_));
        document_.WriteStr("/Height " + std::to_string(height_));
        document_.WriteStr(kFilters[icFlate]);
        document_.WriteStr("/Length " + std::to_string(softMask_.size()));
        document_.WriteStreamBody(softMaskNumber, std::move(softMask_));
        softMask_.clear();
    }
    document_.StartObj(objectNumber_);
    document_.WriteStr("/Type /XObject");
    // For the colour space below, the Flate encoder's own comes first, then grey for one-bit or
    // grey data, then CMYK, then RGB.
    document_.WriteStr("/Subtype /Image");
    // An image mask has no colour space: PDF forbids one beside /ImageMask true.
    if (!isMask_)
        document_.WriteStr(!colorSpace_.empty()      ? "/ColorSpace " + colorSpace_
                           : bits_ == 1 || grey_ ? "/ColorSpace /DeviceGray"
                           : cmyk_               ? "/ColorSpace /DeviceCMYK"
                                                 : "/ColorSpace /DeviceRGB");
    document_.WriteStr("/BitsPerComponent " + std::to_string(bits_));
    document_.WriteStr("/Width " + std::to_string(width_));
    document_.WriteStr("/Height " + std::to_string(height_));
    if (isMask_) document_.WriteStr("/ImageMask true");
    // Some publishing programs store CMYK JPEG values inverted and mark the file so; readers
    // invert them back only when the image says so.
    if (cmykInverted_) document_.WriteStr("/Decode [1 0 1 0 1 0 1 0]");
    if (mask) document_.WriteStr("/Mask " + std::to_string(mask->ObjectNumber()) + " 0 R");
    if (softMaskNumber > 0) document_.WriteStr("/SMask " + std::to_string(softMaskNumber) + " 0 R");
    // A mask had encoding_ set to Group 4 in its constructor, so it gets the CCITT filter.
    document_.WriteStr(kFilters[encoding_]);
    document_.WriteStr("/Length " + std::to_string(data_.size()));
    if (!decodeParms_.empty()) document_.WriteStr(decodeParms_);
    // Completes the kDecodeParms text with the columns and rows, adding /BlackIs1 true for an
    // inverted picture.
    if (isFax(encoding_))
        document_.WriteStr(kDecodeParms[encoding_] + std::to_string(width_) + " /Rows " + std::to_string(height_) +
                           (inverted_ ? "/BlackIs1 true" : "") + ">>]");
    // The data is moved into the stream, and after clearing the image holds no pixel data.
    document_.WriteStreamBody(objectNumber_, std::move(data_));
    data_.clear();
    written_ = true;
}

TPDFImage &TPDFImages::Append(std::unique_ptr<TPDFImage> image)
{
    // The name uses the index the image is about to get, so the first image is Im0.
    image->SetName("Im" + std::to_string(images_.size()));
    images_.push_back(std::move(image));
    return *images_.back();
}

TPDFImage &TPDFImages::AddImage(const platform::Dib &picture, TPDFImageCompression encoding, int transparentColor,
                                bool isMask, int maskIndex)
{
    return Append(std::make_unique<TPDFImage>(picture, transparentColor, isMask, maskIndex, document_, encoding));
}

TPDFImage &TPDFImages::AddImage(const pdf::TPDFJPEGImage &picture, int maskIndex)
{
    return Append(std::make_unique<TPDFImage>(picture, maskIndex, document_));
}

TPDFImage &TPDFImages::AddImage(TFlateImage picture, int width, int height)
{
    return Append(std::make_unique<TPDFImage>(std::move(picture), width, height, document_));
}

}  // namespace pdfwriter
