/*
 * Converts between a record buffer's fixed-size layout and the compact per-record byte form. Add
 * builds the slot list once per structure and gives each slot its packed start while only fixed
 * slots precede it. Pack and Unpack walk the slots in order, and Find uses those starts to jump
 * straight to a value.
 */
#include "foundation/dataset/record_packing.h"

#include <cstring>

namespace foundation {

namespace {

// LEB128, low seven bits first, with the top bit marking that more bytes follow: 300 becomes 0xAC
// 0x02.
void putLength(std::vector<std::uint8_t> &out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(n));
}

void putBytes(std::vector<std::uint8_t> &out, const void *bytes, std::size_t n) {
    const auto *b = static_cast<const std::uint8_t *>(bytes);
    out.insert(out.end(), b, b + n);
}

}  // namespace

void TRecordPacking::Clear() {
    slots_.clear();
    firstVariable_ = 0;
    fixedLead_ = 0;
}

void TRecordPacking::Add(TKind kind, std::uint32_t offset, std::uint32_t width, int blobIndex) {
    // Only slots added while every earlier one is fixed get a lead. For fixed widths 4 and 8
    // followed by a text, the leads are 0, 5 and 14, and any later slot gets 0.
    const bool fixedSoFar = firstVariable_ == Count();
    slots_.push_back({kind, offset, width, blobIndex, fixedSoFar ? fixedLead_ : 0});
    if (!fixedSoFar)
        return;
    if (kind == TKind::Fixed) {
        fixedLead_ += 1 + width;
        ++firstVariable_;
    }
}

void TRecordPacking::Pack(const std::uint8_t *data, const std::string *strings, std::vector<std::uint8_t> &out) const {
    out.clear();
    for (const TSlot &slot : slots_) {
        if (slot.Kind == TKind::Blob) {
            const std::string &text = strings[slot.BlobIndex];
            putLength(out, text.size());
            putBytes(out, text.data(), text.size());
            continue;
        }
        const std::uint8_t *field = data + slot.Offset;
        if (slot.Kind == TKind::Fixed) {
            putBytes(out, field, 1 + slot.Width);
            continue;
        }
        // Text ends at the first zero byte or at Width, whichever comes first.
        out.push_back(field[0] != 0);
        if (field[0] != 0) {
            const std::size_t n = ::strnlen(reinterpret_cast<const char *>(field + 1), slot.Width);
            putLength(out, n);
            putBytes(out, field + 1, n);
        }
    }
}

void TRecordPacking::Unpack(std::span<const std::uint8_t> packed, std::uint8_t *data, std::string *strings) const {
    const std::uint8_t *p = packed.data();
    for (const TSlot &slot : slots_) {
        // With no bytes, every slot decodes as absent and empty, which gives null fields and
        // cleared blobs.
        const Decoded v = packed.empty() ? Decoded{false, nullptr, 0, nullptr} : decode(slot, p);
        p = v.next;
        if (slot.Kind == TKind::Blob) {
            if (v.size > 0)
                strings[slot.BlobIndex].assign(reinterpret_cast<const char *>(v.bytes), v.size);
            else
                strings[slot.BlobIndex].clear();
            continue;
        }
        std::uint8_t *field = data + slot.Offset;
        field[0] = v.present ? 1 : 0;
        if (v.size > 0)
            std::memcpy(field + 1, v.bytes, v.size);
        // Zeroes the rest of the value area. This needs a text no longer than Width, which the
        // strnlen bound in Pack keeps.
        std::memset(field + 1 + v.size, 0, slot.Width - v.size);
    }
}

}  // namespace foundation
