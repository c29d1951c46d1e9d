/*
 * Finds money amounts in a line of text written in German style. An amount has optional thousands
 * points, a comma with two cents or ",-", and a currency written after it or before it. Each match
 * is reported with its byte range, which includes the currency. The value is normalised to a plain
 * decimal with a dot and two places, and the currency code is given separately. Bare numbers
 * without cents or currency are not reported.
 */
#include "facts/amount_reading.h"

#include <array>

namespace facts {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
// Bytes at or above 0x80 count as letters, so any byte of a multi-byte UTF-8 character stops a
// word currency or a number.
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80; }

struct TCurrency {
    std::string_view written;
    std::string_view code;
    bool word;  // letters: must stand apart from other letters
};
// The first entry that fits wins; for "EURO", "EUR" is rejected because a letter follows it, and
// the "EURO" entry then matches.
constexpr std::array<TCurrency, 9> kCurrencies = {{
    {"\xE2\x82\xAC", "EUR", false}, {"EUR", "EUR", true}, {"Euro", "EUR", true}, {"EURO", "EUR", true},
    {"CHF", "CHF", true},           {"USD", "USD", true}, {"$", "USD", false},   {"GBP", "GBP", true},
    {"\xC2\xA3", "GBP", false},
}};

// The currency written at pos (after blanks when skipBlanks); its code and the end, or none.
std::string_view currencyAt(std::string_view s, std::size_t pos, std::size_t &end) {
    for (const TCurrency &c : kCurrencies) {
        if (s.substr(pos, c.written.size()) != c.written)
            continue;
        const std::size_t after = pos + c.written.size();
        // A word currency must not touch a letter on either side, so "EURopa" and "xUSD" are not
        // currencies.
        if (c.word && ((after < s.size() && letter(s[after])) || (pos > 0 && letter(s[pos - 1]))))
            continue;
        end = after;
        return c.code;
    }
    return {};
}

// The currency written just before pos (blanks between allowed); its code and start, or none.
std::string_view currencyBefore(std::string_view s, std::size_t pos, std::size_t &start) {
    std::size_t p = pos;
    while (p > 0 && s[p - 1] == ' ')
        --p;
    for (const TCurrency &c : kCurrencies) {
        if (p < c.written.size() || s.substr(p - c.written.size(), c.written.size()) != c.written)
            continue;
        const std::size_t at = p - c.written.size();
        if (c.word && at > 0 && letter(s[at - 1]))
            continue;
        start = at;
        return c.code;
    }
    return {};
}

}  // namespace

std::vector<TAmountMatch> AmountsInLine(std::string_view s) {
    std::vector<TAmountMatch> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const bool signStart = s[i] == '-' && i + 1 < s.size() && digit(s[i + 1]);
        // A number may not begin right after a digit, letter, '.', ',' or '/', so in "3/4" only 3
        // can start an amount.
        if ((!digit(s[i]) && !signStart) ||
            (i > 0 && (digit(s[i - 1]) || letter(s[i - 1]) || s[i - 1] == '.' || s[i - 1] == ',' || s[i - 1] == '/'))) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        std::size_t p = signStart ? i + 1 : i;
        std::string whole;
        // Digits, in groups of three after thousands' points.
        std::size_t group = 0;
        bool grouped = false, bad = false;
        while (p < s.size()) {
            if (digit(s[p])) {
                whole += s[p++];
                ++group;
            } else if (s[p] == '.' && group >= 1 && (grouped ? group == 3 : group <= 3) && p + 3 < s.size() &&
                       digit(s[p + 1]) && digit(s[p + 2]) && digit(s[p + 3]) && (p + 4 >= s.size() || !digit(s[p + 4]))) {
                grouped = true;
                group = 0;
                ++p;
            } else {
                break;
            }
            if (grouped && group > 3) {
                bad = true;
                break;
            }
        }
        std::string cents;
        // Cents must be exactly two digits with no digit after them; "5,50" qualifies and "5,505"
        // does not.
        if (!bad && p + 2 < s.size() && s[p] == ',' && digit(s[p + 1]) && digit(s[p + 2]) &&
            (p + 3 >= s.size() || !digit(s[p + 3]))) {
            cents = std::string(s.substr(p + 1, 2));
            p += 3;
        } else if (!bad && p + 1 < s.size() && s[p] == ',' && s[p + 1] == '-') {
            cents = "00";  // "5,-"
            p += 2;
        }
        std::size_t end = p, start = begin;
        // A currency after the number may be separated by one space; if there is none, a currency
        // before the number is tried.
        std::string_view code = currencyAt(s, p < s.size() && s[p] == ' ' ? p + 1 : p, end);
        if (code.empty())
            code = currencyBefore(s, begin, start);
        // The amount must not run on into a digit, a letter, or a point or comma followed by a
        // digit.
        const bool standsApart = p >= s.size() || !(digit(s[p]) || letter(s[p]) || (s[p] == '.' && p + 1 < s.size() && digit(s[p + 1])) ||
                                                    (s[p] == ',' && p + 1 < s.size() && digit(s[p + 1])));
        // Without cents or a currency there is no match, so plain numbers are skipped; more than
        // 12 digits is also rejected.
        if (!bad && !whole.empty() && standsApart && (!cents.empty() || !code.empty()) && whole.size() <= 12) {
            std::size_t lead = 0;
            // Leading zeros are dropped but one digit is kept: "007" gives "7" and "0" stays "0".
            while (lead + 1 < whole.size() && whole[lead] == '0')
                ++lead;
            // "EUR 1.234,50" gives "1234.50" with the range starting at "EUR"; "5,-" gives "5.00".
            std::string value = (signStart ? "-" : "") + whole.substr(lead) + "." + (cents.empty() ? "00" : cents);
            out.push_back({std::min(start, begin), std::max(end, p), std::move(value), std::string(code)});
            i = std::max(end, p);
            continue;
        }
        // Always moves forward by at least one byte, so a failed attempt cannot loop.
        i = std::max(p, i + 1);
    }
    return out;
}

}  // namespace facts
