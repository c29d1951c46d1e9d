/*
 * Bilevel bitmaps whose bytes stay counted against the decode's memory limit. Take charges a
 * bitmap's bytes when it is built, copied or grown, and the destructor gives them back; a move
 * carries the count over. Combine clips a source to this bitmap and merges it byte by byte, with a
 * whole-byte path when the source's x is a multiple of 8 and a bit-shifting path otherwise. Crop
 * and GrowTo build on Combine and Take.
 */
#include "pdf/images/jbig2_bitmap.h"

#include <algorithm>
#include <utility>

namespace pdf {

void TJBIG2Resources::Take(std::size_t bytes) {
    // The room left is computed so that it cannot wrap. Comparing bytes against it avoids the
    // overflow that used_ + bytes could cause.
    if (bytes > limit_ - std::min(used_, limit_))
        throw TJBIG2Error(TJBIG2Error::Kind::Memory, "JBIG2 image needs more than " + std::to_string(limit_ >> 20) + " MB");
    used_ += bytes;
}

void TJBIG2Resources::Spend(std::int64_t pixels) {
    // The decode stops as soon as Advance reports false.
    if (!Advance(progress_, pixels))
        throw TJBIG2Error(TJBIG2Error::Kind::Stopped, "JBIG2 decode stopped at the work limit");
}

namespace {

// For example, a width of 9 gives 2 bytes.
std::size_t strideOf(int width) { return (static_cast<std::size_t>(width) + 7) / 8; }

// Eight bits of a row starting at bit position at (any alignment); bits past the row's bytes are 0.
std::uint8_t bitsAt(const std::uint8_t *row, std::size_t bytes, std::int64_t at) {
    // For example, at = 13 reads bits 13 to 20: byte 1 shifted by 5, filled from byte 2. The cast
    // drops the bits that hi shifted past.
    const auto i = static_cast<std::size_t>(at >> 3);
    const int shift = static_cast<int>(at & 7);
    const unsigned hi = i < bytes ? row[i] : 0u, lo = i + 1 < bytes ? row[i + 1] : 0u;
    return static_cast<std::uint8_t>(shift ? (hi << shift | lo >> (8 - shift)) : hi);
}

std::uint8_t combineByte(std::uint8_t below, std::uint8_t above, TJBIG2Op op) {
    switch (op) {
    case TJBIG2Op::Or:
        return below | above;
    case TJBIG2Op::And:
        return below & above;
    case TJBIG2Op::Xor:
        return below ^ above;
    case TJBIG2Op::Xnor:
        return static_cast<std::uint8_t>(~(below ^ above));
    case TJBIG2Op::Replace:
        break;
    }
    // Replace takes the source byte whole.
    return above;
}

}  // namespace

TJBIG2Bitmap::TJBIG2Bitmap(TJBIG2Resources &resources, int width, int height, bool black)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_(strideOf(width_)) {
    // Sizes have already been clamped to 0. The bytes are charged before anything is allocated, so
    // a refusal throws first.
    const std::size_t bytes = stride_ * static_cast<std::size_t>(height_);
    resources.Take(bytes);
    resources_ = &resources;
    rows_.assign(bytes, black ? 0xff : 0);
}

TJBIG2Bitmap::TJBIG2Bitmap(const TJBIG2Bitmap &other)
    : width_(other.width_), height_(other.height_), stride_(other.stride_) {
    // A default-built source has nothing counted, and its copy charges nothing either.
    if (other.resources_) {
        other.resources_->Take(other.rows_.size());
        resources_ = other.resources_;
    }
    rows_ = other.rows_;
}

TJBIG2Bitmap::TJBIG2Bitmap(TJBIG2Bitmap &&other) noexcept
    : resources_(std::exchange(other.resources_, nullptr)), width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)), stride_(std::exchange(other.stride_, 0)), rows_(std::move(other.rows_)) {
    other.rows_.clear();
}

