/*
 * Checks the RC4 stream cipher and the AES-128 block cipher against published vectors, and the
 * text-level AES routines that put a 16-byte IV in front and pad the data. fromHex and toHex
 * convert between hex text and raw bytes so that vectors can be written as hex.
 */
#include "pdf/crypt/aes128.h"
#include "pdf/crypt/rc4.h"

#include <gtest/gtest.h>

namespace {

// Reads two hex digits at a time; an odd last digit is dropped.
std::string fromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string toHex(std::string_view bytes) {
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace

// RC4 XORs a key stream into the data, so running it again with the same key gives back the plain
// text.
TEST(RC4, MatchesPublishedVectorsAndIsItsOwnInverse) {
    struct Case { const char *key, *plain, *cipherHex; };
    const Case cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
                          {"Wiki", "pedia", "1021bf0420"},
                          {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
    for (const auto &c : cases) {
        const std::string cipher = pdf::RC4Crypt(c.key, c.plain);
        EXPECT_EQ(toHex(cipher), c.cipherHex) << c.key;
        EXPECT_EQ(pdf::RC4Crypt(c.key, cipher), c.plain);
    }
}

// An empty key returns the data unchanged rather than failing.
TEST(RC4, EmptyKeyLeavesDataUnchanged) { EXPECT_EQ(pdf::RC4Crypt("", "abc"), "abc"); }

TEST(AES128, EncryptsTheFipsVector) {
    // FIPS-197 appendix C.1.
    const std::string key = fromHex("000102030405060708090a0b0c0d0e0f");
    std::array<std::uint8_t, 16> k;
    std::copy(key.begin(), key.end(), k.begin());
    pdf::TTarnwellAES128 aes(k);
    pdf::TTarnwellAES128::Block block;
    const std::string plain = fromHex("00112233445566778899aabbccddeeff");
    std::copy(plain.begin(), plain.end(), block.begin());
    aes.EncryptBlock(block);
    EXPECT_EQ(toHex(std::string(block.begin(), block.end())), "69c4e0d86a7b0430d8cdb78070b4c55a");
    aes.DecryptBlock(block);
    EXPECT_EQ(std::string(block.begin(), block.end()), plain);
}

TEST(AES128, CbcMatchesSp80038aWithFixedIV) {
    // NIST SP 800-38A F.2.1, first two blocks; our text adds one block of padding.
    const std::string key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    // The four words supplied as the IV become its 16 bytes low byte first, so the output begins
    // with the vector's IV. The IV, 32 bytes of data and one padding block make 64 bytes.
    const std::uint32_t ivWords[] = {0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c};
    int next = 0;
    const std::string plain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const std::string out = pdf::AESEncryptText(key, plain, [&] { return ivWords[next++]; });
    ASSERT_EQ(out.size(), 16u + 32u + 16u);
    EXPECT_EQ(toHex(out.substr(0, 48)),
              "000102030405060708090a0b0c0d0e0f"
              "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    EXPECT_EQ(pdf::AESDecryptText(key, out), plain);
}

// Data that fills whole blocks still gets a full padding block: 16 bytes of IV, 16 of data and 16
// of padding make 48.
TEST(AES128, RoundTripOfSixteenBytesIsFortyEightLong) {
    const std::string key(16, 'k');
    const std::string text = "0123456789abcdef";
    const std::string cipher = pdf::AESEncryptText(key, text);
    EXPECT_EQ(cipher.size(), 48u);
    EXPECT_EQ(pdf::AESDecryptText(key, cipher), text);
}

// Text shorter than one block, or holding only the IV, decrypts to empty. Bytes past the last
// whole block are dropped. A key that is not 16 bytes long leaves the data unchanged.
TEST(AES128, DamagedCipherTextNeverReadsPastTheEnd) {
    const std::string key(16, 'k');
    EXPECT_EQ(pdf::AESDecryptText(key, "short"), "");
    EXPECT_EQ(pdf::AESDecryptText(key, std::string(16, 'x')), "");  // IV only
    const std::string cipher = pdf::AESEncryptText(key, "hello");
    EXPECT_EQ(pdf::AESDecryptText(key, cipher + "abc"), "hello");  // trailing partial block dropped
    EXPECT_EQ(pdf::AESDecryptText("short", "data"), "data");
}
