#include "pdf/images/bilevel_scaler.h"

#include <algorithm>
#include <vector>

namespace pdf {

namespace {

// Where the old samples of one axis fall among the new: with the old sample's length taken as
// `to` units and the new one's as `from` (so that both axes span from * to units), old sample i
// gives `near[i]` units to new sample `first[i]` and the rest of its `to` units to the next.
// Shrinking, an old sample never reaches past the next new one.
struct Overlaps {
    std::vector<int> first;
    std::vector<std::uint32_t> near;
};

Overlaps overlapsOf(int from, int to) {
    Overlaps o;
    o.first.resize(static_cast<std::size_t>(from));
    o.near.resize(static_cast<std::size_t>(from));
    for (int i = 0; i < from; ++i) {
        const std::int64_t start = static_cast<std::int64_t>(i) * to;
        const std::int64_t j = start / from, end = (j + 1) * from;
        o.first[static_cast<std::size_t>(i)] = static_cast<int>(j);
        o.near[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(std::min<std::int64_t>(start + to, end) - start);
    }
    return o;
}

}  // namespace

bool TPDFBilevelScaler::Takes(const TPDFImageFormat &format) {
    return format.BitsPerComponent == 1 && format.ColorKey.empty() && format.ColorSpace != "Indexed" &&
           (format.ImageMask || ComponentsOf(format.ColorSpace) == 1);
}

TPDFBilevelScaler::TPDFBilevelScaler(const TPDFImageFormat &format, int width, int height)
    : blocks_(format, std::clamp(format.Width / std::max(width, 1), 1, 4096),
              std::clamp(format.Height / std::max(height, 1), 1, 4096)),
      out_(blocks_.Format()) {
    out_.Width = std::clamp(width, 1, std::max(out_.Width, 1));
    out_.Height = std::clamp(height, 1, std::max(out_.Height, 1));
}

std::string TPDFBilevelScaler::Finish() {
    const TPDFImageFormat &blocks = blocks_.Format();
    std::string samples = blocks_.Finish();
    if (blocks.Width == out_.Width && blocks.Height == out_.Height)
        return samples;
    return AreaAverage(samples, blocks.Width, blocks.Height, out_.Width, out_.Height);
}

std::string AreaAverage(const std::string &samples, int width, int height, int outWidth, int outHeight) {
    outWidth = std::clamp(outWidth, 1, std::max(width, 1));
    outHeight = std::clamp(outHeight, 1, std::max(height, 1));
    std::string out(static_cast<std::size_t>(outWidth) * outHeight, '\0');
    if (width <= 0 || height <= 0 || samples.size() < static_cast<std::size_t>(width) * height)
        return out;
    const Overlaps columns = overlapsOf(width, outWidth), rows = overlapsOf(height, outHeight);
    // A new sample gathers width * height units of weight, each old sample's value counted by its
    // share: the sums stay exact.
    const std::uint64_t whole = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const auto outW = static_cast<std::size_t>(outWidth);
    // Two new rows at a time (by row % 2) gather the old rows that reach them; the slot past the
    // last column takes the shares that fall outside.
    std::vector<std::uint64_t> across(outW + 1), sums(2 * outW);
    const auto *in = reinterpret_cast<const std::uint8_t *>(samples.data());
    auto *dest = reinterpret_cast<std::uint8_t *>(out.data());
    int done = 0;  // new rows written
    const auto emit = [&](int row) {
        std::uint64_t *sum = sums.data() + static_cast<std::size_t>(row % 2) * outW;
        std::uint8_t *d = dest + static_cast<std::size_t>(row) * outW;
        for (std::size_t x = 0; x < outW; ++x) {
            d[x] = static_cast<std::uint8_t>((sum[x] + whole / 2) / whole);
            sum[x] = 0;
        }
    };
    for (int y = 0; y < height; ++y) {
        std::fill(across.begin(), across.end(), 0);
        const std::uint8_t *row = in + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const auto j = static_cast<std::size_t>(columns.first[static_cast<std::size_t>(x)]);
            const std::uint32_t near = columns.near[static_cast<std::size_t>(x)];
            across[j] += static_cast<std::uint64_t>(row[x]) * near;
            across[j + 1] += static_cast<std::uint64_t>(row[x]) * (static_cast<std::uint32_t>(outWidth) - near);
        }
        const int top = rows.first[static_cast<std::size_t>(y)];
        while (done < top)
            emit(done++);
        const std::uint64_t down[2] = {rows.near[static_cast<std::size_t>(y)],
                                       static_cast<std::uint64_t>(outHeight) - rows.near[static_cast<std::size_t>(y)]};
        for (int k = 0; k < 2 && top + k < outHeight; ++k) {
            if (!down[k])
                continue;
            std::uint64_t *sum = sums.data() + static_cast<std::size_t>((top + k) % 2) * outW;
            for (std::size_t x = 0; x < outW; ++x)
                sum[x] += across[x] * down[k];
        }
    }
    while (done < outHeight)
        emit(done++);
    return out;
}

}  // namespace pdf
