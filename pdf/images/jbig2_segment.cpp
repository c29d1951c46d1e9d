/*
 * Parses JBIG2 segment headers out of an embedded stream and reads the big-endian fields of a
 * segment's data. ReadJBIG2Segment adds to ReadJBIG2SegmentHeader a check that the data fits, and
 * region decoders read their information field through TJBIG2FieldReader, whose every read passes
 * U8's bounds check.
 */
#include "pdf/images/jbig2_segment.h"

#include <limits>

namespace pdf {

std::uint32_t ReadJBIG2BE32(const std::string &s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

bool ReadJBIG2SegmentHeader(const std::string &s, std::size_t at, TJBIG2SegmentHeader &out, bool withReferred) {
    // Six bytes are the least a header can take: four of segment number, one of flags, one holding
    // the short referred-to count.
    if (at > s.size() || s.size() - at < 6)
        return false;
    out.number = ReadJBIG2BE32(s, at);
    const auto flags = static_cast<std::uint8_t>(s[at + 4]);
    std::size_t p = at + 5;
    std::uint64_t referred = static_cast<std::uint8_t>(s[p]) >> 5;
    if (referred == 7) {
        if (p + 4 > s.size())
            return false;
        referred = ReadJBIG2BE32(s, p) & 0x1fffffff;
        // The long form keeps the count in the low 29 bits, then one retention bit for this
        // segment and each referred one, rounded up to bytes: 10 referred segments take (10 + 8) /
        // 8 = 2 bytes.
        p += 4 + static_cast<std::size_t>((referred + 8) / 8);
    } else {
        p += 1;
    }
    // The width of each referred-to number follows this segment's own number: segment 300 refers
    // with 2-byte numbers.
    const std::uint64_t numberSize = out.number <= 256 ? 1 : out.number <= 65536 ? 2 : 4;
    const std::uint64_t pageSize = (flags & 0x40) ? 4 : 1;
    // Counted in 64 bits, so 2^29 four-byte references cannot overflow; p may already lie past the
    // end after a long-form count.
    if (p > s.size() || referred * numberSize + pageSize + 4 > s.size() - p)
        return false;
    out.referred.clear();
    if (withReferred) {
        out.referred.reserve(static_cast<std::size_t>(referred));
        for (std::uint64_t i = 0; i < referred; ++i) {
            std::uint32_t n = 0;
            for (std::uint64_t k = 0; k < numberSize; ++k)
                n = n << 8 | static_cast<std::uint8_t>(s[p + i * numberSize + k]);
            out.referred.push_back(n);
        }
    }
    p += static_cast<std::size_t>(referred * numberSize);
    out.page = pageSize == 4 ? ReadJBIG2BE32(s, p) : static_cast<std::uint8_t>(s[p]);
    p += static_cast<std::size_t>(pageSize);
    out.length = ReadJBIG2BE32(s, p);
    out.end = p + 4;
    out.type = flags & 0x3f;
    return true;
}

bool ReadJBIG2Segment(const std::string &s, std::size_t at, TJBIG2Segment &out, bool withReferred) {
    // An open length (0xFFFFFFFF) is refused, since no walk can step over such data.
    if (!ReadJBIG2SegmentHeader(s, at, out.header, withReferred) || out.header.length == 0xffffffff ||
        out.header.length > s.size() - out.header.end)
        return false;
    out.data = out.header.end;
    return true;
}

std::uint8_t TJBIG2FieldReader::U8() {
    if (at_ >= size_)
        JBIG2Damaged("JBIG2 segment data ends early");
    return data_[at_++];
}

std::uint16_t TJBIG2FieldReader::U16() {
    // The high byte is read in its own statement because the operands of | may be evaluated in
    // either order.
    const unsigned hi = U8();
    return static_cast<std::uint16_t>(hi << 8 | U8());
}

std::uint32_t TJBIG2FieldReader::U32() {
    const std::uint32_t hi = U16();
    return hi << 16 | U16();
}

TJBIG2RegionInfo ReadJBIG2RegionInfo(TJBIG2FieldReader &r) {
    TJBIG2RegionInfo info;
    const std::uint32_t width = r.U32(), height = r.U32();
    if (width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        height > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        JBIG2Damaged("JBIG2 region of " + std::to_string(width) + " x " + std::to_string(height));
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.x = r.S32();
    info.y = r.S32();
    // Only the low three bits name the operator, and values 5 to 7 have no TJBIG2Op.
    const unsigned op = r.U8() & 7;
    if (op > 4)
        JBIG2Damaged("JBIG2 region with an unknown combination operator");
    info.op = static_cast<TJBIG2Op>(op);
    return info;
}

}  // namespace pdf
