/*
 * Converts between Windows-1252 bytes and UTF-8. Bytes 0x80..0x9F go through a 32-entry table, and
 * every other byte equals its code point. The reverse direction searches the same table, and the
 * decoders keep valid UTF-8 while reading stray bytes as Windows-1252.
 */
#include "platform/cp1252.h"

#include "platform/utf8.h"

#include <array>

namespace platform::cp1252 {

namespace {
// 0x80..0x9F; the other bytes are their own code point (Latin-1).
constexpr std::array<char16_t, 32> highControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the byte for a code point, or -1 when Windows-1252 has none; the table is searched by
// index, so entry i stands for byte 0x80 + i.
int byteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < highControls.size(); ++i)
        if (highControls[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}
}  // namespace

char32_t toCodePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? highControls[byte - 0x80] : byte;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        utf8::append(out, toCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string fromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Decoded d = utf8::decode(text, pos);
        // An invalid sequence and an unmappable code point both produce a single '?'.
        const int b = d.valid ? byteOf(d.cp) : -1;
        out += b < 0 ? '?' : static_cast<char>(b);
        pos += d.length;
    }
    return out;
}

std::string decodeText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return decodeValue(bytes);
}

std::string decodeValue(std::string_view bytes) {
    // Text that is already wholly valid UTF-8 is returned unchanged, without the per-byte loop.
    if (utf8::isValid(bytes))
        return std::string(bytes);
    std::string out;
    // Extra room because each byte from 0x80 up turns into two or three UTF-8 bytes.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const utf8::Decoded d = utf8::decode(bytes, pos);
        if (d.valid)
            out.append(bytes.substr(pos, d.length));
        else
            utf8::append(out, toCodePoint(static_cast<unsigned char>(bytes[pos])));
        pos += d.length;
    }
    return out;
}

}  // namespace platform::cp1252
