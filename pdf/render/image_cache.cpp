/*
 * Keeps decoded pictures by key for reuse and counts each one's size as a 24-bit bitmap file. Once
 * that count passes kLimit, the next Add empties the whole cache before storing its picture.
 */
#include "pdf/render/image_cache.h"

namespace pdf {

TPDFImageDecoder *TPDFImageCache::Find(Key key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.get();
}

TPDFImageDecoder *TPDFImageCache::Add(Key key, std::unique_ptr<TPDFImageDecoder> decoder) {
    if (total_ > kLimit)
        Clear();
    const TPDFBitmap &picture = decoder->Picture();
    // The picture as the 24-bit bitmap file it stands for.
    total_ += 54 + static_cast<std::uint64_t>((picture.Width() * 3 + 3) / 4 * 4) * picture.Height();
    auto &slot = entries_[key];
    slot = std::move(decoder);
    return slot.get();
}

void TPDFImageCache::Clear() {
    entries_.clear();
    total_ = 0;
}

}  // namespace pdf
