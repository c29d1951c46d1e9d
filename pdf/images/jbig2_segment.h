#pragma once
// JBIG2 segments as an embedded stream lays them out: each header followed by its data. The
// header parser both decoding roads walk with, and a reader for the fields of a segment's data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/images/jbig2_bitmap.h"

namespace pdf {

namespace jbig2 {
// Segment types the decoders tell apart.
enum : int {
    kSymbolDictionary = 0,
    kIntermediateText = 4,
    kImmediateText = 6,
    kImmediateLosslessText = 7,
    kPatternDictionary = 16,
    kIntermediateHalftone = 20,
    kImmediateHalftone = 22,
    kImmediateLosslessHalftone = 23,
    kIntermediateGeneric = 36,
    kImmediateGeneric = 38,
    kImmediateLosslessGeneric = 39,
    kIntermediateRefinement = 40,
    kImmediateRefinement = 42,
    kImmediateLosslessRefinement = 43,
    kPageInformation = 48,
    kEndOfPage = 49,
    kEndOfStripe = 50,
    kEndOfFile = 51,
    kCodeTable = 53,
};
}  // namespace jbig2

struct TJBIG2SegmentHeader {
    std::uint32_t number = 0;
    int type = 0;
    std::uint32_t page = 0;
    std::vector<std::uint32_t> referred;
    std::size_t end = 0;              // behind the header
    std::uint32_t length = 0;         // of the data; 0xFFFFFFFF when left open
};

// The segment header at at, when it fits. Referred-to segment numbers are read only when asked:
// a stream walked for its sizes may claim millions of them.
bool ReadJBIG2SegmentHeader(const std::string &s, std::size_t at, TJBIG2SegmentHeader &out, bool withReferred);

// One segment whose header and data fit, its data at [data, data + length).
struct TJBIG2Segment {
    TJBIG2SegmentHeader header;
    std::size_t data = 0;
    std::size_t End() const { return data + header.length; }
};

// The segment at at, when its header and data fit; a walk stops at the first that does not, or at
// one whose length is left open (an immediate generic region ended by a marker).
bool ReadJBIG2Segment(const std::string &s, std::size_t at, TJBIG2Segment &out, bool withReferred = false);

std::uint32_t ReadJBIG2BE32(const std::string &s, std::size_t at);

// Reads a segment's fields in order; running off its end is damage.
class TJBIG2FieldReader {
public:
    TJBIG2FieldReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t U8();
    std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
    std::uint16_t U16();
    std::uint32_t U32();
    std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
    const std::uint8_t *Here() const { return data_ + at_; }
    std::size_t Left() const { return size_ - at_; }

private:
    const std::uint8_t *data_;
    std::size_t size_, at_ = 0;
};

// The region segment information field every region segment starts with.
struct TJBIG2RegionInfo {
    int width = 0, height = 0, x = 0, y = 0;
    TJBIG2Op op = TJBIG2Op::Or;
};
TJBIG2RegionInfo ReadJBIG2RegionInfo(TJBIG2FieldReader &r);

}  // namespace pdf
