#pragma once

#include <string>
#include <string_view>

// Windows-1252, the code page of the files and texts the system exchanged before it spoke UTF-8.
// Lives in platform/ (not foundation/) because the string list below foundation reads text files
// with it; it is the one codec of the whole program.
namespace platform::cp1252 {

// The code point of one Windows-1252 byte (the five unassigned bytes keep their C1 code point).
char32_t toCodePoint(unsigned char byte);

// Windows-1252 bytes to UTF-8.
std::string toUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; characters without a Windows-1252 byte (and invalid bytes) become '?'.
std::string fromUtf8(std::string_view text);

// Text read from outside: valid UTF-8 sequences stay, every byte that is not part of one is read
// as Windows-1252. A leading UTF-8 byte order mark is dropped (a text file's mark).
std::string decodeText(std::string_view bytes);
// The same for a value inside a record or message: every byte is content, a leading
// EF BB BF included.
std::string decodeValue(std::string_view bytes);

}  // namespace platform::cp1252
