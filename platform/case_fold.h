#pragma once

#include <string>
#include <string_view>

// The one case mapping of the program. It keeps the meaning of the Windows-1252 tables the system
// was built on (a-z, the accented letters à-þ except ÷, š œ ž ÿ; ß and µ stay as they are) and
// extends it to the other European letters a UTF-8 file name may hold (Latin Extended-A, Greek,
// Cyrillic), so that "ä" and "Ä", or "č" and "Č", are the same letter everywhere.
namespace platform {

char32_t UpperCodePoint(char32_t cp);
char32_t LowerCodePoint(char32_t cp);

std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Case-insensitive equality (code point by code point through UpperCodePoint).
bool SameText(std::string_view a, std::string_view b);

// Ordering for lists shown to people (the locale-aware comparison of the string list): letters
// compare by their base letter first (ä with a, ß as ss), then by accent, then lower case before
// upper case; punctuation comes before digits and digits before letters. <0, 0 or >0.
int AnsiCompareStr(std::string_view a, std::string_view b);
// The same without the case level: "Müller" and "MÜLLER" compare equal.
int AnsiCompareText(std::string_view a, std::string_view b);

}  // namespace platform
