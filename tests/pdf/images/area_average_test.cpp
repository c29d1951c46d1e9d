// A grey picture brought down by area averages: each new sample the mean of the old ones it
// covers, each weighted by the part of it covered.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pdf/images/bilevel_scaler.h"

namespace pdf {
namespace {

std::string bytes(const std::vector<int> &values) { return std::string(values.begin(), values.end()); }

std::vector<int> values(const std::string &samples) {
    std::vector<int> out;
    for (unsigned char c : samples)
        out.push_back(c);
    return out;
}

TEST(AreaAverage, EachNewSampleTheMeanOfTheAreaItCovers) {
    const struct {
        const char *name;
        int width, height, outWidth, outHeight;
        std::vector<int> in, out;
    } cases[] = {
        {"same size", 3, 2, 3, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // 3 to 2: the middle sample is shared half and half.
        {"three to two across", 3, 1, 2, 1, {0, 255, 255}, {85, 255}},
        {"three to two down", 1, 3, 1, 2, {0, 255, 255}, {85, 255}},
        // 5 to 3: each new sample covers 5/3 old ones.
        {"five to three", 5, 1, 3, 1, {0, 90, 180, 30, 255}, {36, 132, 165}},
        {"both ways", 2, 2, 1, 1, {0, 100, 200, 255}, {139}},
        // Out of range sizes come within 1 and the picture's own.
        {"wanted larger", 2, 1, 5, 0, {10, 20}, {10, 20}},
        {"samples missing", 2, 2, 1, 1, {255}, {0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(values(AreaAverage(bytes(c.in), c.width, c.height, c.outWidth, c.outHeight)), c.out) << c.name;
}

// Whatever the sizes, a flat picture stays flat and the mean of a busy one is kept (up to the
// rounding of each sample): no row or column is lost or counted twice at the joins.
TEST(AreaAverage, KeepsTheMeanOverAnySizes) {
    for (const auto [w, h, ow, oh] : {std::array{621, 877, 596, 842}, std::array{17, 5, 9, 4}, std::array{40, 40, 21, 39}}) {
        std::string flat(static_cast<std::size_t>(w) * h, static_cast<char>(200));
        EXPECT_EQ(AreaAverage(flat, w, h, ow, oh), std::string(static_cast<std::size_t>(ow) * oh, static_cast<char>(200)));
        std::string busy(static_cast<std::size_t>(w) * h, '\0');
        double sum = 0;
        for (std::size_t i = 0; i < busy.size(); ++i) {
            busy[i] = static_cast<char>((i * 37 + i / w * 11) % 256);
            sum += static_cast<unsigned char>(busy[i]);
        }
        const std::string small = AreaAverage(busy, w, h, ow, oh);
        ASSERT_EQ(small.size(), static_cast<std::size_t>(ow) * oh);
        double smallSum = 0;
        for (unsigned char c : small)
            smallSum += c;
        EXPECT_NEAR(smallSum / small.size(), sum / busy.size(), 0.5) << w << " x " << h << " to " << ow << " x " << oh;
    }
}

}  // namespace
}  // namespace pdf
