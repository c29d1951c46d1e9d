#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pdf/canvas/matrix.h"

namespace pdf {

// Where the text funnel's runs end, in a grid of square cells, so that a piece finds the run it
// continues among the runs ending near its start instead of among every run of the page (a page of
// plots made of glyphs shows tens of thousands of pieces). Points too far out or not finite are
// kept apart and always looked at.
class TRunEndIndex {
public:
    void Clear();
    void Add(std::uint32_t run, TPDFPoint end);
    void Move(std::uint32_t run, TPDFPoint from, TPDFPoint to);

    // The lowest run for which fits(run) holds among those that may end within reach of at (every
    // run ending closer than reach is looked at); nullopt with none. When the reach covers too many
    // cells to look at, or at is not a finite point, it says so by setting wholePage: the caller
    // looks at every run.
    template <class Fits>
    std::optional<std::uint32_t> FirstNear(TPDFPoint at, double reach, Fits &&fits, bool &wholePage) const {
        wholePage = false;
        std::optional<std::uint32_t> best;
        const auto consider = [&](std::uint32_t run) {
            if ((!best || run < *best) && fits(run)) best = run;
        };
        Range range;
        if (!cells(at, reach, range)) {
            wholePage = true;
            return std::nullopt;
        }
        for (std::int64_t x = range.x0; x <= range.x1; ++x)
            for (std::int64_t y = range.y0; y <= range.y1; ++y)
                if (const auto it = cells_.find(key(x, y)); it != cells_.end())
                    for (const std::uint32_t run : it->second) consider(run);
        for (const std::uint32_t run : apart_) consider(run);
        return best;
    }

private:
    struct Range {
        std::int64_t x0, x1, y0, y1;
    };
    static bool inGrid(TPDFPoint p);
    static std::int64_t cellOf(double v);
    static std::uint64_t key(std::int64_t x, std::int64_t y);
    static bool cells(TPDFPoint at, double reach, Range &range);
    std::vector<std::uint32_t> &listOf(TPDFPoint p);

    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> apart_;
};

}  // namespace pdf
