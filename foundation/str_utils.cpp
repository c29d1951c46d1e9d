/*
 * Implements the shared UTF-8 text helpers. Case-insensitive replacement walks the text one
 * decoded character at a time and compares upper-cased code points, so matches start only on
 * character boundaries. StripHtml chains exact replacement, that case-insensitive replacement, tag
 * cutting and trimming in a fixed order. The escape codec uses one table in both directions, and
 * time stamps are counted in days.
 */
#include "foundation/str_utils.h"

#include "platform/case_fold.h"
#include "platform/guid.h"
#include "platform/utf8.h"

#include <cmath>

namespace foundation {

using platform::utf8::decode;

std::uint32_t ElfHash(std::string_view s) {
    std::uint32_t h = 0;
    for (const char c : s) {
        // Each byte shifts the hash four bits left; any bits that reach the top nibble are folded
        // back in at bit 4 and then cleared, which keeps the result below 2^28. Example: for "A",
        // h becomes 65 and no fold happens.
        h = (h << 4) + static_cast<unsigned char>(c);
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

std::uint32_t NewGuidHash() {
    const std::string guid = platform::CreateGuidString();
    // Skips the first character and keeps the next 36, the GUID text inside the braces.
    return ElfHash(std::string_view(guid).substr(1, 36));
}

namespace {
// Every byte up to 32 counts, which covers the control characters and the blank; UTF-8 bytes of
// non-ASCII characters are above 127 and are never trimmed.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trimmed(std::string_view s) {
    std::size_t first = 0, last = s.size();
    while (first < last && isBlankOrControl(s[first]))
        ++first;
    while (last > first && isBlankOrControl(s[last - 1]))
        --last;
    return std::string(s.substr(first, last - first));
}

// Case-sensitive replacement of every occurrence, left to right, without overlaps.
std::string replaceExact(std::string_view s, std::string_view find, std::string_view replace) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    // The search resumes after the whole match, so hits never overlap: three CRLF pairs in a row
    // hold one match of two pairs and come out as two pairs.
    for (std::size_t hit; (hit = s.find(find, pos)) != std::string_view::npos; pos = hit + find.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(replace);
    }
    out.append(s.substr(pos));
    return out;
}

// The steps of StripHtml that drop or decode a fixed text, in their order.
struct HtmlReplacement {
    std::string_view find, replace;
};
// Applied in this order through the case-insensitive ReplaceAllText, so "<BR>" is dropped too;
// &amp; runs before &lt;, so "&amp;lt;" turns into "&lt;" and is then dropped.
constexpr HtmlReplacement htmlReplacements[] = {
    {"<br>", ""}, {"<b>", ""}, {"</b>", ""}, {"&quot;", ""}, {"&amp;", "&"}, {"&lt;", ""}, {"&nbsp;", " "},
};
}  // namespace

void StripHtml(std::string &s) {
    // Halving runs first, on the raw text, so a line-break pair separated from another only by a
    // tag that is cut later stays doubled.
    s = replaceExact(s, "\r\n\r\n", "\r\n");
    for (const HtmlReplacement &r : htmlReplacements)
        ReplaceAllText(s, r.find, r.replace);
    // Each pass searches from the start again and cuts the first '<' through the next '>'; a '<'
    // with no '>' after it ends the loop, and that '<' and everything after it stay in the text.
    for (std::size_t open; (open = s.find('<')) != std::string::npos;) {
        const std::size_t close = s.find('>', open);
        if (close == std::string::npos)
            break;
        s.erase(open, close - open + 1);
    }
    s = trimmed(s);
}

std::string ShortenString(const std::string &s, int maxLen) {
    if (maxLen < 0)
        maxLen = 0;
    const std::size_t max = static_cast<std::size_t>(maxLen);
    // Lengths count UTF-8 characters, and offsetOf turns a character count into a byte offset, so
    // a multibyte character is never split. Example: "abcdef" with maxLen 4 gives "ab..", maxLen 1
    // gives ".", and a negative maxLen acts as 0 and gives "" for any non-empty s.
    if (platform::utf8::length(s) <= max)
        return s;
    // Below two characters there is no room for the text, only for as many dots as fit.
    if (max < 2)
        return std::string(max, '.');
    return s.substr(0, platform::utf8::offsetOf(s, max - 2)) + "..";
}

int PosEx(std::string_view subStr, std::string_view s, int offset) {
    if (subStr.empty() || s.empty() || offset < 1)
        return 0;
    // This is the last 1-based position where subStr can still start; a larger offset returns 0
    // without searching. Example: PosEx("b", "abcb", 3) has last 4, searches from index 2 and
    // returns 4.
    const auto last = static_cast<long long>(s.size()) - static_cast<long long>(subStr.size()) + 1;
    if (offset > last)
        return 0;
    const std::size_t hit = s.find(subStr, static_cast<std::size_t>(offset - 1));
    return hit == std::string_view::npos ? 0 : static_cast<int>(hit + 1);
}

void Explode(std::string_view separator, std::string_view text, int maxCount, std::vector<std::string> &parts,
             int padTo) {
    parts.clear();
    // A character 0 ends the text.
    text = text.substr(0, text.find('\0'));
    // Empty text or a negative maxCount returns no parts at all and also skips the padding below.
    if (text.empty() || maxCount < 0)
        return;
    // An empty separator keeps the whole text as the single part.
    if (separator.empty()) {
        parts.emplace_back(text);
    } else {
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t hit = text.find(separator, pos);
            // maxCount 0 means no limit; with maxCount n, the n-th part takes the rest of the
            // text, separators included. Example: "," in "a,b,c" with maxCount 2 gives "a" and
            // "b,c". A separator at the very end adds no empty part, because the loop stops once
            // pos reaches the end; a separator at the start gives an empty first part.
            if (hit == std::string_view::npos ||
                (maxCount > 0 && parts.size() + 1 == static_cast<std::size_t>(maxCount))) {
                parts.emplace_back(text.substr(pos));
                break;
            }
            parts.emplace_back(text.substr(pos, hit - pos));
            pos = hit + separator.size();
        }
    }
    // resize pads with empty strings and also drops any parts beyond padTo.
    if (padTo > 0)
        parts.resize(static_cast<std::size_t>(padTo));
}

