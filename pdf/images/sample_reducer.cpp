#include "pdf/images/sample_reducer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace pdf {

namespace {

int componentsOf(const TPDFImageFormat &f) { return f.ImageMask ? 1 : ComponentsOf(f.ColorSpace); }

bool deviceSpace(const std::string &name) { return name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK"; }

// The set bits of each byte value (a table: the build targets machines without a bit-count instruction).
constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned i = 0; i < 256; ++i)
        counts[i] = static_cast<std::uint8_t>(std::popcount(i));
    return counts;
}();

// The set bits in [from, to) of a packed row (from < to).
unsigned countBits(const std::uint8_t *row, int from, int to) {
    const int first = from / 8, last = (to - 1) / 8;
    const unsigned head = 0xffu >> (from % 8), tail = (0xffu << (7 - (to - 1) % 8)) & 0xffu;
    if (first == last)
        return kBitCounts[row[first] & head & tail];
    unsigned n = kBitCounts[row[first] & head] + kBitCounts[row[last] & tail];
    for (int i = first + 1; i < last; ++i)
        n += kBitCounts[row[i]];
    return n;
}

}  // namespace

TPDFSampleReducer::TPDFSampleReducer(const TPDFImageFormat &format, int fx, int fy)
    : in_(format), out_(format), fx_(std::max(1, fx)), fy_(std::max(1, fy)), comps_(componentsOf(format)), average_(format.ColorKey.empty()),
      palette_(average_ && format.ColorSpace == "Indexed" && deviceSpace(format.Base)) {
    out_.Width = (in_.Width + fx_ - 1) / fx_;
    out_.Height = (in_.Height + fy_ - 1) / fy_;
    out_.BitsPerComponent = 8;
    out_.Coverage = in_.ImageMask;
    // Palette colours are averaged in the base space, which the reduced samples are in.
    if (palette_) {
        comps_ = ComponentsOf(in_.Base);
        out_.ColorSpace = in_.Base;
        out_.Base.clear();
        out_.Lookup.clear();
        out_.HighIndex = -1;
        out_.Decode.clear();
    }
    average_ = average_ && (palette_ || in_.ColorSpace != "Indexed");
    const int bits = in_.BitsPerComponent;
    // Picked samples keep their raw values: the Decode range that mapped 0..2^bits-1 now maps 0..255
    // the same way (16-bit samples were always read by their high byte).
    if (!average_ && bits < 8) {
        const double maxRaw = (1 << bits) - 1;
        const bool given = in_.Decode.size() >= static_cast<std::size_t>(2 * comps_);
        out_.Decode.assign(static_cast<std::size_t>(2 * comps_), 0.0);
        for (int c = 0; c < comps_; ++c) {
            const double low = given ? in_.Decode[2 * c] : 0.0;
            const double high = given ? in_.Decode[2 * c + 1] : in_.ColorSpace == "Indexed" ? maxRaw : 1.0;
            out_.Decode[2 * c] = low;
            out_.Decode[2 * c + 1] = low + (high - low) * 255.0 / maxRaw;
        }
    }
    const std::size_t rowSamples = static_cast<std::size_t>(out_.Width) * comps_;
    values_.resize(static_cast<std::size_t>(in_.Width) * comps_);
    sums_.assign(rowSamples, 0);
    samples_.assign(rowSamples * static_cast<std::size_t>(out_.Height), '\0');
}

