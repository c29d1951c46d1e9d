#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Pixel buffers one job hands back and takes again. A fresh large block is a new mapping whose
// every page faults on first touch; the pages of a multi-page job and the bands of a large page
// are mostly the same size, so a block kept from the last one costs only its clearing. Safe to use
// from several threads (band workers take their bitmaps from the same pool). Kept blocks go back
// to the system when the pool is destroyed, that is, when the job that owns it and the last buffer
// taken from it are gone.
class TPixelPool {
public:
    // At most this many blocks and bytes are kept (by default enough for a band per core of a
    // large page, or the largest page); a block given back beyond them is freed, the longest kept
    // first.
    static constexpr std::size_t kMaxBlocks = 8;
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    explicit TPixelPool(std::size_t maxBlocks = kMaxBlocks, std::size_t maxBytes = kMaxBytes);
    TPixelPool(const TPixelPool &) = delete;
    TPixelPool &operator=(const TPixelPool &) = delete;
    ~TPixelPool();

    // A kept block of at least bytes and at most twice as many, else nullptr; capacity is its size.
    std::uint8_t *Take(std::size_t bytes, std::size_t &capacity);
    // Keeps the block (of capacity bytes) for a later Take.
    void Give(std::uint8_t *block, std::size_t capacity);
    std::size_t KeptBytes() const;

private:
    // The kept blocks and their lock, out of this header: it is read after C headers that
    // redefine keywords the standard's thread headers use.
    struct TKept;
    const std::size_t maxBlocks_, maxBytes_;
    const std::unique_ptr<TKept> kept_;
};

// A block of bytes for pixels, from a pool when given one (and back to it when freed), else from
// the large-block allocator. Copies take their block from the same pool. Contents start undefined.
class TPixelBuffer {
public:
    TPixelBuffer() = default;
    explicit TPixelBuffer(std::size_t bytes, std::shared_ptr<TPixelPool> pool = nullptr);
    TPixelBuffer(const TPixelBuffer &other);
    TPixelBuffer(TPixelBuffer &&other) noexcept;
    TPixelBuffer &operator=(TPixelBuffer other) noexcept;
    ~TPixelBuffer();

    std::uint8_t *data() { return data_; }
    const std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }

    friend bool operator==(const TPixelBuffer &a, const TPixelBuffer &b);

private:
    void Release();

    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
    std::shared_ptr<TPixelPool> pool_;
};

}  // namespace platform
