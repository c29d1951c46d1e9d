/*
 * Keeps freed pixel blocks for reuse. TPixelBuffer takes a block from its pool when one fits and
 * otherwise asks the large-block allocator; on release it gives the block back. The pool keeps the
 * newest blocks within a count and a byte cap and frees the oldest. TKept holds the list and its
 * mutex, so Take, Give and KeptBytes from several threads all go through one lock.
 */
#include "platform/pixel_pool.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/large_block.h"

namespace platform {

namespace {

void freeBlock(std::uint8_t *data, std::size_t capacity) {
    if (data)
        TLargeBlockAllocator<std::uint8_t>().deallocate(data, capacity);
}

}  // namespace

struct TPixelPool::TKept {
    struct TBlock {
        std::uint8_t *data;
        std::size_t capacity;
    };
    std::mutex mutex;
    std::vector<TBlock> blocks;  // oldest first
    std::size_t bytes = 0;
};

TPixelPool::TPixelPool(std::size_t maxBlocks, std::size_t maxBytes)
    : maxBlocks_(maxBlocks), maxBytes_(maxBytes), kept_(std::make_unique<TKept>()) {}

TPixelPool::~TPixelPool() {
    for (const TKept::TBlock &block : kept_->blocks)
        freeBlock(block.data, block.capacity);
}

std::uint8_t *TPixelPool::Take(std::size_t bytes, std::size_t &capacity) {
    const std::lock_guard lock(kept_->mutex);
    std::vector<TKept::TBlock> &blocks = kept_->blocks;
    // The smallest that fits: a page's block is not spent on a small bitmap while the page waits.
    auto best = blocks.end();
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        if (it->capacity >= bytes && it->capacity / 2 <= bytes && (best == blocks.end() || it->capacity < best->capacity))
            best = it;
    if (best == blocks.end())
        return nullptr;
    const TKept::TBlock block = *best;
    blocks.erase(best);
    kept_->bytes -= block.capacity;
    capacity = block.capacity;
    return block.data;
}

void TPixelPool::Give(std::uint8_t *block, std::size_t capacity) {
    std::vector<TKept::TBlock> dropped;
    {
        const std::lock_guard lock(kept_->mutex);
        std::vector<TKept::TBlock> &blocks = kept_->blocks;
        blocks.push_back({block, capacity});
        kept_->bytes += capacity;
        // Drops the oldest first. The block just given is dropped too when it alone passes the
        // byte cap, or when the block cap is zero.
        while (blocks.size() > maxBlocks_ || kept_->bytes > maxBytes_) {
            dropped.push_back(blocks.front());
            kept_->bytes -= blocks.front().capacity;
            blocks.erase(blocks.begin());
        }
    }
    // Unmapping happens outside the lock, so other threads need not wait for it.
    for (const TKept::TBlock &b : dropped)
        freeBlock(b.data, b.capacity);
}

std::size_t TPixelPool::KeptBytes() const {
    const std::lock_guard lock(kept_->mutex);
    return kept_->bytes;
}

TPixelBuffer::TPixelBuffer(std::size_t bytes, std::shared_ptr<TPixelPool> pool) : size_(bytes), pool_(std::move(pool)) {
    // An empty buffer holds no block, so Release has nothing to return.
    if (bytes == 0)
        return;
    if (pool_)
        data_ = pool_->Take(bytes, capacity_);
    if (!data_) {
        data_ = TLargeBlockAllocator<std::uint8_t>().allocate(bytes);
        // A fresh block is exactly the size asked for; a pooled one may be larger.
        capacity_ = bytes;
    }
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer &other) : TPixelBuffer(other.size_, other.pool_) {
    if (size_)
        std::memcpy(data_, other.data_, size_);
}

TPixelBuffer::TPixelBuffer(TPixelBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      pool_(std::move(other.pool_)) {}

// The argument is taken by value, so the old block ends up in Other and goes back when Other is
// destroyed.
TPixelBuffer &TPixelBuffer::operator=(TPixelBuffer other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(pool_, other.pool_);
    return *this;
}

TPixelBuffer::~TPixelBuffer() { Release(); }

void TPixelBuffer::Release() {
    if (!data_)
        return;
    if (pool_)
        pool_->Give(data_, capacity_);
    else
        freeBlock(data_, capacity_);
    data_ = nullptr;
}

bool operator==(const TPixelBuffer &a, const TPixelBuffer &b) {
    // Equal by size and contents only; capacity and pool do not count.
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

}  // namespace platform
