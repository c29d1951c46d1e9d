#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/dib.h"
#include "platform/exceptions.h"
#include "platform/metafile/emf_format.h"

namespace platform::metafile {

// A record field outside its record, a count that does not fit, or a header that is not one.
class EMetafileError : public Exception { using Exception::Exception; };

// One record: its type and its bytes (type and size included). Every accessor checks that the
// field lies inside the record and raises EMetafileError otherwise, so a player skips the record.
struct TEmfRecord {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> data;

    std::uint32_t Size() const { return static_cast<std::uint32_t>(data.size()); }
    std::uint32_t U32(std::size_t offset) const;
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    std::int16_t I16(std::size_t offset) const;
    std::uint16_t U16(std::size_t offset) const { return static_cast<std::uint16_t>(I16(offset)); }
    float F32(std::size_t offset) const;
    // Raises unless Count items of ItemSize bytes from Offset lie inside the record.
    void Require(std::size_t offset, std::uint64_t count, std::uint64_t itemSize) const;
    XForm Transform(std::size_t offset) const;
};

struct TEmfHeader {
    std::int32_t boundsLeft = 0, boundsTop = 0, boundsRight = -1, boundsBottom = -1;
    std::int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    std::uint32_t bytes = 0;
    std::uint32_t records = 0;
    std::uint16_t handles = 0;
    std::int32_t deviceWidth = 0, deviceHeight = 0;  // pixels
    std::int32_t deviceWidthMm = 0, deviceHeightMm = 0;
    // The reference device in micrometres: the header extension's where it agrees with the
    // millimetres (which producers round down), else the millimetres times 1000.
    std::int32_t deviceWidthUm = 0, deviceHeightUm = 0;
};

// Enumerates the records of an enhanced metafile. The header is checked (type, size, signature);
// its byte count is trusted only up to the block's length. A record whose size is below 8, not a
// multiple of 4 or beyond the end stops the enumeration (nothing after it can be found) and
// marks the file Truncated; a record that merely holds bad fields is the caller's to skip.
class TEmfReader {
public:
    explicit TEmfReader(std::span<const std::uint8_t> block);

    const TEmfHeader &Header() const { return header_; }
    // The next record after the header, false at the end (EMR_EOF included as a record).
    bool Next(TEmfRecord &record);
    bool Truncated() const { return truncated_; }

private:
    std::span<const std::uint8_t> block_;
    TEmfHeader header_;
    std::size_t pos_ = 0;
    bool truncated_ = false;
};

// Poly records: Count at CountOffset, the points after it, 16-bit or 32-bit each.
std::vector<PointD> ReadPoints(const TEmfRecord &record, std::size_t countOffset, bool small);
// PolyPoly records: the figures, each as its points; the counts must add up to the total.
std::vector<std::vector<PointD>> ReadPolyPoints(const TEmfRecord &record, bool small);
// A DIB carried in a record as header (OffBmi, CbBmi) and bits (OffBits, CbBits): both blocks must
// lie in the record after its fixed part (FixedSize), and the DIB must be one the DIB type holds.
// Alpha receives the fourth byte of each pixel of a 32-bit DIB (top row first), else is cleared.
Dib ReadRecordDib(const TEmfRecord &record, std::size_t fixedSize, std::uint32_t offBmi, std::uint32_t cbBmi,
                  std::uint32_t offBits, std::uint32_t cbBits, std::vector<std::uint8_t> *alpha = nullptr);

}  // namespace platform::metafile
