#pragma once

#include <string>

#include "pdf/canvas/bitmap.h"

namespace pdf {

// The stored form of a JPEG file's pixels, for callers that convert colour themselves.
struct TJPEGPixels {
    int width = 0, height = 0;
    int components = 0;   // 1 gray, 3 RGB, 4 CMYK (as stored, no inversion)
    bool adobe = false;   // an Adobe marker: CMYK values are stored inverted
    std::string samples;  // width × height × components bytes, rows top-down
};

// Decodes a JPEG file to its samples; false when it has no decodable header or is too large.
// Rows the data does not reach are zero. libjpeg's fatal errors end the decode quietly. With a
// minimum size, a large picture is decoded at a half, quarter or eighth of its size as long as
// that still covers the minimum (libjpeg's scaled DCT: far less work and memory).
bool DecodeJPEGSamples(const std::string &jpeg, TJPEGPixels &out, bool smoothing = true, int minWidth = 0,
                       int minHeight = 0);

namespace jpegcodec {

// The largest side a JPEG file can have (libjpeg's limit, below the format's 65535).
constexpr int kMaxSide = 65500;

// What a JPEG file's header says about its pixels.
struct TJPEGHeader {
    int width = 0, height = 0;
    int components = 0;      // 1 gray, 3 RGB, 4 CMYK
    bool grayscale = false;  // stored as one gray component
    bool adobe = false;      // an Adobe marker: CMYK values are stored inverted
};

// Size and colour space from the header; false when there is no readable header.
bool ReadHeader(const std::string &jpeg, TJPEGHeader &header);
// Baseline JPEG of the 32-bit bitmap at the quality (1..100), gray when asked; false for an empty
// bitmap or one with a side above kMaxSide.
bool Encode(const TPDFBitmap &bitmap, int quality, bool gray, bool fast, std::string &out);

}  // namespace jpegcodec

}  // namespace pdf
