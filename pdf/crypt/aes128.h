#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pdf {

// The AES-128 block cipher (FIPS-197): one key, one 16-byte block at a time.
class TTarnwellAES128 {
public:
    using Block = std::array<std::uint8_t, 16>;

    explicit TTarnwellAES128(const std::array<std::uint8_t, 16> &key);

    void EncryptBlock(Block &block) const;
    void DecryptBlock(Block &block) const;

private:
    std::array<std::uint8_t, 176> roundKeys_;  // 11 round keys of 16 bytes
};

// A source of 32-bit numbers for the initialisation vector; tests pass a fixed one.
using IVSource = std::function<std::uint32_t()>;

// IV + CBC cipher text of Data under the first 16 bytes of Key, padded with 1 to 16 bytes that
// each hold the padding length. The IV is four numbers in 0..16777214, least significant byte first.
// A key shorter than 16 bytes gives the data unchanged.
std::string AESEncryptText(std::string_view key, std::string_view data, const IVSource &iv = {});

// The plain text of IV + CBC cipher text; the padding length is taken from the last byte without
// validation (a value larger than the text leaves it empty). Fewer than 16 bytes give an empty
// result; a trailing part of a block is dropped. A key shorter than 16 bytes gives the data unchanged.
std::string AESDecryptText(std::string_view key, std::string_view data);

}  // namespace pdf
