/*
 * Lets band canvases hold layers one at a time and tracks the bytes each holds. Take blocks on the
 * condition variable until no other holder is set. Give clears the holder and wakes waiters. Note
 * keeps a per-holder byte map whose sum is total_ and whose highest total is peak_.
 */
#include "pdf/canvas/layer_memory.h"

#include <algorithm>

namespace pdf {

void TPDFLayerMemory::Take(const void *holder) {
    std::unique_lock lock(mutex_);
    // A canvas that already holds passes at once.
    free_.wait(lock, [this, holder] { return holder_ == nullptr || holder_ == holder; });
    holder_ = holder;
}

void TPDFLayerMemory::Give(const void *holder) {
    {
        std::lock_guard lock(mutex_);
        // A Give from a canvas that is not the holder changes nothing.
        if (holder_ != holder)
            return;
        holder_ = nullptr;
    }
    free_.notify_all();
}

void TPDFLayerMemory::Note(const void *holder, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // A new holder gets a 0 entry here. Noting 100 bytes and then 40 lowers total_ by 60.
    std::size_t &held = held_[holder];
    total_ = total_ - held + bytes;
    held = bytes;
    if (bytes == 0)
        held_.erase(holder);
    peak_ = std::max(peak_, total_);
}

std::size_t TPDFLayerMemory::Peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

}  // namespace pdf
