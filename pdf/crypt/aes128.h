#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pdf {

// The AES block cipher (FIPS-197) with a 128-bit or a 256-bit key: one 16-byte block at a time.
class TTarnwellAES {
public:
    using Block = std::array<std::uint8_t, 16>;

    explicit TTarnwellAES(const std::array<std::uint8_t, 16> &key);
    explicit TTarnwellAES(const std::array<std::uint8_t, 32> &key);

    void EncryptBlock(Block &block) const;
    void DecryptBlock(Block &block) const;

private:
    void Expand(const std::uint8_t *key, int keyWords);

    int rounds_ = 10;
    std::array<std::uint8_t, 240> roundKeys_{};  // up to 15 round keys of 16 bytes
};

using TTarnwellAES128 = TTarnwellAES;

// A source of 32-bit numbers for the initialisation vector; tests pass a fixed one.
using IVSource = std::function<std::uint32_t()>;

// IV + CBC cipher text of Data under the first 32 bytes of Key (AES-256) when it has that many,
// else its first 16 bytes, padded with 1 to 16 bytes that
// each hold the padding length. The IV is four numbers in 0..16777214, least significant byte first.
// A key shorter than 16 bytes gives the data unchanged.
std::string AESEncryptText(std::string_view key, std::string_view data, const IVSource &iv = {});

// The plain text of IV + CBC cipher text (key as for AESEncryptText); the padding length is taken from the last byte without
// validation (a value larger than the text leaves it empty). Fewer than 16 bytes give an empty
// result; a trailing part of a block is dropped. A key shorter than 16 bytes gives the data unchanged.
std::string AESDecryptText(std::string_view key, std::string_view data);

// CBC without padding, the IV given apart: for the key computations of the AES-256 handler. Key
// is 16 or 32 bytes and IV 16 (a zero IV decrypts ECB one block at a time); a trailing part of a
// block is dropped. Another key size gives an empty result.
std::string AESCBCEncryptRaw(std::string_view key, std::string_view iv, std::string_view data);
std::string AESCBCDecryptRaw(std::string_view key, std::string_view iv, std::string_view data);

}  // namespace pdf
