#include "pdf/render/paint/image_cache.h"

namespace pdf {

std::shared_ptr<TPDFImageDecoder> TPDFImageCache::Find(Key key) {
    const auto *found = entries_.Find(key);
    return found ? *found : nullptr;
}

std::shared_ptr<TPDFImageDecoder> TPDFImageCache::Add(Key key, std::shared_ptr<TPDFImageDecoder> decoder) {
    const TPDFBitmap &picture = decoder->Picture();
    // The picture as the 24-bit bitmap file it stands for.
    const std::uint64_t bytes = 54 + static_cast<std::uint64_t>((picture.Width() * 3 + 3) / 4 * 4) * picture.Height();
    return entries_.Insert(key, std::move(decoder), bytes);
}

}  // namespace pdf
