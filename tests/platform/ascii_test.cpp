/*
 * Checks the ASCII helpers. HexDigitValue maps 0-9 and both cases of a-f to 0-15, and everything
 * else to -1. ParseDecimal accepts only an optional minus followed by digits whose value fits the
 * type.
 */
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(Ascii, HexDigitValues) {
    EXPECT_EQ(platform::HexDigitValue('0'), 0);
    EXPECT_EQ(platform::HexDigitValue('9'), 9);
    EXPECT_EQ(platform::HexDigitValue('a'), 10);
    EXPECT_EQ(platform::HexDigitValue('F'), 15);
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xB0'})
        EXPECT_EQ(platform::HexDigitValue(c), -1) << static_cast<int>(c);
    // A wide code unit whose low byte is a digit is none.
    EXPECT_EQ(platform::HexDigitValue(char32_t{0x0141}), -1);
    EXPECT_EQ(platform::HexDigitValue(char32_t{u'\uFF21'}), -1);
}

TEST(Ascii, DecimalTakesOnlyAWholeInteger) {
    struct Case {
        const char *text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {"0", true, 0},       {"-12", true, -12},   {"9223372036854775807", true, INT64_MAX},
        {"", false, 7},       {" 1", false, 7},     {"1 ", false, 7},
        {"+1", false, 7},     {"1.5", false, 7},    {"9223372036854775808", false, 7},
        {"0x10", false, 7},   {"-", false, 7},
    };
    for (const Case &c : cases) {
        std::int64_t value = 7;
        EXPECT_EQ(platform::ParseDecimal(c.text, value), c.ok) << c.text;
        // On failure ParseDecimal leaves the output at its prior 7, and DecimalOr returns the 7
        // given as its fallback.
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(platform::DecimalOr<std::int64_t>(c.text, 7), c.value) << c.text;
    }
    // The value fits int64 but not int, so the fallback comes back.
    EXPECT_EQ(platform::DecimalOr<int>("40000000000", -1), -1) << "past the type's range";
}
