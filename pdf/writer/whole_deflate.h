#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pdfwriter {

// A zlib stream (Flate with its two-byte header and Adler-32) of bytes held whole: libdeflate's
// whole-buffer coder, which needs no window kept between calls and finds more matches than
// zlib's default level in less time, giving smaller streams.
std::string DeflateWhole(const std::uint8_t *data, std::size_t size);

}  // namespace pdfwriter
