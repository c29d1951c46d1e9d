#include "search/index/hit_output.h"

namespace search {

namespace {

std::string escaped(const std::string &field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string FormatHit(const TSearchHit &hit, bool nulRecords) {
    const std::string page = std::to_string(hit.page);
    if (nulRecords)
        return hit.path + '\t' + page + '\t' + hit.snippet + '\0';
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
