#include "pdf/writer/pdf_image.h"

#include "pdf/canvas/bitmap.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/flate_stream.h"
#include "pdf/filters/predictor.h"
#include "pdf/images/jpeg_image.h"
#include "pdf/writer/ccitt_encoder.h"
#include "pdf/writer/pdf_exception.h"

namespace pdfwriter {

namespace {

constexpr std::array<const char *, 5> kDecodeParms = {"", "", "/DecodeParms [<</K 0 /Columns ",
                                                      "/DecodeParms [<</K 1 /Columns ",
                                                      "/DecodeParms [<</K -1 /Columns "};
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
            row[4 * x] = static_cast<std::uint8_t>(c);
            row[4 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            row[4 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            row[4 * x + 3] = 255;
        }
    }
    return bitmap;
}

}  // namespace

namespace {

// The bitmap's row y as RGB bytes (palette formats through their palette).
void rgbRow(const platform::Dib &picture, int y, std::uint8_t *out)
{
    const int w = picture.Width();
    if (picture.Format() == platform::dfTrueColor) {
        const std::uint8_t *row = picture.ScanLine(y);
        for (int x = 0; x < w; ++x, out += 3, row += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
        return;
    }
    for (int x = 0; x < w; ++x, out += 3) {
        const std::uint32_t c = picture.GetPixel(x, y);
        out[0] = static_cast<std::uint8_t>(c >> 16);
        out[1] = static_cast<std::uint8_t>(c >> 8);
        out[2] = static_cast<std::uint8_t>(c);
    }
}

// Below this many bytes of pixels the predictors' type bytes and parameters buy nothing worth
// having: small pictures keep plain rows.
constexpr std::size_t kPredictedMinBytes = 64 * 1024;

}  // namespace

bool FlatePredicted(const platform::Dib &picture)
{
    if (picture.Format() != platform::dfTrueColor || picture.Height() < 2) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
    if (rowBytes * static_cast<std::size_t>(picture.Height()) < kPredictedMinBytes) return false;
    // Every eighth row against the one above it: in a scan or a photograph nearly every sample
    // differs (grain, texture); in drawn pictures most repeat the row above. Grey pixels (red,
    // green and blue equal) repeat as whole triples, which deflate's matches find on plain rows
    // and the predictors' runs miss.
    std::size_t changed = 0, seen = 0, grey = 0;
    for (int y = 1; y < picture.Height(); y += 8) {
        const std::uint8_t *row = picture.ScanLine(y), *above = picture.ScanLine(y - 1);
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            changed += (row[i] != above[i]) + (row[i + 1] != above[i + 1]) + (row[i + 2] != above[i + 2]);
            grey += row[i] == row[i + 1] && row[i + 1] == row[i + 2];
        }
        seen += rowBytes;
    }
    return changed * 2 > seen && grey * 3 * 2 < seen;
}

std::string FlateEncodeRgb(const platform::Dib &picture, TFlateLevel level)
{
    // Row by row into deflate: a scanned page is never copied whole.
    const int h = picture.Height();
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
    std::vector<std::uint8_t> rgb(rowBytes);
    pdf::TFlateStreamEncoder encoder(pdf::FlateLevelOf(level));
    for (int y = 0; y < h; ++y) {
        rgbRow(picture, y, rgb.data());
        encoder.Write(rgb.data(), rowBytes);
    }
    return encoder.Finish();
}

std::string FlateEncodeRgbPredicted(const platform::Dib &picture)
{
    // Grain leaves deflate's match search nothing to find, so it only costs time; after the PNG
    // predictors the residues are small and repeat as runs, which run-length deflate codes several
    // times faster and, on scanned pages, smaller than the default search does on plain rows.
    const int h = picture.Height();
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
    std::vector<std::uint8_t> row(rowBytes), prior(rowBytes, 0);
    pdf::TPNGRowFilter filter(rowBytes);
    pdf::TFlateStreamEncoder encoder(Z_DEFAULT_COMPRESSION, Z_RLE);
    for (int y = 0; y < h; ++y) {
        rgbRow(picture, y, row.data());
        encoder.Write(filter.Best(row.data(), prior.data(), 3), rowBytes + 1);
        row.swap(prior);
    }
    return encoder.Finish();
}

