/*
 * Walks UTF-8 text one code point at a time and rewrites control characters, bidirectional
 * controls and undecodable bytes as printable escapes.
 */
#include "platform/control_text.h"

#include "platform/utf8.h"

#include <cstdio>

namespace platform {

namespace {

bool bidiControl(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string VisibleControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Decoded d = utf8::decode(text, pos);
        char escape[16];
        if (!d.valid) {
            // An invalid byte is escaped alone and decoding restarts at the next byte, so one bad
            // byte cannot swallow the valid text after it; 0xFF becomes \xff.
            std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(static_cast<unsigned char>(text[pos])));
            out += escape;
            ++pos;
            continue;
        }
        if (d.cp < 0x20 || d.cp == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(d.cp));
            out += escape;
        } else if ((d.cp >= 0x80 && d.cp <= 0x9F) || bidiControl(d.cp)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(d.cp));
            out += escape;
        } else {
            out.append(text.substr(pos, d.length));
        }
        pos += d.length;
    }
    return out;
}

}  // namespace platform
