#include "search/index/packed_page_text.h"

#include <zlib.h>

namespace search {

std::string PackPageText(const std::string &text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(4 + size, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    compress2(reinterpret_cast<Bytef *>(out.data() + 4), &size, reinterpret_cast<const Bytef *>(text.data()),
              static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION);
    out.resize(4 + size);
    return out;
}

std::optional<std::string> UnpackPageText(const std::string &packed) {
    // Never more than the indexer stores a file (and its name row), whatever the length says.
    constexpr std::size_t kMaxPageBytes = std::size_t{16} << 20;
    if (packed.size() < 4)
        return std::nullopt;
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::size_t{static_cast<unsigned char>(packed[static_cast<std::size_t>(i)])} << (8 * i);
    // Deflate makes at most 1032 bytes of one: a length the bytes cannot hold is refused before
    // it is allocated (a row of a few bytes claiming 16 MB).
    if (length > kMaxPageBytes || length / 1032 > packed.size() - 4)
        return std::nullopt;
    std::string text(length, '\0');
    uLongf size = static_cast<uLongf>(length);
    const int rc = uncompress(reinterpret_cast<Bytef *>(text.data()), &size,
                              reinterpret_cast<const Bytef *>(packed.data() + 4), static_cast<uLong>(packed.size() - 4));
    if (rc != Z_OK || size != length)
        return std::nullopt;
    return text;
}

}  // namespace search
