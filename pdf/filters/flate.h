#pragma once

#include "pdf/filters/decode_limit.h"
#include "pdf/filters/flate_errors.h"

#include <string>
#include <string_view>

// Flate (zlib) compression as the PDF library drives it.
namespace pdf {

// Compressed at the default level; empty for empty input or on any failure.
std::string FlateEncode(std::string_view data);
// Inflated (a zlib header is required); empty for empty input or on any failure, also for a
// stream that is cut short or lacks its checksum: no partial output. The inline-image reader
// relies on a truncated prefix not inflating. Empty too when the output would pass limit.
// expected: the output size when the caller knows it (an image's samples, /DL), else 0; it only
// sizes the output buffer. tooLarge, when given, tells whether the output would pass limit.
std::string FlateDecode(std::string_view data, std::size_t limit = kMaxDecodedSize, std::size_t expected = 0,
                        bool *tooLarge = nullptr);
// For content streams: what did inflate before the stream broke off or went bad, so a slightly
// damaged page still shows what it can. Empty only when nothing inflated or the output would pass limit.
std::string FlateDecodeKeepPrefix(std::string_view data, std::size_t limit = kMaxDecodedSize, std::size_t expected = 0,
                                  bool *tooLarge = nullptr);

// Level index 0..3 = zlib levels 0 (none), 1 (fastest), -1 (default), 9 (best).
int FlateLevelOf(int levelIndex);
// Compressed at the level index's level. Raises ETarnwellCompressionError on a zlib failure.
std::string FlateCompressText(std::string_view data, int levelIndex);
// Raises ETarnwellDecompressionError on a zlib failure, a stream cut short, or output past limit.
std::string FlateDecompressText(std::string_view data, std::size_t limit = kMaxDecodedSize);

}  // namespace pdf
