#pragma once

// The PostScript side of a Type 1 program: eexec and charstring decryption and the tokenizer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharStringKey = 4330;

// Type 1 decryption with the running key starting at key; the first `skip` plain bytes are
// dropped (none when skip is negative).
std::string DecryptType1(std::uint16_t key, int skip, std::string_view data);

bool IsPSWhiteSpace(char c);
bool IsPSDelimiter(char c);
bool IsPSDigit(char c);

// The words that introduce binary data, end the Subrs array and end one Subrs entry.
struct TPSDataWords {
    std::string rd = "RD", nd = "ND", np = "NP";
};

// Skips white space and comments from pos.
void SkipPSWhiteSpace(std::string_view text, std::size_t &pos);
// True when text at pos is the word followed by white space, a delimiter or the end.
bool MatchPSWord(std::string_view text, std::size_t pos, std::string_view word);
// The next token from pos (names "/x", operators "/ps:x", numbers, strings "(..)", hex string
// contents, brackets); empty at the end of the text.
std::string ReadPSToken(std::string_view text, std::size_t &pos, const TPSDataWords &words);

// A tokenized program: the tokens (binary charstrings inline after their RD token) and the Subrs.
struct TPSFontProgram {
    std::vector<std::string> tokens;
    // Subroutine bytes (still encrypted) with the number written before each.
    std::vector<std::pair<int, std::string>> subrs;
    TPSDataWords words;
};

TPSFontProgram ParsePSFontProgram(std::string_view text);

}  // namespace pdf
