#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include "pdf/base/bounded_cache.h"
#include "pdf/images/image_decoder.h"

namespace pdf {

// The decoded image XObjects of one render, by object number and generation, so that an image
// placed several times is decoded once. Emptied as a whole when the pictures held pass the limit.
class TPDFImageCache {
public:
    // Object number, generation, and the fill colour a stencil mask was decoded with (-1 for others).
    using Key = std::tuple<std::int32_t, std::int32_t, std::int64_t>;
    static constexpr std::uint64_t kLimit = 100'000'000;

    // The cached decoder; nullptr on a miss. Shared: a display list keeps the decoders it places
    // after the cache let them go.
    std::shared_ptr<TPDFImageDecoder> Find(Key key);
    // Empties the cache when it holds more than the limit, then keeps the decoder under key.
    std::shared_ptr<TPDFImageDecoder> Add(Key key, std::shared_ptr<TPDFImageDecoder> decoder);
    void Clear() { entries_.Clear(); }
    std::size_t Count() const { return entries_.Count(); }

private:
    TBoundedCache<Key, std::shared_ptr<TPDFImageDecoder>, TTupleHash> entries_{{0, kLimit}};
};

}  // namespace pdf
