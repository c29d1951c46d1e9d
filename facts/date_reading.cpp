#include "facts/date_reading.h"

#include <array>
#include <cstdio>

namespace facts {

namespace {

constexpr int kEarliestYear = 1990;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80; }

// A run of 1..maxDigits digits at pos (no more digits after it); its value, or -1.
int number(std::string_view s, std::size_t &pos, std::size_t minDigits, std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    while (pos + n < s.size() && digit(s[pos + n])) {
        if (++n > maxDigits)
            return -1;
        value = value * 10 + (s[pos + n - 1] - '0');
    }
    if (n < minDigits)
        return -1;
    pos += n;
    return value;
}

// Nothing of a longer number or word before the date: a digit, a letter, or a digit's point,
// comma or dash ("12-14.12.2026", "3.14.12.2026"). A slash or a blank stands between.
bool freeBefore(std::string_view s, std::size_t pos) {
    if (pos == 0)
        return true;
    const char c = s[pos - 1];
    if (digit(c) || letter(c))
        return false;
    if ((c == '.' || c == ',' || c == '-') && pos >= 2 && digit(s[pos - 2]))
        return false;
    return true;
}

// Nothing of a longer number after it: a digit, a letter, or a point, comma or dash before a digit.
bool freeAfter(std::string_view s, std::size_t pos) {
    if (pos >= s.size())
        return true;
    const char c = s[pos];
    if (digit(c) || letter(c))
        return false;
    if ((c == '.' || c == ',' || c == '-' || c == ':') && pos + 1 < s.size() && digit(s[pos + 1]))
        return false;
    return true;
}

struct TMonthName {
    std::string_view name;
    int month;
};
// Folded as the lines are (text::FoldedText: "März" and "Maerz" are "marz"); longest first where
// one is the other's start.
constexpr std::array<TMonthName, 26> kMonths = {{
    {"januar", 1},  {"janner", 1},   {"jan", 1},      {"februar", 2},  {"feb", 2},      {"marz", 3},
    {"mar", 3},     {"mrz", 3},      {"april", 4},    {"apr", 4},      {"mai", 5},      {"juni", 6},   {"jun", 6},
    {"juli", 7},    {"jul", 7},      {"august", 8},   {"aug", 8},      {"september", 9}, {"sept", 9},  {"sep", 9},
    {"oktober", 10}, {"okt", 10},    {"november", 11}, {"nov", 11},    {"dezember", 12}, {"dez", 12},
}};

// A month's name at pos, with a point after an abbreviation; 0 when none.
int monthName(std::string_view s, std::size_t &pos) {
    for (const TMonthName &m : kMonths) {
        if (s.substr(pos, m.name.size()) != m.name)
            continue;
        std::size_t end = pos + m.name.size();
        if (end < s.size() && letter(s[end]))
            continue;
        if (end < s.size() && s[end] == '.')
            ++end;
        pos = end;
        return m.month;
    }
    return 0;
}

std::size_t blanks(std::string_view s, std::size_t pos) {
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
    return pos;
}

// A two-digit year: in this century up to the latest year's, else the last.
int fullYear(int year, int digits, int latestYear) {
    if (digits == 4)
        return year;
    return 2000 + year <= latestYear ? 2000 + year : 1900 + year;
}

std::string iso(int y, int m, int d) {
    // Wide enough for any int, so the compiler sees that nothing is cut.
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
    return out;
}

}  // namespace

bool IsCalendarDay(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::vector<TDateMatch> DatesInLine(std::string_view s, int latestYear) {
    std::vector<TDateMatch> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!digit(s[i]) || !freeBefore(s, i)) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        std::size_t pos = i;
        int y = 0, m = 0, d = 0;
        bool found = false;
        // ISO: 2026-12-14
        if (std::size_t p = pos; number(s, p, 4, 4) >= 0 && p < s.size() && s[p] == '-') {
            y = std::stoi(std::string(s.substr(pos, 4)));
            ++p;
            m = number(s, p, 2, 2);
            if (m > 0 && p < s.size() && s[p] == '-') {
                ++p;
                d = number(s, p, 2, 2);
                if (d > 0 && freeAfter(s, p)) {
                    found = true;
                    pos = p;
                }
            }
        }
        if (!found) {
            std::size_t p = pos;
            d = number(s, p, 1, 2);
            if (d > 0 && p < s.size() && s[p] == '.') {
                ++p;
                std::size_t q = p;
                m = number(s, q, 1, 2);
                if (m > 0 && q < s.size() && s[q] == '.') {
                    // 14.12.2026, 14.12.26
                    ++q;
                    const std::size_t yearAt = q;
                    const int year = number(s, q, 2, 4);
                    const int digits = static_cast<int>(q - yearAt);
                    if (year >= 0 && digits != 3 && freeAfter(s, q)) {
                        y = fullYear(year, digits, latestYear);
                        found = true;
                        pos = q;
                    }
                } else if (m < 0 || q == p) {
                    // 14. Dezember 2026, 14. Dez. 2026, 14.Dez.2026
                    q = blanks(s, p);
                    m = monthName(s, q);
                    const std::size_t yearAt = blanks(s, q);
                    std::size_t r = yearAt;
                    if (m > 0 && (yearAt > q || s[q - 1] == '.')) {
                        const int year = number(s, r, 4, 4);
                        if (year >= 0 && freeAfter(s, r)) {
                            y = year;
                            found = true;
                            pos = r;
                        }
                    }
                }
            }
        }
        if (found && y >= kEarliestYear && y <= latestYear && IsCalendarDay(y, m, d)) {
            out.push_back({begin, pos, iso(y, m, d)});
            i = pos;
            continue;
        }
        // Past this run of digits: its tail is no date of its own.
        while (i < s.size() && digit(s[i]))
            ++i;
    }
    return out;
}

}  // namespace facts
