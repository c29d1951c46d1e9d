/*
 * Maps letters to upper and lower case and orders text with a fixed table of Latin-1, Latin
 * Extended-A, Greek and Cyrillic ranges, the same in every locale. The case maps walk caseRanges;
 * the whole-text mappers apply them to each valid UTF-8 code point and copy bytes that do not
 * decode. The comparisons weigh each text on three levels (base letter, accented upper-case
 * letter, case) and only look at the next level on a tie, ending with a byte comparison for
 * case-sensitive order.
 */
#include "platform/case_fold.h"

#include "platform/utf8.h"

#include <vector>

namespace platform {

namespace {

// OddOnly ranges hold their lower case at odd code points, e.g. U+0101 raises to U+0100; EvenOnly
// the reverse.
enum Parity { All, OddOnly, EvenOnly };
struct CaseRange {
    char32_t first, last;
    int delta;  // lower -> upper
    Parity parity;
};

// Lower-case ranges and how far their upper case lies.
constexpr CaseRange caseRanges[] = {
    {0x0061, 0x007A, -32, All},       {0x00E0, 0x00F6, -32, All},  {0x00F8, 0x00FE, -32, All},
    {0x00FF, 0x00FF, 0x178 - 0xFF, All},
    {0x0101, 0x012F, -1, OddOnly},    {0x0133, 0x0137, -1, OddOnly}, {0x013A, 0x0148, -1, EvenOnly},
    {0x014B, 0x0177, -1, OddOnly},    {0x017A, 0x017E, -1, EvenOnly},
    {0x03B1, 0x03C1, -32, All},       {0x03C2, 0x03C2, -31, All},  {0x03C3, 0x03CB, -32, All},
    {0x0430, 0x044F, -32, All},       {0x0450, 0x045F, -80, All},
};

bool inRange(const CaseRange &r, char32_t cp) {
    if (cp < r.first || cp > r.last)
        return false;
    return r.parity == All || (r.parity == OddOnly) == ((cp & 1) == 1);
}

// A sequence that does not decode is copied as the byte at pos, then skipped by the decoder's
// length.
template <typename Map>
std::string mapText(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const utf8::Decoded d = utf8::decode(s, pos);
        if (d.valid)
            utf8::append(out, map(d.cp));
        else
            out += s[pos];
        pos += d.length;
    }
    return out;
}

// The base letter of an accented Latin-1 letter (upper case), 0 for none; "ß" expands to "SS".
constexpr char latin1Base[] = "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUYT\0";  // U+00C0..U+00DF

struct Weights {
    std::vector<std::uint32_t> primary, accent, cases;
};

// The three comparison levels of one text.
Weights weigh(std::string_view s) {
    Weights w;
    for (std::size_t pos = 0; pos < s.size();) {
        const utf8::Decoded d = utf8::decode(s, pos);
        pos += d.length;
        const char32_t cp = d.valid ? d.cp : 0xFFFD;
        const char32_t upper = UpperCodePoint(cp);
        char32_t base = upper;
        // A zero entry, such as the one for U+00D7, keeps the upper-case code point as its own
        // base.
        if (upper >= 0xC0 && upper <= 0xDF && latin1Base[upper - 0xC0] != '\0')
            base = static_cast<unsigned char>(latin1Base[upper - 0xC0]);
        else if (upper == 0x160 || upper == 0x17D || upper == 0x178 || upper == 0x152)
            base = upper == 0x160 ? 'S' : upper == 0x17D ? 'Z' : upper == 0x178 ? 'Y' : 'O';
        std::uint32_t weight;
        // ß adds two primary weights but only one accent and one case entry, so it sorts with "ss"
        // at the first level.
        if (cp == 0xDF) {  // ß sorts as ss
            w.primary.push_back(0x200 + 'S');
            weight = 0x200 + 'S';
        } else if (base >= 'A' && base <= 'Z') {
            weight = 0x200 + base;
        } else if (base >= '0' && base <= '9') {
            weight = 0x100 + base;
        } else {
            // Non-letters below 0x80 keep their value, putting ASCII punctuation before digits
            // (0x100+), letters (0x200+) and all other code points (0x1000+).
            weight = base < 0x80 ? base : 0x1000 + base;
        }
        w.primary.push_back(weight);
        w.accent.push_back(upper);
        // Example: "e" and "é" tie on primary 0x245, then "e" sorts first since 'E' (0x45) is
        // below U+00C9; "a" precedes "A" since its case entry is 0.
        w.cases.push_back(cp == upper ? 1 : 0);  // lower case first
    }
    return w;
}

int compareLevel(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    // On a common prefix the shorter list sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compare(std::string_view a, std::string_view b, bool withCase) {
    const Weights wa = weigh(a), wb = weigh(b);
    if (int c = compareLevel(wa.primary, wb.primary))
        return c;
    if (int c = compareLevel(wa.accent, wb.accent))
        return c;
    if (!withCase)
        return 0;
    if (int c = compareLevel(wa.cases, wb.cases))
        return c;
    // Texts equal on every level are ordered by their bytes, so only identical texts give 0.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

// The first matching range wins; e.g. U+00FF raises to U+0178 and final sigma U+03C2 to U+03A3.
char32_t UpperCodePoint(char32_t cp) {
    for (const CaseRange &r : caseRanges)
        if (inRange(r, cp))
            return static_cast<char32_t>(static_cast<int>(cp) + r.delta);
    return cp;
}

// Reverses the table by subtracting each delta and checking the result lies in that range's lower
// case; U+03A3 thus lowers through the σ range to U+03C3.
char32_t LowerCodePoint(char32_t cp) {
    for (const CaseRange &r : caseRanges) {
        const char32_t lower = static_cast<char32_t>(static_cast<int>(cp) - r.delta);
        // Final sigma has no upper case of its own; Σ lowers to σ.
        if (r.first == 0x03C2)
            continue;
        if (inRange(r, lower))
            return lower;
    }
    return cp;
}

std::string AnsiUpperCase(std::string_view s) { return mapText(s, UpperCodePoint); }
std::string AnsiLowerCase(std::string_view s) { return mapText(s, LowerCodePoint); }

// Compares code point by code point after raising both, with no accent folding; bytes that do not
// decode must match exactly at the same place, and both texts must end together.
bool SameText(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const utf8::Decoded da = utf8::decode(a, i), db = utf8::decode(b, j);
        if (da.valid != db.valid)
            return false;
        if (da.valid ? UpperCodePoint(da.cp) != UpperCodePoint(db.cp) : a[i] != b[j])
            return false;
        i += da.length;
        j += db.length;
    }
    return i == a.size() && j == b.size();
}

int AnsiCompareStr(std::string_view a, std::string_view b) { return compare(a, b, true); }
// Stops after the accent level, so texts differing only in case compare equal.
int AnsiCompareText(std::string_view a, std::string_view b) { return compare(a, b, false); }

}  // namespace platform
