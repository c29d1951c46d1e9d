#include "pdf/base/byte_reader.h"

#include <gtest/gtest.h>

using pdf::ByteReader;

// Big-endian numbers of every width, then reads past the end: zeros, and the cursor stays at the end.
TEST(ByteReader, NumbersAreBigEndianAndReadsPastTheEndGiveZero) {
    const std::string data("\x01\x02\x03\x04\xFF\xFE\x80", 7);
    ByteReader r(data);
    EXPECT_EQ(r.u16(), 0x0102);
    EXPECT_EQ(r.u8(), 0x03);
    r.seek(0);
    EXPECT_EQ(r.u32(), 0x01020304u);
    EXPECT_EQ(r.s16(), -2);
    EXPECT_EQ(r.s8(), -128);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.pos(), data.size());
    r.seek(5);
    EXPECT_EQ(r.u24(), 0xFE8000u) << "a number cut short reads its missing bytes as 0";
    EXPECT_EQ(r.pos(), data.size());
}

// Every way of moving the cursor stops at the end: a seek to an offset read from a damaged table,
// a start position past the data, a skip or take of more than is left.
TEST(ByteReader, TheCursorNeverPassesTheEnd) {
    const std::string data = "abcdef";
    ByteReader r(data, 100);
    EXPECT_EQ(r.pos(), 6u);
    EXPECT_EQ(r.remaining(), 0u);
    r.seek(0xFFFFFFFF);
    EXPECT_EQ(r.pos(), 6u);
    r.seek(2);
    r.skip(SIZE_MAX);
    EXPECT_TRUE(r.atEnd());
    r.seek(4);
    EXPECT_EQ(r.take(10), "ef");
    EXPECT_EQ(r.pos(), 6u);
    r.seek(1);
    EXPECT_EQ(r.offset(3), 0x626364u);
    EXPECT_EQ(r.offset(5), 0u) << "no CFF offset has five bytes";
    EXPECT_EQ(r.pos(), 4u);
}