// The parameter is copied or moved before the swap. The old contents leave with it and are given
// back by its destructor.
TJBIG2Bitmap &TJBIG2Bitmap::operator=(TJBIG2Bitmap other) noexcept {
    std::swap(resources_, other.resources_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(stride_, other.stride_);
    std::swap(rows_, other.rows_);
    return *this;
}

TJBIG2Bitmap::~TJBIG2Bitmap() {
    if (resources_)
        resources_->Give(rows_.size());
}

void TJBIG2Bitmap::Combine(const TJBIG2Bitmap &source, int x, int y, TJBIG2Op op) {
    // The clip is done in 64 bits so that x plus the source's width cannot overflow an int.
    const std::int64_t left = std::max<std::int64_t>(x, 0), right = std::min<std::int64_t>(std::int64_t{x} + source.width_, width_);
    const std::int64_t top = std::max<std::int64_t>(y, 0), bottom = std::min<std::int64_t>(std::int64_t{y} + source.height_, height_);
    if (left >= right || top >= bottom)
        return;
    // This also holds for negative multiples of 8, such as −8.
    const bool aligned = (x & 7) == 0;
    const std::int64_t lastByte = (right - 1) >> 3;
    // The mask keeps the bits up to right − 1 in the last byte. For right = 13 it is 0xF8; for a
    // multiple of 8 it is 0xFF.
    const auto lastMask = static_cast<std::uint8_t>(0xffu << ((8 - (right & 7)) & 7));
    for (std::int64_t row = top; row < bottom; ++row) {
        std::uint8_t *to = Row(static_cast<int>(row));
        const std::uint8_t *from = source.Row(static_cast<int>(row - y));
        if (aligned) {
            // Each destination byte takes one source byte whole (the last one masked): the common
            // case of a region placed on the page at a byte boundary.
            const std::int64_t shift = std::int64_t{x} >> 3;
            for (std::int64_t b = left >> 3; b <= lastByte; ++b) {
                const std::uint8_t mask = b == lastByte ? lastMask : 0xff;
                std::uint8_t &d = to[static_cast<std::size_t>(b)];
                d = static_cast<std::uint8_t>((d & ~mask) | (combineByte(d, from[static_cast<std::size_t>(b - shift)], op) & mask));
            }
            continue;
        }
        for (std::int64_t at = left; at < right;) {
            // One destination byte at a time: the source's bits that land in it, masked to the
            // part of the byte the source covers.
            const std::int64_t byteStart = at & ~std::int64_t{7}, byteEnd = std::min(byteStart + 8, right);
            const int first = static_cast<int>(at - byteStart), count = static_cast<int>(byteEnd - at);
            // For example, at = 10 and right = 13 give first 2 and count 3, so the mask is 0x38.
            // The source bits are shifted right by first to line up with it.
            const auto mask = static_cast<std::uint8_t>((0xffu >> first) & (0xffu << (8 - first - count)));
            const std::uint8_t bits = static_cast<std::uint8_t>(bitsAt(from, source.stride_, at - x) >> first);
            std::uint8_t &b = to[static_cast<std::size_t>(byteStart >> 3)];
            b = static_cast<std::uint8_t>((b & ~mask) | (combineByte(b, bits, op) & mask));
            at = byteEnd;
        }
    }
}

TJBIG2Bitmap TJBIG2Bitmap::Crop(int x, int y, int width, int height) const {
    // This needs a bitmap that has resources. Placing this bitmap at (−x, −y) brings the requested
    // part to the origin, and whatever this bitmap does not cover stays white.
    TJBIG2Bitmap out(*resources_, width, height);
    out.Combine(*this, -x, -y, TJBIG2Op::Replace);
    return out;
}

void TJBIG2Bitmap::GrowTo(int height, bool black) {
    // The bitmap never shrinks.
    if (height <= height_)
        return;
    const std::size_t more = stride_ * static_cast<std::size_t>(height - height_);
    // The bytes are charged before resizing. Because rows are stored one after another with a
    // fixed stride, the new rows simply follow at the end.
    resources_->Take(more);
    rows_.resize(rows_.size() + more, black ? 0xff : 0);
    height_ = height;
}

}  // namespace pdf
