/*
 * Checks SHA-256, SHA-384 and SHA-512 against fixed vectors, AES-256 single blocks and raw CBC,
 * and the object-text AES helpers. It also checks SASLprep's mappings and the revision 6 password
 * hash, file key and Perms check, using values taken from a qpdf-encrypted file. Two local helpers
 * convert between raw bytes and lowercase hex so that expected values can be written as hex.
 */
#include "pdf/crypt/aes128.h"
#include "pdf/crypt/saslprep.h"
#include "pdf/crypt/sha2.h"
#include "pdf/crypt/standard_keys.h"

#include <gtest/gtest.h>

namespace {

// Each byte becomes two lowercase digits, high nibble first: 0xAB gives "ab".
std::string toHex(std::string_view bytes) {
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Reads digit pairs in base 16 with std::stoi; an odd last digit is dropped because i + 1 must
// stay inside, and a non-hex pair makes stoi throw.
std::string fromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

}  // namespace

// FIPS 180-4 examples (NIST's published digests), with the padding edge of one and two tail blocks.
TEST(SHA2, PublishedVectors) {
    // 56 and 112 bytes, 448 and 896 bits. For SHA-512, 112 + 1 + 16 bytes of padding exceed 128,
    // so the padding of m896 needs a second block.
    const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string m896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    const std::string million(1000000, 'a');
    struct Case {
        // Points at the strings above rather than holding a copy, so the cases must not outlive
        // them.
        const std::string *text;
        const char *sha256, *sha384, *sha512;
    };
    const std::string abc = "abc", empty;
    const Case cases[] = {
        {&abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {&empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {&m448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
        {&m896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {&million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const Case &c : cases) {
        // The streamed size tells which case failed without printing a million bytes.
        EXPECT_EQ(toHex(pdf::SHA256OfText(*c.text)), c.sha256) << c.text->size();
        EXPECT_EQ(toHex(pdf::SHA384OfText(*c.text)), c.sha384) << c.text->size();
        EXPECT_EQ(toHex(pdf::SHA512OfText(*c.text)), c.sha512) << c.text->size();
    }
    // 55 and 56 bytes: the last length that fits the first block, and the first that needs two.
    EXPECT_EQ(toHex(pdf::SHA256OfText(std::string(55, 'a'))), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    // 55 + 1 padding byte + 8 length bytes = 64 fills one block; at 56 the total is 65, so a
    // second block holds the length.
    EXPECT_EQ(toHex(pdf::SHA256OfText(std::string(56, 'a'))), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}

TEST(AES256, FipsVectorAndRawCbc) {
    // FIPS-197 appendix C.3.
    const std::string key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::array<std::uint8_t, 32> k;
    std::copy(key.begin(), key.end(), k.begin());
    // A 32-byte key array selects AES-256 here; the block is encrypted in place.
    pdf::TTarnwellAES aes(k);
    pdf::TTarnwellAES::Block block;
    const std::string plain = fromHex("00112233445566778899aabbccddeeff");
    std::copy(plain.begin(), plain.end(), block.begin());
    aes.EncryptBlock(block);
    EXPECT_EQ(toHex(std::string(block.begin(), block.end())), "8ea2b7ca516745bfeafc49904b496089");
    // Decrypting the ciphertext in place must restore the plaintext exactly.
    aes.DecryptBlock(block);
    EXPECT_EQ(std::string(block.begin(), block.end()), plain);

    // SP 800-38A F.2.5 (CBC-AES256), the first two blocks, without padding.
    const std::string key2 = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::string iv = fromHex("000102030405060708090a0b0c0d0e0f");
    const std::string text = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    // Raw CBC adds no padding, so 32 bytes in give 32 bytes out, and decryption returns the input
    // unchanged.
    const std::string cipher = pdf::AESCBCEncryptRaw(key2, iv, text);
    EXPECT_EQ(toHex(cipher), "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
    EXPECT_EQ(pdf::AESCBCDecryptRaw(key2, iv, cipher), text);
    // A 5-byte key gives an empty result.
    EXPECT_EQ(pdf::AESCBCEncryptRaw("short", iv, text), "");
    // The object texts of the AES-256 handler: a 32-byte key round-trips and is not AES-128.
    const std::string object = pdf::AESEncryptText(key2, "stream data");
    EXPECT_EQ(pdf::AESDecryptText(key2, object), "stream data");
    // Decrypting with only the first 16 key bytes must not restore the text.
    EXPECT_NE(pdf::AESDecryptText(key2.substr(0, 16), object), "stream data");
}

TEST(SASLprep, MapsSpacesDropsNothingCharsAndNormalises) {
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {
        {"I\xC2\xADX", "IX"},                           // soft hyphen mapped to nothing
        {"user", "user"},
        {"a\xC2\xA0" "b", "a b"},                       // no-break space
        {"a\xE3\x80\x80" "b", "a b"},                   // ideographic space
        {"\xC2\xAA", "a"},                              // feminine ordinal: compatibility form
        {"\xE2\x85\xA8", "IX"},                         // roman numeral nine
        {"Gru\xCC\x88\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},  // u + combining diaeresis composes
        {"\xEF\xAC\x81" "le", "file"},                  // fi ligature
        {"\xEF\xBC\xA1\xEF\xBC\xA2", "AB"},             // fullwidth letters
        {"e\xCC\xA3\xCC\x82", "\xE1\xBB\x87"},          // e, dot below, circumflex: one letter
        {"e\xCC\x82\xCC\xA3", "\xE1\xBB\x87"},          // the marks in the other order
        {"\xD0\xB8\xCC\x86", "\xD0\xB9"},               // Cyrillic short i
        {"\xFF\xFE", "\xFF\xFE"},                       // not UTF-8: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdf::SASLprep(c.in), c.out) << c.in;
    // Passwords are cut to 127 bytes after preparation: 200 'x' bytes give 127.
    EXPECT_EQ(pdf::PreparedPasswordR6(std::string(200, 'x')).size(), 127u);
}

// The values of an R6 file written by qpdf (--encrypt usr own 256): /U and /O start with the hash
// of their password and validation salt; /UE and /OE hold one file key; /Perms holds P = -4.
TEST(PasswordHash, Revision6OpensQpdfValues) {
    const std::string o = fromHex("2c846d83dcff58649bb2ae3e11c9e88906faf7a60ac5d353dd37ae0af8c2e027547e0b88ad27365ebf929cefec8f7c67");
    const std::string u = fromHex("ed70f9207a33a42a948b838f704cf3a9861b173214fdb0b2653c847a3d4136531c98a05d9f32cab1e3d4efaff6cf4d9f");
    const std::string oe = fromHex("61169cca4080e3c2ec59f40e8cc9aa2701537ebf3f2f9aaa25007c83dae79ac0");
    const std::string ue = fromHex("e2d80d20c4fb8cf7844b49cbefcbb6f0ed6e388eb610124754c25d759dd8c7ea");
    const std::string perms = fromHex("b7cff0a84eef1c588dd1047447cdba12");
    // /U holds the hash in bytes 0 to 31 and the validation salt in bytes 32 to 39; the user hash
    // takes no extra data, so "" is passed.
    EXPECT_EQ(pdf::PasswordHashR6("usr", u.substr(32, 8), "", 6), u.substr(0, 32));
    // The owner hash mixes in all 48 bytes of /U, so it depends on the user entry too.
    EXPECT_EQ(pdf::PasswordHashR6("own", o.substr(32, 8), u, 6), o.substr(0, 32));
    // Passing 5 instead of 6 must change the result, so the revision argument selects a different
    // computation.
    EXPECT_NE(pdf::PasswordHashR6("usr", u.substr(32, 8), "", 5), u.substr(0, 32)) << "revision 5 has no rounds";

    // Either password opens the file and yields the same 32-byte key; owner records which password
    // matched.
    const pdf::TAES256Key user = pdf::AES256FileKey("usr", o, u, oe, ue, 6);
    const pdf::TAES256Key owner = pdf::AES256FileKey("own", o, u, oe, ue, 6);
    ASSERT_EQ(user.fileKey.size(), 32u);
    EXPECT_FALSE(user.owner);
    EXPECT_TRUE(owner.owner);
    EXPECT_EQ(owner.fileKey, user.fileKey);
    // Perms decrypted with the file key must carry the P that is given; another P, or a single
    // flipped bit in Perms, fails.
    EXPECT_TRUE(pdf::PermsMatch(user.fileKey, perms, -4));
    EXPECT_FALSE(pdf::PermsMatch(user.fileKey, perms, -3904)) << "another P";
    std::string tampered = perms;
    tampered[3] ^= 1;
    EXPECT_FALSE(pdf::PermsMatch(user.fileKey, tampered, -4));
    // Matching is exact: empty, case-changed, trailing-space and extended passwords all give no
    // key.
    for (const char *wrong : {"", "USR", "usr ", "own1"})
        EXPECT_TRUE(pdf::AES256FileKey(wrong, o, u, oe, ue, 6).fileKey.empty()) << wrong;
    // A /U cut to 40 bytes keeps the hash and validation salt but not the eight bytes after them,
    // and gives an empty key.
    EXPECT_TRUE(pdf::AES256FileKey("usr", o, u.substr(0, 40), oe, ue, 6).fileKey.empty()) << "short /U";
}
