#pragma once

#include <chrono>
#include <ctime>

namespace platform {

// TDateTime: days since 1899-12-30 00:00 as a double, in local time; the fraction is the time of
// day. It travels in named values and streams as the 8 little-endian bytes of the double.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr double UnixDateDelta = 25569.0;

// The current local time.
TDateTime Now();

// Local broken-down time <-> TDateTime.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
void DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &minute, int &second,
                    int &millisecond);

// A point in time (UTC, e.g. a file's modification time) as local TDateTime, and back.
TDateTime FromTimePoint(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point ToTimePoint(TDateTime dt);

}  // namespace platform
