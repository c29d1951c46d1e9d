#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pdf {

// A cursor over outside bytes that checks its bounds in one place: reads past the end give 0 and
// move nowhere, so the parsers and decoders built on it never index outside their input.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}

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
    std::uint8_t next() {
        const std::uint8_t b = peek();
        skip(1);
        return b;
    }
    bool startsWith(std::string_view s) const { return data_.substr(pos_).starts_with(s); }
    // Up to n bytes from the cursor (fewer at the end); the cursor moves past them.
    std::string_view take(std::size_t n) {
        const std::string_view part = data_.substr(pos_, n);
        pos_ += part.size();
        return part;
    }
    std::string_view rest() const { return data_.substr(pos_); }

    std::uint16_t u16be() {
        const unsigned hi = next();
        return static_cast<std::uint16_t>((hi << 8) | next());
    }
    std::uint32_t u32be() {
        const std::uint32_t hi = u16be();
        return (hi << 16) | u16be();
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

}  // namespace pdf
