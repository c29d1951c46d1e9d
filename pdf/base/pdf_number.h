#pragma once

#include <string>
#include <string_view>

// Numbers and dates as PDF writes them. Nothing here reads or switches the locale, so number text
// is the same on every thread and under every user setting.
namespace pdf {

// After trimming, only 0-9 "." "-", at most one ".", and a first "-" only at the front. Empty passes.
bool IsNumberText(std::string_view text);
// A PDF number text (-12.5, .5) as a double: integer part plus at most 9 fraction digits;
// 0 for text that is no such number.
double PDFTextToFloat(std::string_view text);
// The general decimal form with up to 15 significant digits ("1.5", "0.00001", "1E15"), "." always.
std::string FloatToText(double value);
// FloatToText, an exponent form becoming "0.00", cut (not rounded) or padded to `decimals` places
// (none at all for decimals <= 0), left-padded with "0" to minimumWidth.
std::string FormatPDFNumber(int minimumWidth, int decimals, double value);
// The current local time as "D:yyyymmddhhmmss" and "Z" or the zone offset "+hh'mm'".
std::string PDFDateNow();
// The same for a given time (seconds since the epoch); the zone is the local one at that time.
std::string PDFDate(long long unixSeconds);

}  // namespace pdf
