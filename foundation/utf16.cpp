/*
 * Converts between UTF-8 and UTF-16, turning each byte the UTF-8 decoder rejects into a lone low
 * surrogate and such surrogates back into bytes.
 */
#include "foundation/utf16.h"

#include "platform/utf8.h"


namespace foundation::utf16 {

namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr char16_t EscapeBase = 0xDC00;  // lone surrogates U+DC80..U+DCFF carry stray bytes

}  // namespace

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // Each input byte yields at most one UTF-16 unit, a four-byte sequence giving two, so this
    // reserve is always enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(text, i);
        if (!d.valid) {
            // For byte 0xFF this gives 0xDCFF, which ToUtf8 turns back into 0xFF.
            out += static_cast<char16_t>(EscapeBase | static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        i += d.length;
        char32_t cp = d.cp;
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // E.g. U+1F600: 0xF600 after subtracting, 0xF600 >> 10 = 0x3D gives 0xD83D, 0xF600 &
            // 0x3FF = 0x200 gives 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // A valid pair is checked first, so a high surrogate followed by a unit in U+DC80..U+DCFF
        // combines rather than yielding an escaped byte.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            platform::utf8::append(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            // The byte is written raw, not encoded, which restores the original stray byte.
            out += static_cast<char>(u & 0xFF);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            platform::utf8::append(out, Replacement);
        } else {
            platform::utf8::append(out, u);
        }
    }
    return out;
}

}  // namespace foundation::utf16
