/*
 * Converts between bytes and ASCII85 text, whole buffers at a time. Decoding cuts the text down to
 * its base-85 digits, with each "z" spelled out as five "!" digits. Each full five-digit group
 * then becomes a 32-bit value through GroupValue, written as four big-endian bytes by
 * AppendBigEndian. Encoding runs the other way: four bytes at a time become five digits, with
 * short lines joined by CR LF. The stream variant rewinds its source and encodes all of it.
 */
#include "pdf/filters/ascii85.h"

#include "platform/stream.h"

#include <cstdint>

namespace pdf {

namespace {

// Five base-85 digits (each "!".."u") to the value; above 32 bits is reported as 0.
std::uint32_t GroupValue(const char *g, std::uint64_t tooLarge) {
    std::uint64_t v = 0;
    for (int k = 0; k < 5; ++k)
        v = v * 85 + static_cast<std::uint64_t>(g[k] - '!');
    // Whole groups pass 2^32 and padded tail groups pass 0xFFFFFFFF, so any value at or above that
    // bound decodes as four (or fewer) zero bytes.
    return v >= tooLarge ? 0 : static_cast<std::uint32_t>(v);
}

void AppendBigEndian(std::string &out, std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i)
        out += static_cast<char>(v >> (24 - 8 * i));
}

}  // namespace

std::string ASCII85DecodeText(std::string_view text) {
    // Some writers open with the PostScript-style "<~"; the data starts after it. Everything
    // after the next "~" belongs to the end marker or follows it.
    const auto first = text.find_first_not_of(" \t\r\n\f");
    if (first != std::string_view::npos && text.substr(first, 2) == "<~")
        text.remove_prefix(first + 2);
    // With no "~" find gives npos, and substr keeps the whole text.
    text = text.substr(0, text.find('~'));
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        // Five "!" digits make the value 0, so a "z" yields four zero bytes through the same group
        // path.
        if (c == 'z')
            kept.append("!!!!!");
        else if (c >= '!' && c <= 'u')
            kept += c;
    }
    std::string out;
    out.reserve(kept.size() / 5 * 4 + 4);
    const std::size_t whole = kept.size() / 5 * 5;
    for (std::size_t i = 0; i < whole; i += 5)
        AppendBigEndian(out, GroupValue(kept.data() + i, std::uint64_t{1} << 32), 4);
    const std::size_t n = kept.size() - whole;
    // A single leftover digit yields nothing. For example, 12 kept digits give two whole groups (8
    // bytes), and the 2 left over yield 1 byte.
    if (n >= 2) {
        // Padding with the highest digit "u" keeps the dropped low bytes from borrowing into the
        // kept ones.
        char g[5] = {'u', 'u', 'u', 'u', 'u'};
        kept.copy(g, n, whole);
        AppendBigEndian(out, GroupValue(g, 0xFFFFFFFFull), static_cast<int>(n - 1));
    }
    return out;
}

std::string ASCII85EncodeText(std::string_view data) {
    std::string out, line;
    out.reserve(data.size() * 5 / 4 + data.size() / 35 + 8);
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, data.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
        // Only a full group of zeros becomes "z"; a short last group of zeros is written as
        // digits.
        if (n == 4 && v == 0) {
            line += 'z';
        } else {
            char digits[5];
            for (int k = 4; k >= 0; --k) {
                digits[k] = static_cast<char>('!' + v % 85);
                v /= 85;
            }
            // For a group of n bytes, the first n + 1 digits carry those bytes.
            line.append(digits, n + 1);
        }
        if (line.size() > 70) {
            out.append(line).append("\r\n");
            line.clear();
        }
    }
    return out.append(line).append("~>");
}

void ASCII85EncodeStream(platform::TStream &source, platform::TStream &target) {
    // Encoding always starts from position 0, wherever the stream stood.
    source.SetPosition(0);
    target.WriteString(ASCII85EncodeText(source.ReadRest()));
}

}  // namespace pdf
