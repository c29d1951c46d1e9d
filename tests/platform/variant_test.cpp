/*
 * Tests TVariant conversions. Empty gives "" and 0, strings parse as integers (including "$" hex)
 * and as doubles with a comma, doubles round half to even, and True is -1. Date-times format day
 * first, without the time when it is midnight. Impossible conversions raise EConvertError: Null,
 * non-numbers, values out of range and unknown booleans.
 */
#include "platform/exceptions.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Variant, ConvertsLikeTheClassLibraryWithoutTheLocale) {
    EXPECT_TRUE(TVariant().IsEmpty());
    EXPECT_EQ(TVariant().AsString(), "");
    EXPECT_EQ(TVariant().AsInteger(), 0);
    EXPECT_EQ(TVariant(1.5).AsString(), "1.5");
    EXPECT_EQ(TVariant("42").AsInteger(), 42);
    // "$" marks hex: 0x1F is 31.
    EXPECT_EQ(TVariant("$1F").AsInteger(), 31);
    // A comma is accepted as the decimal separator whatever the locale.
    EXPECT_EQ(TVariant("2,5").AsDouble(), 2.5);
    // 2.5 rounds to the even 2, not up to 3.
    EXPECT_EQ(TVariant(2.5).AsInteger(), 2);  // half to even
    EXPECT_EQ(TVariant(std::int64_t{1} << 40).AsInt64(), std::int64_t{1} << 40);
    EXPECT_EQ(TVariant(true).AsString(), "True");
    EXPECT_EQ(TVariant(true).AsInteger(), -1);
    EXPECT_TRUE(TVariant("true").AsBoolean());
    EXPECT_EQ(TVariant::FromDateTime(EncodeDateTime(2026, 12, 12, 14, 5, 9)).AsString(), "12.12.2026 14:05:09");
    EXPECT_EQ(TVariant::FromDateTime(EncodeDateTime(2026, 1, 2)).AsString(), "02.01.2026");
    EXPECT_EQ(TVariant::FromDateTime(EncodeDateTime(2026, 1, 2)).VarType(), TVarType::DateTime);
}

TEST(Variant, ImpossibleConversionsRaise) {
    EXPECT_THROW(TVariant::Null().AsString(), EConvertError);
    EXPECT_THROW(TVariant::Null().AsInteger(), EConvertError);
    EXPECT_THROW(TVariant("abc").AsInteger(), EConvertError);
    // The number parses but is far too large for an integer.
    EXPECT_THROW(TVariant("1e300").AsInteger(), EConvertError);
    // 2^40 fits in 64 bits but not in AsInteger's range.
    EXPECT_THROW(TVariant(std::int64_t{1} << 40).AsInteger(), EConvertError);
    EXPECT_THROW(TVariant("maybe").AsBoolean(), EConvertError);
    EXPECT_THROW(TVariant(1e300).AsInt64(), EConvertError);
}