TPDFImage::TPDFImage(const platform::Dib &picture, int transparentColor, bool isMask, int maskIndex,
                     TPDFPageDocument &document, TPDFImageCompression encoding)
    : document_(document), encoding_(encoding)
{
    if (picture.Empty()) throw TPDFException("Not valid image.");
    if (picture.BitCount() == 1 && encoding != icDCT && !isMask) {
        const bool topBit = picture.ScanLine(0)[0] & 0x80;
        inverted_ = topBit != (picture.GetPixel(0, 0) > 0);
    }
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
    case icFlate:
        predicted_ = FlatePredicted(picture);
        data_ = predicted_ ? FlateEncodeRgbPredicted(picture) : FlateEncodeRgb(picture);
        bits_ = 8;
        break;
    default:
        if (picture.BitCount() != 1) throw platform::Exception("Cannot compress not monochrome image via CCITT");
        bits_ = 1;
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
    jpeg.SaveToStream(data_);
    width_ = jpeg.GetWidth();
    height_ = jpeg.GetHeight();
    if (width_ <= 0 || height_ <= 0) throw TPDFException("Not valid image.");
    grey_ = jpeg.GetGrayscale();
    cmyk_ = jpeg.GetCMYK();
    cmykInverted_ = jpeg.GetCMYKInverted();
    bits_ = 8;
}

void TPDFImage::CheckMask(bool isMask, int maskIndex)
{
    if (maskIndex < 0) return;
    if (isMask) throw TPDFException("Mask Image cannot have mask");
    if (maskIndex >= document_.Images().GetCount()) throw TPDFException("Unknow Mask Image. Out of bound.");
    if (!document_.Images().GetImage(maskIndex).IsMask())
        throw TPDFException("Mask Image not marked as \"Mask Image\".");
}

void TPDFImage::SetSoftMask(const std::vector<std::uint8_t> &alpha)
{
    if (isMask_) throw TPDFException("Mask Image cannot have mask");
    if (alpha.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
        throw TPDFException("Soft mask does not fit its image.");
    softMask_ = pdf::FlateCompressText(
        std::string_view(reinterpret_cast<const char *>(alpha.data()), alpha.size()), flDefault);
}

void TPDFImage::Save()
{
    if (written_) return;
    TPDFImage *mask = maskIndex_ >= 0 ? &document_.Images().GetImage(maskIndex_) : nullptr;
    if (mask) mask->Save();
    int softMaskNumber = 0;
    if (!softMask_.empty()) {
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
    document_.WriteStr("/Subtype /Image");
    // An image mask has no colour space: PDF forbids one beside /ImageMask true.
    if (!isMask_)
        document_.WriteStr(bits_ == 1 || grey_ ? "/ColorSpace /DeviceGray"
                           : cmyk_             ? "/ColorSpace /DeviceCMYK"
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
    document_.WriteStr(kFilters[encoding_]);
    document_.WriteStr("/Length " + std::to_string(data_.size()));
    if (predicted_)
        document_.WriteStr("/DecodeParms <</Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
                           std::to_string(width_) + ">>");
    if (isFax(encoding_))
        document_.WriteStr(kDecodeParms[encoding_] + std::to_string(width_) + " /Rows " + std::to_string(height_) +
                           (inverted_ ? "/BlackIs1 true" : "") + ">>]");
    document_.WriteStreamBody(objectNumber_, std::move(data_));
    data_.clear();
    written_ = true;
}

TPDFImage &TPDFImages::Append(std::unique_ptr<TPDFImage> image)
{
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

}  // namespace pdfwriter
