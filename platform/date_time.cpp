/*
 * Converts between TDateTime day counts and calendar fields using integer day arithmetic. It also
 * converts between TDateTime and system_clock points through the C library's local-time functions.
 * Encoding and decoding meet at day 25569, the TDateTime of 1970-01-01, where the helpers' day
 * count is zero.
 */
#include "platform/date_time.h"

#include <cmath>

namespace platform {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day falls at the end of a year. It works in 400-year
    // eras of 146097 days so that negative years divide correctly.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int &y, int &m, int &d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

}  // namespace

// E.g. 1970-01-01 12:00 gives 0 + 25569 days plus 43200000 / 86400000, that is 25569.5.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const double days = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
                        UnixDateDelta;
    const double time = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
    return days + time / MSecsPerDay;
}

void DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &minute, int &second,
                    int &millisecond) {
    // Rounding to whole milliseconds first keeps a value just below a millisecond boundary from
    // losing a whole millisecond.
    long long ms = std::llround(dt * MSecsPerDay);
    long long days = ms / static_cast<long long>(MSecsPerDay);
    long long rest = ms % static_cast<long long>(MSecsPerDay);
    // Floor division for dates before 1899-12-30: -0.25 gives ms -21600000, which becomes day -1
    // with rest 64800000, i.e. 1899-12-29 18:00.
    if (rest < 0) {
        rest += static_cast<long long>(MSecsPerDay);
        --days;
    }
    civilFromDays(days - static_cast<long long>(UnixDateDelta), year, month, day);
    millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    second = static_cast<int>(rest % 60);
    rest /= 60;
    minute = static_cast<int>(rest % 60);
    hour = static_cast<int>(rest / 60);
}

TDateTime FromTimePoint(std::chrono::system_clock::time_point tp) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
    // Rounds the seconds down for times before 1970: ms -1500 gives secs -2 and a millisecond part
    // of 500.
    const std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    const long long msPart = ms - static_cast<long long>(secs) * 1000;
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(msPart));
}

std::chrono::system_clock::time_point ToTimePoint(TDateTime dt) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    // -1 lets mktime decide whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    const std::time_t secs = mktime(&local);
    return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(ms);
}

TDateTime Now() { return FromTimePoint(std::chrono::system_clock::now()); }

}  // namespace platform
