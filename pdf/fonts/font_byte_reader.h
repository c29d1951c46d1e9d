#pragma once

#include <cstdint>
#include <string_view>

namespace pdf {

// Big-endian reads over font bytes; past the end every read gives zeros, so truncated tables
// decode as empty rather than overrun.
class TFontByteReader {
public:
    explicit TFontByteReader(std::string_view data, std::size_t pos = 0) : data_(data), pos_(pos) {}

    std::size_t Pos() const { return pos_; }
    std::size_t Size() const { return data_.size(); }
    std::size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void Seek(std::size_t pos) { pos_ = pos; }
    void Skip(std::size_t n) { pos_ = n > Remaining() ? data_.size() + 1 : pos_ + n; }

    std::uint8_t U8() { return pos_ < data_.size() ? static_cast<std::uint8_t>(data_[pos_++]) : (pos_++, 0); }
    std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
    std::uint16_t U16() { const unsigned hi = U8(); return static_cast<std::uint16_t>(hi << 8 | U8()); }
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U24() { const std::uint32_t hi = U16(); return hi << 8 | U8(); }
    std::uint32_t U32() { const std::uint32_t hi = U16(); return hi << 16 | U16(); }
    std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
    // An unsigned offset of 1 to 4 bytes; other sizes read as 0.
    std::uint32_t Offset(int size) {
        switch (size) {
        case 1: return U8();
        case 2: return U16();
        case 3: return U24();
        case 4: return U32();
        default: return 0;
        }
    }
    // Up to n bytes from the current position.
    std::string_view Bytes(std::size_t n) {
        const std::size_t start = pos_ < data_.size() ? pos_ : data_.size();
        const std::string_view out = data_.substr(start, n);
        Skip(n);
        return out;
    }

private:
    std::string_view data_;
    std::size_t pos_;
};

}  // namespace pdf
