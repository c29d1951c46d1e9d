#include "platform/date_time.h"
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

TEST(Numeric, RoundsHalfToEvenAndSaturates) {
    struct Case { double in; int out; };
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.49, 0}, {1e20, std::numeric_limits<int>::max()},
                          {-1e20, std::numeric_limits<int>::min()}, {std::nan(""), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(platform::RoundToInt(c.in), c.out) << c.in;
}

TEST(Numeric, MulDivRoundsLikeWindows) {
    EXPECT_EQ(platform::MulDiv(9, 96, 72), 12);
    EXPECT_EQ(platform::MulDiv(1, 3, 2), 2);
    EXPECT_EQ(platform::MulDiv(-1, 3, 2), -2);
    EXPECT_EQ(platform::MulDiv(5, 5, 0), -1);
}

TEST(DateTime, EncodesDaysSince1899AndDecodesBack) {
    EXPECT_DOUBLE_EQ(platform::EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(platform::EncodeDateTime(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(platform::EncodeDateTime(2000, 1, 1, 12), 36526.5);
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(platform::EncodeDateTime(2026, 12, 12, 14, 33, 18, 250), y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::array<int, 7>{y, mo, d, h, mi, s, ms}), (std::array<int, 7>{2026, 12, 12, 14, 33, 18, 250}));
}

TEST(DateTime, TimePointRoundTripKeepsMilliseconds) {
    const auto tp = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765550000123LL));
    EXPECT_EQ(platform::ToTimePoint(platform::FromTimePoint(tp)), tp);
}
