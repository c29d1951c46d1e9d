#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dib.h"

namespace pdfwriter {

// Encodes a monochrome bitmap as CCITT fax data for /CCITTFaxDecode: T.4 one-dimensional coding
// (kind 0), T.4 two-dimensional coding with an end-of-line and a tag bit before every line
// (kind 1, K 1) and T.6 (kind 2, Group 4, ending with the end-of-facsimile-block). Every scan line
// is complemented first and coding starts white, so a bitmap bit 1 is coded white.
class TCCITTCompression {
public:
    TCCITTCompression(std::string &output, int kind) : output_(output), kind_(kind) {}

    // All lines of the bitmap, top to bottom. "Not b/w image." unless it has one bit per pixel;
    // an empty bitmap writes nothing.
    void Compress(const platform::Dib &bitmap);
    // The same on raw rows (top first), stride bytes apart; bits 1 are coded white.
    void CompressRows(const std::uint8_t *rows, std::size_t stride, int width, int height);

    void EncodeLine1D(const std::uint8_t *line, int width);
    void EncodeLine2D(const std::uint8_t *line, const std::uint8_t *reference, int width);
    void PutRunLength(int run, bool black);
    void PutBits(std::uint32_t value, int count);
    // Writes what is buffered, a partly filled last byte with its free bits 0.
    void FlushBits();
    // Position of the next change of colour from start (end when start is not below end).
    static int FindNextChange(const std::uint8_t *line, int start, int colour, int end);

private:

    std::string &output_;
    int kind_;
    std::uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

// Encodes the bitmap with kind 0, 1 or 2 into output.
void CCITTCompressBitmap(const platform::Dib &bitmap, std::string &output, int kind);

}  // namespace pdfwriter
