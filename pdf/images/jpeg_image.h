#pragma once

#include <memory>
#include <string>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/color_manager.h"

namespace pdf {

// The engine's JPEG picture: holds a JPEG file, decodes it on demand (CMYK files through a colour
// manager), and compresses a bitmap at a chosen quality. Copies share the file bytes.
class TPDFJPEGImage {
public:
    enum class TPerformance { BestQuality, BestSpeed };

    TPDFJPEGImage();

    // Shares the other picture's file bytes and copies its decoded bitmap.
    void Assign(const TPDFJPEGImage &source);
    // Holds a copy of the bitmap, compressed at the next save; earlier file bytes are dropped.
    void Assign(const TPDFBitmap &source);

    // False once file bytes are held (even zero of them); else whether a non-empty bitmap is held.
    bool GetEmpty() const;
    int GetWidth() const;
    int GetHeight() const;
    // Takes these bytes as the JPEG file and reads its header; a held bitmap is dropped.
    void LoadFromStream(const std::string &bytes);
    // Appends the JPEG file to out, compressing the held bitmap first when no file is held.
    void SaveToStream(std::string &out);
    const std::string &Bytes() const;

    // Compresses the held bitmap into new file bytes.
    void EncodeBitmap();
    // The decoded picture (32-bit BGRX); empty when the bytes do not decode at all. Damaged data
    // gives what was decoded before the damage.
    const TPDFBitmap &DecodeToBitmap();
    void CompressIfNeeded();
    // Uses the manager (not owned) for CMYK files; a null manager is ignored.
    void SetColorManager(const TPDFColorManager *manager);
    // Takes stored CMYK values as they are from now on (by default they are inverted, as many
    // publishing programs store them) and decodes again.
    void DecodePlainCMYK();
    bool GetGrayscale() const;
    // Whether the held file stores four (CMYK) components, and whether its APP14 marker says they
    // are stored inverted.
    bool GetCMYK() const;
    bool GetCMYKInverted() const;

    bool Smoothing = true;
    bool Grayscale = false;
    int CompressionQuality = 90;
    TPerformance Performance = TPerformance::BestQuality;

private:
    struct TJPEGData {
        std::string bytes;
        bool hasBytes = false;
        int width = 0, height = 0;
        bool grayscale = false;
        int components = 0;
        bool adobe = false;
    };

    void NewData();

    std::shared_ptr<TJPEGData> data_;
    TPDFBitmap bitmap_;
    bool hasBitmap_ = false;
    bool cmykAsStored_ = false;
    TPDFSimpleColorManager ownManager_;
    const TPDFColorManager *manager_ = &ownManager_;
};

}  // namespace pdf
