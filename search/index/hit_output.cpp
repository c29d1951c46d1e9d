#include "search/index/hit_output.h"

#include "platform/utf8.h"

#include <algorithm>

namespace search {

namespace {

void appendHex(std::string &out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += "\\x";
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
}

// A document's text and a file's name reach the terminal as they are written: an escape sequence
// in them would move the cursor, retitle the window or worse. Control characters (C0, DEL, C1)
// and bytes that are no UTF-8 are written as \xHH.
std::string escaped(const std::string &field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(field, i);
        const std::string_view bytes = std::string_view(field).substr(i, d.length);
        i += d.length;
        if (d.valid && d.cp == '\\')
            out += "\\\\";
        else if (d.valid && d.cp == '\t')
            out += "\\t";
        else if (d.valid && d.cp == '\n')
            out += "\\n";
        else if (!d.valid || d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F))
            appendHex(out, bytes);
        else
            out += bytes;
    }
    return out;
}

// A NUL ends a record in raw output: one inside a field would forge the next.
std::string withoutNul(std::string field) {
    field.erase(std::remove(field.begin(), field.end(), '\0'), field.end());
    return field;
}

}  // namespace

std::string FormatHit(const TSearchHit &hit, bool nulRecords) {
    const std::string page = std::to_string(hit.page);
    if (nulRecords)
        return withoutNul(hit.path) + '\t' + page + '\t' + withoutNul(hit.snippet) + '\0';
    return escaped(hit.path) + '\t' + page + '\t' + escaped(hit.snippet) + '\n';
}

std::string GroupedNumber(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

}  // namespace search
