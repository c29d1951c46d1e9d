#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "pdf/writer/flate_image.h"
#include "pdf/writer/page_document.h"

namespace pdf {
class TPDFJPEGImage;
}

namespace pdfwriter {

// One image XObject: encoded once when it is created (Flate, DCT or CCITT fax), its bytes kept
// until it is written, written once.
class TPDFImage {
public:
    // From a bitmap. A mask always becomes Group 4; a fax encoding needs a one-bit bitmap.
    TPDFImage(const platform::Dib &picture, int transparentColor, bool isMask, int maskIndex,
              TPDFPageDocument &document, TPDFImageCompression encoding);
    // From a JPEG picture: DCT, its own bytes (or its bitmap compressed at the document's quality).
    TPDFImage(const pdf::TPDFJPEGImage &picture, int maskIndex, TPDFPageDocument &document);
    // From a picture of width x height already deflated (FlateEncodeImage), its bytes as they are.
    TPDFImage(TFlateImage picture, int width, int height, TPDFPageDocument &document);

    // Gives the image a soft mask: one alpha byte per pixel, rows top-down (0 transparent,
    // 255 opaque). Written as a grey image beside it and named by /SMask.
    void SetSoftMask(const std::vector<std::uint8_t> &alpha);

    void Save();

    const std::string &Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int ObjectNumber() const { return objectNumber_; }
    int BitsPerComponent() const { return bits_; }
    bool Grey() const { return grey_; }
    bool IsMask() const { return isMask_; }
    bool Indexed() const { return colorSpace_.starts_with("[/Indexed"); }
    bool Predicted() const { return !decodeParms_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    TPDFImageCompression Encoding() const { return encoding_; }
    const std::string &Data() const { return data_; }

private:
    void CheckMask(bool isMask, int maskIndex);

    TPDFPageDocument &document_;
    TPDFImageCompression encoding_;
    std::string name_;
    int objectNumber_ = -1;
    int height_ = 0, width_ = 0;
    std::string data_;
    std::string softMask_;  // compressed alpha rows, empty without
    int bits_ = 8;
    bool grey_ = false;
    bool cmyk_ = false;          // a JPEG file of four components, kept as it is
    bool cmykInverted_ = false;  // ... whose APP14 marker says the values are stored inverted
    bool written_ = false;
    bool isMask_ = false;
    int maskIndex_ = -1;
    bool inverted_ = false;
    std::string colorSpace_;   // a Flate image's /ColorSpace value (its layout)
    std::string decodeParms_;  // ... and its predictors' /DecodeParms line, empty without
};

// The document's images in order of creation; the index is the one pages draw them by.
class TPDFImages {
public:
    explicit TPDFImages(TPDFPageDocument &document) : document_(document) {}
    TPDFImage &AddImage(const platform::Dib &picture, TPDFImageCompression encoding, int transparentColor,
                        bool isMask, int maskIndex);
    TPDFImage &AddImage(const pdf::TPDFJPEGImage &picture, int maskIndex);
    TPDFImage &AddImage(TFlateImage picture, int width, int height);
    void Clear() { images_.clear(); }
    int GetCount() const { return static_cast<int>(images_.size()); }
    TPDFImage &GetImage(int index) { return *images_.at(static_cast<std::size_t>(index)); }

private:
    TPDFImage &Append(std::unique_ptr<TPDFImage> image);

    TPDFPageDocument &document_;
    std::vector<std::unique_ptr<TPDFImage>> images_;
};

}  // namespace pdfwriter
