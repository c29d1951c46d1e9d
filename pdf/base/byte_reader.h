#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pdf {

// The engine's one cursor over outside bytes (filters, cross-reference streams, font tables),
// checking its bounds in one place: the position never passes the end, and reads past the end
// give 0 and move nowhere, so a truncated table decodes as empty rather than overrun. Numbers of
// more than one byte are big-endian, as in PDF, CFF and TrueType data.
class ByteReader {
public:
    explicit ByteReader(std::string_view data, std::size_t pos = 0) : data_(data) { seek(pos); }

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    void seek(std::size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }
    void skip(std::size_t n) { seek(n < remaining() ? pos_ + n : data_.size()); }

    // The byte `ahead` places after the cursor, 0 past the end.
    std::uint8_t peek(std::size_t ahead = 0) const {
        return ahead < remaining() ? static_cast<std::uint8_t>(data_[pos_ + ahead]) : 0;
    }
    bool startsWith(std::string_view s) const { return data_.substr(pos_).starts_with(s); }
    // Up to n bytes from the cursor (fewer at the end); the cursor moves past them.
    std::string_view take(std::size_t n) {
        const std::string_view part = data_.substr(pos_, n);
        pos_ += part.size();
        return part;
    }
    std::string_view rest() const { return data_.substr(pos_); }

    std::uint8_t u8() {
        const std::uint8_t b = peek();
        skip(1);
        return b;
    }
    std::int8_t s8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16() {
        const unsigned hi = u8();
        return static_cast<std::uint16_t>((hi << 8) | u8());
    }
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u24() {
        const std::uint32_t hi = u16();
        return (hi << 8) | u8();
    }
    std::uint32_t u32() {
        const std::uint32_t hi = u16();
        return (hi << 16) | u16();
    }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    // An unsigned number of 1 to 4 bytes (a CFF offset); other sizes read nothing and give 0.
    std::uint32_t offset(int bytes) {
        switch (bytes) {
        case 1: return u8();
        case 2: return u16();
        case 3: return u24();
        case 4: return u32();
        default: return 0;
        }
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

}  // namespace pdf
