#include "pdf/writer/text_links.h"

#include <array>

namespace pdfwriter {

namespace {

constexpr std::array<std::u16string_view, 3> kPrefixes = {u"http://", u"ftp://", u"mailto:"};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(std::u16string_view text, std::size_t at, std::u16string_view prefix) {
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[at + i]) != prefix[i])
            return false;
    return true;
}

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (Lower(c) >= u'a' && Lower(c) <= u'f'); }

void AppendEscaped(std::string &out, unsigned byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

}  // namespace

std::vector<TTextLink> FindTextLinks(std::u16string_view text) {
    std::vector<TTextLink> links;
    for (const auto prefix : kPrefixes) {
        for (std::size_t at = 0; at < text.size();) {
            if (!StartsWithNoCase(text, at, prefix)) {
                ++at;
                continue;
            }
            if (at > 0 && text[at - 1] != u' ') {
                at += prefix.size();  // inside a word: passed over
                continue;
            }
            std::size_t end = text.find(u' ', at + prefix.size());
            if (end == std::u16string_view::npos)
                end = text.size();
            links.push_back({at, end - at});
            at = end;
        }
    }
    return links;
}

std::string EncodeUri(std::u16string_view address) {
    std::string out;
    for (std::size_t i = 0; i < address.size(); ++i) {
        char32_t c = address[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < address.size() && address[i + 1] >= 0xDC00 && address[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (address[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // a lone surrogate
        if (c > 0x20 && c < 0x7F && c != u'%') {
            out += static_cast<char>(c);
        } else if (c == u'%' && i + 2 < address.size() && IsHex(address[i + 1]) && IsHex(address[i + 2])) {
            out += '%';
        } else if (c < 0x80) {
            AppendEscaped(out, c);
        } else if (c < 0x800) {
            AppendEscaped(out, 0xC0 | c >> 6);
            AppendEscaped(out, 0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            AppendEscaped(out, 0xE0 | c >> 12);
            AppendEscaped(out, 0x80 | (c >> 6 & 0x3F));
            AppendEscaped(out, 0x80 | (c & 0x3F));
        } else {
            AppendEscaped(out, 0xF0 | c >> 18);
            AppendEscaped(out, 0x80 | (c >> 12 & 0x3F));
            AppendEscaped(out, 0x80 | (c >> 6 & 0x3F));
            AppendEscaped(out, 0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace pdfwriter