void ReplaceAllText(std::string &s, std::string_view find, std::string_view replace) {
    if (!find.empty())
        s = FastReplaceText(s, find, replace);
}

namespace {
// Length in bytes of a case-insensitive match of find at s[pos], 0 when there is none. Invalid
// bytes only match themselves.
std::size_t matchAt(std::string_view s, std::size_t pos, std::string_view find) {
    std::size_t i = pos, j = 0;
    while (j < find.size()) {
        if (i >= s.size())
            return 0;
        const auto a = decode(s, i), b = decode(find, j);
        // Valid characters match when their upper-case code points agree. Each string is stepped
        // by its own character lengths, so a match may span a different number of bytes in s than
        // in find; the caller advances by the count returned here.
        const bool same = a.valid && b.valid ? platform::UpperCodePoint(a.cp) == platform::UpperCodePoint(b.cp)
                                             : !a.valid && !b.valid && s[i] == find[j];
        if (!same)
            return 0;
        i += a.length;
        j += b.length;
    }
    return i - pos;
}
}  // namespace

std::string FastReplaceText(std::string_view s, std::string_view find, std::string_view replace) {
    if (s.empty())
        return {};
    // This compares byte lengths, so a find longer than s in bytes leaves s unchanged.
    if (find.empty() || find.size() > s.size())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        // A match is replaced and skipped whole, so replaced text is never searched again.
        // Example: "aXbx" with find "x" and replace "-" gives "a-b-".
        if (const std::size_t n = matchAt(s, pos, find)) {
            out.append(replace);
            pos += n;
            continue;
        }
        // On a miss one whole character is copied, so the next match attempt starts on a character
        // boundary.
        const std::size_t step = decode(s, pos).length;
        out.append(s.substr(pos, step));
        pos += step;
    }
    return out;
}

std::string CollapseBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // A blank is kept only when the output does not already end in one; tabs and other white space
    // are left alone. Example: "  a   b" gives " a b".
    for (const char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

namespace {
// Escaped character and its letter after "%".
struct Escape {
    char plain, code;
};
// One table serves both directions: EscapeValue looks up by plain, UnescapeValue by code.
constexpr Escape escapes[] = {{'\0', '0'}, {'\n', 'n'}, {'\r', 'c'}, {'%', '%'}};
}  // namespace

std::string EscapeValue(std::string_view s) {
    // The explicit length 4 keeps character 0 in the set, which a plain literal would end at. Text
    // without any of the four characters is returned as it is.
    if (s.find_first_of(std::string_view("\0\n\r%", 4)) == std::string_view::npos)
        return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (const char c : s) {
        const Escape *e = nullptr;
        for (const Escape &candidate : escapes)
            if (candidate.plain == c)
                e = &candidate;
        // Example: "50%\n" gives "50%%%n".
        if (e) {
            out += '%';
            out += e->code;
        } else {
            out += c;
        }
    }
    return out;
}

std::string UnescapeValue(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // A lone "%" at the very end is dropped.
        if (i + 1 == s.size())
            break;
        const char code = s[++i];
        const Escape *e = nullptr;
        for (const Escape &candidate : escapes)
            if (candidate.code == code)
                e = &candidate;
        // An unknown code keeps both characters: "%c%q" gives CR followed by "%q".
        if (e) {
            out += e->plain;
        } else {
            out += '%';
            out += code;
        }
    }
    return out;
}

bool SameTimeStamp(platform::TDateTime a, platform::TDateTime b) {
    // Time stamps are in days, so 1.0 / MSecsPerDay is one millisecond.
    return std::abs(a - b) < 1.0 / platform::MSecsPerDay;
}

double DiffSeconds(platform::TDateTime a, platform::TDateTime b) {
    // The difference b - a in days times SecsPerDay gives seconds: half a day gives SecsPerDay /
    // 2, and stamps less than a millisecond apart give exactly 0.
    return SameTimeStamp(a, b) ? 0.0 : (b - a) * platform::SecsPerDay;
}

}  // namespace foundation
