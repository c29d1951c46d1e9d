#pragma once
// What every part of the JBIG2 decoder shares: bitmaps counted against the decode's memory limit,
// the work it reports, and the one error that ends a decode.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/images/decode_progress.h"

namespace pdf {

// Ends a decode: damaged or unsupported data, the memory limit or the work budget. The page decoded
// so far stands where the reason allows it.
class TJBIG2Error : public std::runtime_error {
public:
    enum class Kind { Damaged, Unsupported, Memory, Stopped };
    TJBIG2Error(Kind kind, const std::string &what) : std::runtime_error(what), kind_(kind) {}
    Kind GetKind() const { return kind_; }

private:
    Kind kind_;
};

[[noreturn]] inline void JBIG2Damaged(const std::string &what) { throw TJBIG2Error(TJBIG2Error::Kind::Damaged, what); }

// The memory the decode holds, against its limit, and the work it reports to its progress sink.
class TJBIG2Resources {
public:
    TJBIG2Resources(std::size_t limit, TPDFDecodeProgress *progress) : limit_(limit), progress_(progress) {}
    void Take(std::size_t bytes);
    void Give(std::size_t bytes) { used_ -= bytes; }
    // Work about to be done, in pixels; the decode stops when the sink says so.
    void Spend(std::int64_t pixels);
    // A bitmap's pixels about to be coded, with a pixel more per row: a row costs its setting up
    // even when it is empty, and a region of no width can claim billions of rows.
    void SpendRows(std::int64_t width, std::int64_t height) { Spend((std::max<std::int64_t>(width, 0) + 1) * std::max<std::int64_t>(height, 0)); }
    std::size_t Limit() const { return limit_; }

private:
    std::size_t limit_, used_ = 0;
    TPDFDecodeProgress *progress_;
};

// A symbol instance costs about a small glyph's pixels even when its symbol is tiny: a text region
// can claim billions of them on a few bytes, and a dictionary as many symbols.
constexpr std::int64_t kJBIG2InstanceWork = 16;

// A combination operator: how a region's or a symbol's pixels go onto what lies below.
enum class TJBIG2Op { Or = 0, And = 1, Xor = 2, Xnor = 3, Replace = 4 };

// A bilevel bitmap, 1 = black, rows packed most significant bit first; its bytes are counted
// against the decode's memory while it lives.
class TJBIG2Bitmap {
public:
    TJBIG2Bitmap() = default;
    TJBIG2Bitmap(TJBIG2Resources &resources, int width, int height, bool black = false);
    TJBIG2Bitmap(const TJBIG2Bitmap &other);
    TJBIG2Bitmap(TJBIG2Bitmap &&other) noexcept;
    TJBIG2Bitmap &operator=(TJBIG2Bitmap other) noexcept;
    ~TJBIG2Bitmap();

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::size_t Stride() const { return stride_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // 0 outside the bitmap.
    unsigned Get(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_
                   ? (rows_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x >> 3)] >> (7 - (x & 7))) & 1u
                   : 0u;
    }
    void Set(int x, int y, unsigned v) {
        std::uint8_t &b = rows_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x >> 3)];
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
        b = v ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
    }
    const std::uint8_t *Row(int y) const { return rows_.data() + static_cast<std::size_t>(y) * stride_; }
    std::uint8_t *Row(int y) { return rows_.data() + static_cast<std::size_t>(y) * stride_; }

    // Combines source onto this bitmap with its top left at (x, y); what falls outside is dropped.
    void Combine(const TJBIG2Bitmap &source, int x, int y, TJBIG2Op op);
    // The part at (x, y) of the given size; pixels outside this bitmap are white.
    TJBIG2Bitmap Crop(int x, int y, int width, int height) const;
    // Makes the bitmap taller, the new rows of the given colour.
    void GrowTo(int height, bool black);

private:
    TJBIG2Resources *resources_ = nullptr;
    int width_ = 0, height_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> rows_;
};

}  // namespace pdf
