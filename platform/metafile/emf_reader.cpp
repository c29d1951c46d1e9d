/*
 * Reads enhanced metafiles from a byte block. TEmfReader checks the 88-byte header record, copies
 * its fields into TEmfHeader, then hands out one TEmfRecord per call to Next. Each record is a
 * view into the block, not a copy. Every field read goes through Require, so a bad offset or count
 * raises EMetafileError instead of reading past the record. The free functions decode the variable
 * parts of poly, polypoly and bitmap records on top of these checked accessors.
 */
#include "platform/metafile/emf_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::metafile {

namespace {

// Assembles four bytes little-endian. The top byte is widened before its shift: promoted to int, a
// byte of 0x80 or more shifted by 24 would overflow.
std::uint32_t Le32(const std::uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

void TEmfRecord::Require(std::size_t offset, std::uint64_t count, std::uint64_t itemSize) const {
    // Counts come from the file: in 64 bits neither product nor sum can wrap.
    if (itemSize != 0 && count > (std::uint64_t{1} << 32)) throw EMetafileError("Record field out of range");
    // The offset test comes first so data.size() - offset cannot underflow. Example: a 12-byte
    // record accepts offset 8 with one 4-byte item (4 ≤ 4) and rejects offset 10 (4 > 2).
    if (offset > data.size() || count * itemSize > data.size() - offset)
        throw EMetafileError("Record field out of range");
}

std::uint32_t TEmfRecord::U32(std::size_t offset) const {
    Require(offset, 1, 4);
    return Le32(data.data() + offset);
}

std::int16_t TEmfRecord::I16(std::size_t offset) const {
    Require(offset, 1, 2);
    // Little-endian, then reinterpreted as signed: bytes FE FF give 0xFFFE, that is -2.
    return static_cast<std::int16_t>(data[offset] | (data[offset + 1] << 8));
}

// The raw 32 bits taken as an IEEE single, read through U32 so the same range check applies.
float TEmfRecord::F32(std::size_t offset) const { return std::bit_cast<float>(U32(offset)); }

XForm TEmfRecord::Transform(std::size_t offset) const {
    // All six floats are checked at once, so a short record raises before any of them is read.
    Require(offset, 6, 4);
    return {F32(offset), F32(offset + 4), F32(offset + 8), F32(offset + 12), F32(offset + 16), F32(offset + 20)};
}

TEmfReader::TEmfReader(std::span<const std::uint8_t> block) : block_(block) {
    // 88 bytes is the header record without its extensions. The view h covers only those bytes, so
    // reads past offset 84 raise.
    if (block.size() < 88) throw EMetafileError("Not an enhanced metafile");
    TEmfRecord h{Le32(block.data()), block.first(88)};
    const std::uint32_t size = Le32(block.data() + 4);
    // The declared size must cover the base part, stay 4-aligned and lie inside the block; the
    // signature sits at offset 40.
    if (h.type != EMR_HEADER || size < 88 || size % 4 != 0 || size > block.size() || h.U32(40) != kEmfSignature)
        throw EMetafileError("Not an enhanced metafile");
    header_.boundsLeft = h.I32(8);
    header_.boundsTop = h.I32(12);
    header_.boundsRight = h.I32(16);
    header_.boundsBottom = h.I32(20);
    header_.frameLeft = h.I32(24);
    header_.frameTop = h.I32(28);
    header_.frameRight = h.I32(32);
    header_.frameBottom = h.I32(36);
    header_.bytes = h.U32(48);
    header_.records = h.U32(52);
    header_.handles = h.U16(56);
    header_.deviceWidth = h.I32(72);
    header_.deviceHeight = h.I32(76);
    header_.deviceWidthMm = h.I32(80);
    header_.deviceHeightMm = h.I32(84);
    // Computed in 64 bits and clamped, so a negative millimetre count gives 0 rather than
    // overflowing. This value is used unless the extension below agrees.
    header_.deviceWidthUm = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{header_.deviceWidthMm} * 1000, 0, INT32_MAX));
    header_.deviceHeightUm = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{header_.deviceHeightMm} * 1000, 0, INT32_MAX));
    // LibreOffice writes 119 mm for a page of 119.59 mm and the exact size in the extension: the
    // reference resolution from whole millimetres would scale its pictures by half a percent.
    if (size >= 108) {
        const TEmfRecord ext{h.type, block.first(108)};
        // Accepts micrometres within a millimetre of the rounded value: 119 mm and 119590 um
        // differ by 590 and agree. A zero or negative field never agrees.
        const auto agrees = [](std::int32_t um, std::int32_t mm) {
            return um > 0 && std::abs(std::int64_t{um} - std::int64_t{mm} * 1000) < 1000;
        };
        if (agrees(ext.I32(100), header_.deviceWidthMm) && agrees(ext.I32(104), header_.deviceHeightMm)) {
            header_.deviceWidthUm = ext.I32(100);
            header_.deviceHeightUm = ext.I32(104);
        }
    }
    // Bytes past the header's byte count are cut off. A count below the header size, or reaching
    // the block's end, is ignored and the whole block is read.
    if (header_.bytes >= size && header_.bytes < block_.size()) block_ = block_.first(header_.bytes);
    // Enumeration starts right after the header record, at its declared size.
    pos_ = size;
}

