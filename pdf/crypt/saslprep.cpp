/*
 * Prepares passwords by SASLprep: UTF-8 is decoded to code points, non-ASCII spaces become U+0020,
 * some characters are dropped, the text is normalised to form KC with the included tables and
 * encoded back. Normalisation decomposes each code point, stable-sorts runs of combining marks by
 * class, then composes each starter with the characters that follow it. The tables are searched
 * with std::lower_bound, so each must stay sorted by its key.
 */
#include "pdf/crypt/saslprep.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace pdf {

namespace {

#include "pdf/crypt/saslprep_tables.inc"

constexpr std::size_t kMaxPasswordBytes = 127;

std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Sequence length from the lead byte; a continuation byte or a lead of five or more bytes
        // gives -1.
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // Also refuses a sequence cut off by the end of the text.
        if (extra < 0 || i + extra >= text.size())
            return std::nullopt;
        // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes: C3 A9 gives 3 << 6 |
        // 0x29 = U+00E9.
        char32_t cp = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, such as U+00E9 written in three bytes, values above U+10FFFF and
        // surrogates.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

// Writes 1 to 4 bytes by range, for code points up to U+10FFFF.
std::string encodeUtf8(const std::u32string &text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool isNonAsciiSpace(char32_t c) {
    return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isMappedToNothing(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x1806 || (c >= 0x180B && c <= 0x180D) || (c >= 0x200C && c <= 0x200D) ||
           c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

int combiningClass(char32_t c) {
    const auto *end = std::end(kCombiningClasses);
    const auto *it = std::lower_bound(std::begin(kCombiningClasses), end, c,
                                      [](const CombiningClass &e, char32_t v) { return e.cp < v; });
    // Code points not in the table have class 0 and count as starters.
    return it != end && it->cp == c ? it->ccc : 0;
}

void decompose(char32_t c, std::u32string &out) {
    const auto *end = std::end(kDecompositions);
    const auto *it = std::lower_bound(std::begin(kDecompositions), end, c,
                                      [](const Decomposition &e, char32_t v) { return e.from < v; });
    if (it == end || it->from != c) {
        out.push_back(c);
        return;
    }
    // One lookup: the entry's nonzero code points are appended with no further decomposition of
    // them, and zero entries are skipped.
    for (char32_t d : it->to)
        if (d)
            out.push_back(d);
}

std::optional<char32_t> compose(char32_t first, char32_t second) {
    const auto *end = std::end(kCompositions);
    const auto *it = std::lower_bound(std::begin(kCompositions), end, std::pair{first, second},
                                      [](const Composition &e, const std::pair<char32_t, char32_t> &v) {
                                          return e.first < v.first || (e.first == v.first && e.second < v.second);
                                      });
    if (it != end && it->first == first && it->second == second)
        return it->to;
    return std::nullopt;
}

// Compatibility decomposition, canonical order of the marks, then canonical composition.
std::u32string normalizeKC(const std::u32string &text) {
    std::u32string d;
    for (char32_t c : text)
        decompose(c, d);
    for (std::size_t i = 0; i < d.size();) {
        std::size_t j = i;
        // Each run of nonzero-class marks is stable-sorted by class, so marks of equal class keep
        // their order.
        while (j < d.size() && combiningClass(d[j]) != 0)
            ++j;
        std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(j),
                         [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
        // A starter advances by one; a run jumps to its end.
        i = j == i ? i + 1 : j;
    }
    std::u32string out;
    std::optional<std::size_t> starter;
    int lastClass = -1;
    for (char32_t c : d) {
        const int cc = combiningClass(c);
        // lastClass is -1 right after a starter, so the next character may compose with it
        // whatever its class, even another starter.
        if (starter && lastClass < cc) {  // not blocked by a mark of the same or a higher class
            if (const auto composed = compose(out[*starter], c)) {
                // The composed character replaces the starter and c is dropped, leaving lastClass
                // unchanged.
                out[*starter] = *composed;
                continue;
            }
        }
        // A character that did not compose becomes the new starter if its class is 0, else blocks
        // later characters of the same or a lower class.
        if (cc == 0) {
            starter = out.size();
            lastClass = -1;
        } else {
            lastClass = cc;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::string SASLprep(std::string_view utf8) {
    const std::optional<std::u32string> text = decodeUtf8(utf8);
    // Invalid UTF-8 skips the whole preparation.
    if (!text)
        return std::string(utf8);
    std::u32string mapped;
    for (char32_t c : *text) {
        if (isNonAsciiSpace(c))
            mapped.push_back(U' ');
        else if (!isMappedToNothing(c))
            mapped.push_back(c);
    }
    return encodeUtf8(normalizeKC(mapped));
}

std::string PreparedPasswordR6(std::string_view utf8) {
    std::string out = SASLprep(utf8);
    // The cut counts bytes, not characters.
    if (out.size() > kMaxPasswordBytes)
        out.resize(kMaxPasswordBytes);
    return out;
}

}  // namespace pdf
