#pragma once

#include <memory>
#include <string>

#include "pdf/images/decode_progress.h"

#include "pdf/canvas/bitmap.h"

namespace pdf {

// The stored form of a JPEG file's pixels, for callers that convert colour themselves.
struct TJPEGPixels {
    int width = 0, height = 0;
    int components = 0;   // 1 gray, 3 RGB, 4 CMYK (as stored, no inversion)
    bool adobe = false;   // an APP14 colour-transform marker: CMYK values are stored inverted
    std::string samples;  // width × height × components bytes, rows top-down
};

// Decodes a JPEG file to its samples; false when it has no decodable header or is too large.
// Rows the data does not reach are zero. libjpeg's fatal errors end the decode quietly. With a
// minimum size, a large picture is decoded at a half, quarter or eighth of its size as long as
// that still covers the minimum (libjpeg's scaled DCT: far less work and memory), and further
// while its samples would pass DecodedImageCap; false when even an eighth passes it. Rows are
// reported to progress as they are decoded; false when it stops the decode.
bool DecodeJPEGSamples(const std::string &jpeg, TJPEGPixels &out, bool smoothing = true, int minWidth = 0,
                       int minHeight = 0, TPDFDecodeProgress *progress = nullptr);

namespace jpegcodec {

// The largest side a JPEG file can have (libjpeg's limit, below the format's 65535).
constexpr int kMaxSide = 65500;

// What a JPEG file's header says about its pixels.
struct TJPEGHeader {
    int width = 0, height = 0;
    int components = 0;      // 1 gray, 3 RGB, 4 CMYK
    bool grayscale = false;  // stored as one gray component
    bool adobe = false;      // an APP14 colour-transform marker: CMYK values are stored inverted
    // The quality (1..100) of the common encoder's scale that its first table comes closest to: what
    // the picture was stored at. 0 when the header holds no table.
    int quality = 0;
};

// Size and colour space from the header; false when there is no readable header.
bool ReadHeader(const std::string &jpeg, TJPEGHeader &header);
// Baseline JPEG of the 32-bit bitmap at the quality (1..100), gray when asked; false for an empty
// bitmap or one with a side above kMaxSide.
bool Encode(const TPDFBitmap &bitmap, int quality, bool gray, bool fast, std::string &out);

// The same file as Encode, fed rows top to bottom in bands, so that the whole bitmap never has
// to exist. Any call after a failure fails too.
class TRowEncoder {
public:
    TRowEncoder();
    ~TRowEncoder();
    TRowEncoder(const TRowEncoder &) = delete;
    TRowEncoder &operator=(const TRowEncoder &) = delete;

    bool Start(int width, int height, int quality, bool gray, bool fast);
    // Every row of the band, which is as wide as the picture.
    bool WriteRows(const TPDFBitmap &band);
    // After the last row: the file.
    bool Finish(std::string &out);

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace jpegcodec

}  // namespace pdf
