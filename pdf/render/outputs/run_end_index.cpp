#include "pdf/render/outputs/run_end_index.h"

#include <algorithm>
#include <cmath>

namespace pdf {

namespace {

// A cell's side in output units: about a word's gap at common sizes, so that a lookup covers a few
// cells.
constexpr double kCell = 8;
// Points farther out than this stay out of the grid (their cells would not fit its keys).
constexpr double kGridReach = 1e9;
// A lookup over more cells than this looks at every run instead.
constexpr std::int64_t kMostCells = 100;

}  // namespace

bool TRunEndIndex::inGrid(TPDFPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < kGridReach && std::abs(p.y) < kGridReach;
}

std::int64_t TRunEndIndex::cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / kCell)); }

std::uint64_t TRunEndIndex::key(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

bool TRunEndIndex::cells(TPDFPoint at, double reach, Range &range) {
    if (!inGrid(at) || !std::isfinite(reach) || reach > kGridReach) return false;
    reach = std::max(reach, 0.0);
    // A cell more on each side: a run just inside the reach is not lost to rounding at a border.
    range = {cellOf(at.x - reach) - 1, cellOf(at.x + reach) + 1, cellOf(at.y - reach) - 1, cellOf(at.y + reach) + 1};
    return (range.x1 - range.x0 + 1) * (range.y1 - range.y0 + 1) <= kMostCells;
}

std::vector<std::uint32_t> &TRunEndIndex::listOf(TPDFPoint p) {
    return inGrid(p) ? cells_[key(cellOf(p.x), cellOf(p.y))] : apart_;
}

void TRunEndIndex::Clear() {
    cells_.clear();
    apart_.clear();
}

void TRunEndIndex::Add(std::uint32_t run, TPDFPoint end) { listOf(end).push_back(run); }

void TRunEndIndex::Move(std::uint32_t run, TPDFPoint from, TPDFPoint to) {
    std::vector<std::uint32_t> &old = listOf(from);
    std::vector<std::uint32_t> &now = listOf(to);
    if (&old == &now) return;
    if (const auto it = std::find(old.begin(), old.end(), run); it != old.end()) old.erase(it);
    now.push_back(run);
}

}  // namespace pdf
