#pragma once

#include <memory>
#include <string>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/canvas_factory.h"

namespace pdf {

// Appends the bitmap to out as an RGB TIFF file (LZW, one strip per 64 KB) with the resolution;
// false, with out unchanged, when the encoder fails. The settings are the renderer's and choose
// nothing here.
bool SaveBitmapAsTIFF(const TPDFBitmap &bitmap, std::string &out, const TGDIPlusSettings &settings,
                      int dpi = 96);

// The same file as SaveBitmapAsTIFF, fed rows top to bottom in bands: each strip is compressed as
// its rows come, so the whole bitmap never has to exist. Any call after a failure fails too.
class TTIFFRowWriter {
public:
    TTIFFRowWriter();
    ~TTIFFRowWriter();
    TTIFFRowWriter(const TTIFFRowWriter &) = delete;
    TTIFFRowWriter &operator=(const TTIFFRowWriter &) = delete;

    bool Start(int width, int height, int dpi);
    // Every row of a 32-bit band as wide as the picture.
    bool WriteBand(const TPDFBitmap &band);
    // After the last row: appends the file to out.
    bool Finish(std::string &out);

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace pdf
