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
// FormatPDFNumber without a minimum width, appended to out (no block of its own on the heap).
void AppendPDFNumber(std::string &out, int decimals, double value);
// A fixed-point number text with its trailing zeros and point dropped (text without a point, such
// as "600", stays whole); "", "-" and "-0" become "0". The short form of every number the engine
// and the writer put into PDF content and PostScript.
std::string TrimNumberText(std::string text);
// value rounded to `decimals` places in fixed notation, then trimmed: 612, 0.5, -2 for -2.00004 at
// four places. Non-finite values, and values whose fixed form would not fit in 63 characters
// (beyond about 1e55), give "0".
std::string FormatTrimmedNumber(double value, int decimals);
// FormatTrimmedNumber appended to out.
void AppendTrimmedNumber(std::string &out, double value, int decimals);
// FormatTrimmedNumber with three places and one blank after it, as PostScript operands are written
// ("0.5 ", "1 ").
std::string FormatPSNumber(double value);
// FormatPSNumber appended to out.
void AppendPSNumber(std::string &out, double value);
// The current local time as "D:yyyymmddhhmmss" and "Z" or the zone offset "+hh'mm'".
std::string PDFDateNow();
// The same for a given time (seconds since the epoch); the zone is the local one at that time.
std::string PDFDate(long long unixSeconds);

}  // namespace pdf
