#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::utf8 {

// One step of decoding: the code point at s[pos] and the number of bytes it took. A byte that does
// not start a valid sequence (bad lead, bad continuation, overlong, surrogate, > U+10FFFF) gives
// valid = false and length 1, so callers can fall back byte by byte.
struct Decoded {
    char32_t cp;
    std::size_t length;
    bool valid;
};
Decoded decode(std::string_view s, std::size_t pos);

void append(std::string &out, char32_t cp);

// True when the whole text is valid UTF-8.
bool isValid(std::string_view s);

// Where a line's end broke a word that a text joins again ("Versicherungs-" "nehmer"): a
// noncharacter, which Unicode leaves to a program's own use, so no text read from outside holds
// it. The search's tokenizer reads the word whole and each half alone; nothing shows it.
inline constexpr char32_t kJoinedBreak = 0xFDD0;
inline constexpr std::string_view kJoinedBreakText = "\xEF\xB7\x90";

// Number of code points (an invalid byte counts as one).
std::size_t length(std::string_view s);

// Byte offset of the first byte of code point number n (the size when n is past the end).
std::size_t offsetOf(std::string_view s, std::size_t n);

}  // namespace platform::utf8
