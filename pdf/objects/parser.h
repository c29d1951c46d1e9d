#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reading PDF text into objects: TPDFStructure::ParseObject (structure.h) and the string-token
// decoders the content-stream readers use.
namespace pdf {

// Containers nested deeper than this end the value (nullptr): hostile files must not exhaust the stack.
constexpr int kMaxParseDepth = 256;

namespace chars {
enum : std::uint8_t { White = 1, Delimiter = 2, Digit = 4, Hex = 8 };
constexpr auto kTable = [] {
    struct {
        std::uint8_t c[256]{};
    } t;
    for (unsigned char b : {0, 9, 10, 12, 13, 32})
        t.c[b] |= White;
    for (unsigned char b : std::string_view("%()/<>[]{"))
        t.c[b] |= Delimiter;
    for (int b = '0'; b <= '9'; ++b)
        t.c[b] |= Digit | Hex;
    for (int b = 'a'; b <= 'f'; ++b)
        t.c[b] |= Hex;
    for (int b = 'A'; b <= 'F'; ++b)
        t.c[b] |= Hex;
    return t;
}();
}  // namespace chars

// Bytes 0, 9, 10, 12, 13, 32.
constexpr bool IsPDFWhiteSpace(char c) { return chars::kTable.c[static_cast<unsigned char>(c)] & chars::White; }
// % ( ) / < > [ ] { (the closing brace is not one here).
constexpr bool IsPDFDelimiter(char c) { return chars::kTable.c[static_cast<unsigned char>(c)] & chars::Delimiter; }
constexpr bool IsDecimalDigit(char c) { return chars::kTable.c[static_cast<unsigned char>(c)] & chars::Digit; }
constexpr bool IsHexDigitChar(char c) { return chars::kTable.c[static_cast<unsigned char>(c)] & chars::Hex; }

// The bytes of a literal string token given with its parentheses (escapes, octal, line
// continuation; a bare CR or CR LF becomes LF as in the object parser).
std::string DecodeLiteralString(std::string_view token);
// The bytes of a hexadecimal string token given with its angle brackets: letters and digits
// between them, a "0" added to an odd count, a pair that is no hexadecimal number gives 0.
// Empty for a token without the brackets.
std::string CleanHexString(std::string_view token);

}  // namespace pdf
