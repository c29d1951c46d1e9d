#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace foundation {

// The packed bytes of a store's records, laid end to end in large blocks: appending a record
// costs no allocation of its own, and a walk over the records in list order reads memory in
// order. Bytes a record gave up (rewritten at another size, deleted) are only counted; the store
// lays its records out afresh when that waste outgrows what is used.
class TRecordArena {
public:
    // Room for n bytes, valid until Clear or until the arena is replaced by a compacted one.
    std::uint8_t *Allocate(std::size_t n);
    // n bytes that no record uses any more.
    void Release(std::size_t n) { wasted_ += n; }
    // Whether laying the records out again would free more than it keeps.
    bool WorthCompacting() const { return wasted_ >= kBlockSize && wasted_ > used_ - wasted_; }
    // The bytes in use.
    std::size_t Live() const { return used_ - wasted_; }
    // One block of exactly n bytes ahead of the next allocations (for a compaction).
    void Reserve(std::size_t n);
    void Clear();

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::uint8_t *next_ = nullptr;
    std::size_t room_ = 0;
    std::size_t used_ = 0;
    std::size_t wasted_ = 0;
};

}  // namespace foundation