// One byte per sample: 16-bit samples by their high byte; 1-, 2- and 4-bit samples stretched to
// 0..255 when they are averaged, else as they are; palette indexes as their colours (an index
// past the palette as black, as the image shows it).
void TPDFSampleReducer::Unpack(const std::uint8_t *packed) {
    const int bits = in_.BitsPerComponent;
    if (palette_) {
        const unsigned maxRaw = (1u << std::min(bits, 8)) - 1;
        const bool given = in_.Decode.size() >= 2;
        const auto comps = static_cast<std::size_t>(comps_);
        const auto *lookup = reinterpret_cast<const std::uint8_t *>(in_.Lookup.data());
        const std::uint8_t black[4] = {0, 0, 0, static_cast<std::uint8_t>(comps == 4 ? 255 : 0)};
        for (int x = 0; x < in_.Width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            unsigned raw = bits == 16   ? packed[2 * x]
                           : bits == 8 ? packed[x]
                                       : (packed[bit / 8] >> (8 - bits - bit % 8)) & maxRaw;
            double decoded = raw;
            if (given)
                decoded = in_.Decode[0] + raw * (in_.Decode[1] - in_.Decode[0]) / maxRaw;
            long index = std::isfinite(decoded) ? std::lround(decoded) : -1;
            index = std::min<long>(index, in_.HighIndex);
            const std::size_t at = static_cast<std::size_t>(index) * comps;
            const bool inside = index >= 0 && at + comps <= in_.Lookup.size();
            std::copy_n(inside ? lookup + at : black, comps, values_.begin() + static_cast<std::ptrdiff_t>(x * comps));
        }
        return;
    }
    const std::size_t n = values_.size();
    if (bits == 8) {
        std::copy_n(packed, n, values_.begin());
    } else if (bits == 16) {
        for (std::size_t i = 0; i < n; ++i)
            values_[i] = packed[2 * i];
    } else {
        const unsigned mask = (1u << bits) - 1, stretch = average_ ? 255 / mask : 1;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t bit = i * bits;
            values_[i] = static_cast<std::uint8_t>(((packed[bit / 8] >> (8 - bits - bit % 8)) & mask) * stretch);
        }
    }
}

void TPDFSampleReducer::AddRow(const std::uint8_t *packed) {
    if (rowsAdded_ >= in_.Height)
        return;
    const int y = rowsAdded_++;
    const int groupRow = y / fy_, inGroup = y % fy_;
    const int groupRows = std::min(fy_, in_.Height - groupRow * fy_);
    if (!average_) {
        if (inGroup != std::min(fy_ / 2, groupRows - 1))
            return;
        Unpack(packed);
        auto *out = reinterpret_cast<std::uint8_t *>(samples_.data()) +
                    static_cast<std::size_t>(groupRow) * out_.Width * comps_;
        for (int gx = 0; gx < out_.Width; ++gx) {
            const int x = gx * fx_ + std::min(fx_ / 2, in_.Width - gx * fx_ - 1);
            std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(x) * comps_, comps_, out + gx * comps_);
        }
        return;
    }
    if (in_.BitsPerComponent == 1 && comps_ == 1 && !palette_) {
        // One bit a sample: a block's sum is its set bits, counted a byte at a time.
        for (int gx = 0; gx < out_.Width; ++gx)
            sums_[gx] += 255 * countBits(packed, gx * fx_, gx * fx_ + std::min(fx_, in_.Width - gx * fx_));
        if (inGroup == groupRows - 1)
            Emit(groupRow);
        return;
    }
    Unpack(packed);
    const std::uint8_t *v = values_.data();
    std::uint32_t *sum = sums_.data();
    for (int gx = 0; gx < out_.Width; ++gx, sum += comps_) {
        const int width = std::min(fx_, in_.Width - gx * fx_);
        for (int x = 0; x < width; ++x, v += comps_)
            for (int c = 0; c < comps_; ++c)
                sum[c] += v[c];
    }
    if (inGroup == groupRows - 1)
        Emit(groupRow);
}

// The block row's averages; a block's rows the data did not reach count as zeros.
void TPDFSampleReducer::Emit(int groupRow) {
    const int groupRows = std::min(fy_, in_.Height - groupRow * fy_);
    auto *out = reinterpret_cast<std::uint8_t *>(samples_.data()) + static_cast<std::size_t>(groupRow) * out_.Width * comps_;
    const std::uint32_t *sum = sums_.data();
    for (int gx = 0; gx < out_.Width; ++gx) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min(fx_, in_.Width - gx * fx_) * groupRows);
        for (int c = 0; c < comps_; ++c, ++sum, ++out)
            *out = static_cast<std::uint8_t>((*sum + n / 2) / n);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
}

std::string TPDFSampleReducer::Finish() {
    if (average_ && rowsAdded_ > 0 && rowsAdded_ < in_.Height && rowsAdded_ % fy_ != 0)
        Emit((rowsAdded_ - 1) / fy_);
    rowsAdded_ = in_.Height;
    return std::move(samples_);
}

}  // namespace pdf
