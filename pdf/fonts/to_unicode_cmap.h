#pragma once

// ToUnicode CMaps: the text of character codes, for text output.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// Codes First to Last map to Target, the following codes to Target with its last UTF-16 unit
// counted up (a bfchar entry is a range of one code).
struct TUnicodeRange {
    std::uint32_t First = 0, Last = 0;
    std::u16string Target;
};

// Ranges a CMap may add; more entries than this are ignored.
constexpr std::size_t kMaxUnicodeRanges = 1u << 18;

// Appends the mappings of a decoded ToUnicode CMap: every bfrange section first (a target is a
// hex string or an array of hex strings, one per code), then every bfchar section, so that a
// later entry (and every bfchar entry) wins. Without a codespace range nothing is read.
void ParseToUnicodeCMap(std::string_view text, std::vector<TUnicodeRange> &ranges);

// The text of a code as UTF-8 from the last range that holds it; empty when none does.
std::string UnicodeOfCode(const std::vector<TUnicodeRange> &ranges, std::uint32_t code);

// The text of each code 0 to 255 (UTF-8).
std::array<std::string, 256> MapUnicodeRanges(const std::vector<TUnicodeRange> &ranges);

}  // namespace pdf
