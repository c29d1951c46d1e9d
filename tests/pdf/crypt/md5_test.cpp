/*
 * Checks the MD5 functions against fixed digests. It also checks that an MD5Context fed in slices
 * and MD5OfStream agree with the one-call digest, and compares the result with md5sum when that
 * tool is installed.
 */
#include "pdf/crypt/md5.h"
#include "support/test_support.h"

#include "platform/stream.h"

#include <gtest/gtest.h>

namespace {

using namespace pdf;

TEST(MD5, VectorsOfRfc1321) {
    const std::pair<std::string, const char *> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto &[text, hex] : cases)
        EXPECT_EQ(DigestToHex(MD5OfText(text)), hex) << text;
    TMD5Digest empty;
    // The overload that fills a caller's TMD5Digest is checked too; DigestToText gives the 16 raw
    // bytes, not hex.
    MD5OfText("", empty);
    EXPECT_EQ(DigestToText(empty), std::string("\xd4\x1d\x8c\xd9\x8f\x00\xb2\x04\xe9\x80\x09\x98\xec\xf8\x42\x7e", 16));
}

TEST(MD5, SlicesGiveTheWholeDigestAndAgreeWithMd5sum) {
    std::string data;
    // Byte i is the low eight bits of i * 131 + (i >> 7), so the data is not one repeated value.
    for (int i = 0; i < 20000; ++i)
        data += static_cast<char>(i * 131 + (i >> 7));
    MD5Context sliced;
    // Slices of 8000 bytes give 8000, 8000 and 4000 bytes; substr shortens the last slice to what
    // is left.
    for (std::size_t at = 0; at < data.size(); at += 8000)
        sliced.Update(std::string_view(data).substr(at, 8000));
    const std::string hex = DigestToHex(sliced.Final());
    EXPECT_EQ(hex, DigestToHex(MD5OfText(data)));

    if (!testsupport::requireTools({"md5sum"}))
        return;
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "data", data);
    ASSERT_EQ(testsupport::runCommand("md5sum '" + (dir / "data").string() + "' > '" + (dir / "sum").string() + "'"), 0);
    // md5sum writes the 32 hex digits first and the file name after them, so only that prefix is
    // compared.
    EXPECT_EQ(testsupport::readFile(dir / "sum").substr(0, 32), hex);
}

}  // namespace

TEST(MD5, OfStreamDigestsTheWholeContentFromTheStart) {
    std::string data;
    for (int i = 0; i < 20000; ++i)
        data += static_cast<char>(i * 7);
    platform::TMemoryStream stream(data);
    stream.Seek(0, platform::soEnd);  // the position does not matter
    // With the stream left at its end, the result must still equal the digest of all 20000 bytes;
    // MD5OfStream returns raw bytes, hence DigestToText.
    EXPECT_EQ(pdf::MD5OfStream(stream), pdf::DigestToText(pdf::MD5OfText(data)));
    platform::TMemoryStream empty;
    EXPECT_EQ(pdf::DigestToHex(pdf::MD5OfText("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(pdf::MD5OfStream(empty), pdf::DigestToText(pdf::MD5OfText("")));
}
