/*
 * Hands out record storage from a growing list of blocks and tracks used against abandoned bytes,
 * so the store can tell when to compact.
 */
#include "foundation/dataset/record_arena.h"

#include <algorithm>

namespace foundation {

void TRecordArena::Reserve(std::size_t n) {
    blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(n));
    next_ = blocks_.back().get();
    room_ = n;
}

std::uint8_t *TRecordArena::Allocate(std::size_t n) {
    if (n > room_) {
        // The rest of the current block stays unused.
        wasted_ += room_;
        // Counted as used too, so Live stays the sum of the bytes records hold.
        used_ += room_;
        Reserve(std::max(n, kBlockSize));
    }
    std::uint8_t *p = next_;
    next_ += n;
    room_ -= n;
    used_ += n;
    return p;
}

void TRecordArena::Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    room_ = 0;
    used_ = 0;
    wasted_ = 0;
}

}  // namespace foundation
