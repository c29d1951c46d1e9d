#pragma once

#include <string>
#include <string_view>

// Windows code pages named by number, as RTF and other old formats name them.
namespace platform::rtf {

// The code page of an RTF \fcharsetN (0 when the charset says "the document's").
int CodePageOfCharset(int charset);

// Bytes of a Windows code page to UTF-8. Windows-1252 uses the program's own codec; other pages
// go through iconv. An unknown page, or bytes the page cannot decode, fall back to Windows-1252.
std::string DecodeCodePage(std::string_view bytes, int codePage);

}  // namespace platform::rtf
