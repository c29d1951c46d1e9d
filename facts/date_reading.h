#pragma once

#include <string>
#include <string_view>
#include <vector>

// Dates as German documents write them: "14.12.2026", "14.12.26", "14. Dezember 2026",
// "14. Dez. 2026", and ISO's "2026-12-14". A date is only read where it stands on its own: digits
// of a longer number or reference around it ("1911" inside "80101911") make none.
namespace facts {

struct TDateMatch {
    std::size_t begin = 0, end = 0;  // byte range in the line
    std::string iso;                 // YYYY-MM-DD
};

// The dates in one line of folded text (text::FoldedText) whose year lies in 1990 .. latestYear.
std::vector<TDateMatch> DatesInLine(std::string_view line, int latestYear);

// Whether y-m-d is a day of the calendar.
bool IsCalendarDay(int year, int month, int day);

}  // namespace facts