bool TEmfReader::Next(TEmfRecord &record) {
    // This is also the state after EMR_EOF or a truncation, since both move pos_ to the end.
    if (pos_ >= block_.size()) return false;
    const std::size_t left = block_.size() - pos_;
    if (left < 8) {
        truncated_ = true;
        pos_ = block_.size();
        return false;
    }
    const std::uint32_t size = Le32(block_.data() + pos_ + 4);
    // A bad size ends enumeration for good, because the next record's start cannot be found
    // without it.
    if (size < 8 || size % 4 != 0 || size > left) {
        truncated_ = true;
        pos_ = block_.size();
        return false;
    }
    record.type = Le32(block_.data() + pos_);
    // The record includes its type and size fields, and stays valid only while the block does.
    record.data = block_.subspan(pos_, size);
    pos_ += size;
    // Anything after EMR_EOF is ignored without marking the file truncated.
    if (record.type == EMR_EOF) pos_ = block_.size();
    return true;
}

std::vector<PointD> ReadPoints(const TEmfRecord &record, std::size_t countOffset, bool small) {
    const std::uint32_t count = record.U32(countOffset);
    const std::size_t first = countOffset + 4, item = small ? 4 : 8;
    // Checked before reserve, so a huge count raises instead of allocating. Example: a count at 24
    // with 16-bit points puts point i at 28 + 4i.
    record.Require(first, count, item);
    std::vector<PointD> points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = first + i * item;
        if (small) points.push_back({static_cast<double>(record.I16(at)), static_cast<double>(record.I16(at + 2))});
        else points.push_back({static_cast<double>(record.I32(at)), static_cast<double>(record.I32(at + 4))});
    }
    return points;
}

std::vector<std::vector<PointD>> ReadPolyPoints(const TEmfRecord &record, bool small) {
    // type, size, bounds (16), nPolys, cptl, counts, points
    const std::uint32_t polys = record.U32(24);
    const std::uint32_t total = record.U32(28);
    // Both the count array and the whole point array are checked before any count is summed or any
    // point is read.
    record.Require(32, polys, 4);
    const std::size_t first = 32 + std::size_t{polys} * 4, item = small ? 4 : 8;
    record.Require(first, total, item);
    // Summed in 64 bits so the counts cannot wrap to match the total; once they equal it, every
    // point read lies in the checked range. Example: counts 3 and 4, total 7, 32-bit points from
    // 40 to 96.
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < polys; ++i) sum += record.U32(32 + i * 4);
    if (sum != total) throw EMetafileError("Point counts do not add up");
    std::vector<std::vector<PointD>> figures(polys);
    std::size_t at = first;
    for (std::uint32_t i = 0; i < polys; ++i) {
        const std::uint32_t n = record.U32(32 + i * 4);
        figures[i].reserve(n);
        for (std::uint32_t k = 0; k < n; ++k, at += item) {
            if (small) figures[i].push_back({static_cast<double>(record.I16(at)), static_cast<double>(record.I16(at + 2))});
            else figures[i].push_back({static_cast<double>(record.I32(at)), static_cast<double>(record.I32(at + 4))});
        }
    }
    return figures;
}

Dib ReadRecordDib(const TEmfRecord &record, std::size_t fixedSize, std::uint32_t offBmi, std::uint32_t cbBmi,
                  std::uint32_t offBits, std::uint32_t cbBits, std::vector<std::uint8_t> *alpha) {
    if (alpha) alpha->clear();
    // Offsets below FixedSize would overlap the record's fixed fields; 12 bytes is the smallest
    // DIB header.
    if (offBmi < fixedSize || offBits < fixedSize || cbBmi < 12) throw EMetafileError("Bitmap outside its record");
    record.Require(offBmi, cbBmi, 1);
    record.Require(offBits, cbBits, 1);
    // Header and bits are joined into one packed DIB, since in the record they may be separated by
    // a gap.
    std::vector<std::uint8_t> packed(record.data.begin() + offBmi, record.data.begin() + offBmi + cbBmi);
    packed.insert(packed.end(), record.data.begin() + offBits, record.data.begin() + offBits + cbBits);
    Dib dib;
    try {
        dib = LoadPackedDib(packed);
    } catch (const EDibError &e) {
        // Rethrown as EMetafileError so a bad bitmap is skipped like any other bad record.
        throw EMetafileError(e.what());
    }
    // Only a header of 40 bytes or more with 32 bits per pixel (offset 14) and compression 0
    // (offset 16) gets its fourth bytes read.
    if (alpha && cbBmi >= 40 && record.U16(offBmi + 14) == 32 && record.U32(offBmi + 16) == 0) {
        // Rows of 4-byte pixels; a positive height stores them bottom-up.
        const std::int32_t height = record.I32(offBmi + 8);
        const std::size_t w = dib.Width(), h = dib.Height(), row = w * 4;
        // Too few bits for the decoded size: the DIB is returned with Alpha left empty.
        if (packed.size() < cbBmi + h * row) return dib;
        alpha->resize(w * h);
        for (std::size_t y = 0; y < h; ++y) {
            // Flips bottom-up storage so Alpha is top row first: with a positive height of 3,
            // output row 0 reads stored row 2.
            const std::size_t src = height > 0 ? h - 1 - y : y;
            const std::uint8_t *p = packed.data() + cbBmi + src * row;
            for (std::size_t x = 0; x < w; ++x) (*alpha)[y * w + x] = p[x * 4 + 3];
        }
    }
    return dib;
}

}  // namespace platform::metafile
