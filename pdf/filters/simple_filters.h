#pragma once

#include "pdf/filters/decode_limit.h"

#include <string>
#include <string_view>

namespace pdf {

// ASCIIHexDecode: hexadecimal digits up to ">", white space skipped, an odd last digit taken as
// followed by 0; other bytes are dropped.
std::string ASCIIHexDecode(std::string_view data);
// RunLengthDecode: n < 128 copies n + 1 bytes, 128 ends, n > 128 repeats the next byte 257 - n times.
// Empty when the output would pass limit.
std::string RunLengthDecode(std::string_view data, std::size_t limit = kMaxDecodedSize);

}  // namespace pdf
