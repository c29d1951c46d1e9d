#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "pdf/render/outputs/run_end_index.h"

namespace pdf {
namespace {

// The index answers as a look at every run would: the lowest run ending closer than the reach.
std::optional<std::uint32_t> everyRun(const std::vector<TPDFPoint> &ends, TPDFPoint at, double reach) {
    for (std::uint32_t i = 0; i < ends.size(); ++i)
        if (std::hypot(ends[i].x - at.x, ends[i].y - at.y) < reach) return i;
    return std::nullopt;
}

TEST(RunEndIndex, FindsTheLowestRunWithinReachAsALookAtEveryRunWould) {
    const double far = 1e9 + 0.5, inf = std::numeric_limits<double>::infinity();
    // Runs 1 and 3 end at the same spot: 1 is found. Run 0 moved off, run 5 far out of the grid.
    std::vector<TPDFPoint> ends{{10, 10}, {100, 700}, {7.99, 0}, {100, 700}, {-0.01, -0.01}, {far, 5}, {8.0, 0}};
    TRunEndIndex index;
    for (std::uint32_t i = 0; i < ends.size(); ++i) index.Add(i, ends[i]);
    index.Move(0, ends[0], {500, 500});
    ends[0] = {500, 500};
    struct Case {
        const char *name;
        TPDFPoint at;
        double reach;
    };
    const Case cases[] = {
        {"two runs end there: the lower", {100.5, 700}, 2},
        {"a run that moved is found where it is now", {501, 500}, 2},
        {"and no more where it was", {10, 10}, 2},
        {"across a cell border, the nearer first in order", {8.0, 0.5}, 1},
        {"just below zero in both", {0.5, 0.5}, 1},
        {"nothing within reach", {300, 300}, 5},
        {"a zero reach finds nothing", {100, 700}, 0},
        {"a run out of the grid is still looked at", {far - 0.75, 5}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool wholePage = true;
        const auto found = index.FirstNear(
            c.at, c.reach, [&](std::uint32_t i) { return std::hypot(ends[i].x - c.at.x, ends[i].y - c.at.y) < c.reach; },
            wholePage);
        EXPECT_FALSE(wholePage);
        EXPECT_EQ(found, everyRun(ends, c.at, c.reach));
    }
    // A reach over too many cells, or a point not finite: the caller looks at every run.
    for (const auto &[at, reach] : {std::pair<TPDFPoint, double>{{0, 0}, 500}, {{inf, 0}, 1}, {{0, 0}, inf}}) {
        bool wholePage = false;
        EXPECT_FALSE(index.FirstNear(at, reach, [](std::uint32_t) { return true; }, wholePage));
        EXPECT_TRUE(wholePage);
    }
}

}  // namespace
}  // namespace pdf
