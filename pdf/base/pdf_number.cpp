/*
 * Reads PDF number text and writes numbers and dates in the forms that PDF and PostScript content
 * use. Writing starts from std::to_chars, whose output does not depend on the locale. floatText
 * turns a 15-digit scientific form into fixed or exponent text inside a fixed buffer; FloatToText
 * copies it out, and AppendPDFNumber cuts it to a number of places. AppendTrimmedNumber instead
 * rounds with to_chars' fixed form and drops the zeros. The Format functions wrap the Append ones
 * in a string; dates come from the C library's local time and its zone offset.
 */
#include "pdf/base/pdf_number.h"

#include "pdf/base/text_helpers.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace pdf {

bool IsNumberText(std::string_view text) {
    const std::string t = TrimText(text);
    bool dot = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.') {
            if (dot)
                return false;
            dot = true;
        } else if (c == '-') {
            if (i != 0 && t.find('-') == i)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

double PDFTextToFloat(std::string_view text) {
    std::string t = TrimText(text);
    // PDF numbers may carry a plus sign ("+5" is 5, as the object parser reads it).
    if (t.size() > 1 && t[0] == '+' && ((t[1] >= '0' && t[1] <= '9') || t[1] == '.'))
        t.erase(0, 1);
    if (!IsNumberText(t))
        return 0;
    // Without a point, the whole text is read as a 64-bit integer. Otherwise the integer part is
    // made positive so the fraction adds to its size, and the sign is restored from any '-'.
    // Example: -12.5 gives 12 + 0.5, then -12.5; -0.5 has an integer part of 0, so only that last
    // step keeps its sign.
    const auto dot = t.find('.');
    if (dot == std::string::npos)
        return static_cast<double>(StrToInt64Default(t, 0));
    std::int64_t whole = StrToInt64Default(std::string_view(t).substr(0, dot), 0);
    // INT64_MIN cannot be negated, so it is taken as INT64_MAX.
    if (whole < 0)
        whole = whole == INT64_MIN ? INT64_MAX : -whole;
    // Digits past the ninth are dropped, not rounded, so .1234567899 reads as 0.123456789.
    const std::string_view fractionText = std::string_view(t).substr(dot + 1, 9);
    double fraction = static_cast<double>(StrToInt64Default(fractionText, 0));
    if (!fractionText.empty())
        fraction /= std::pow(10.0, static_cast<double>(fractionText.size()));
    const double value = static_cast<double>(whole) + fraction;
    return t.find('-') != std::string::npos ? -value : value;
}

namespace {

// FloatToText's text, written into buffer (long enough for any double's): the number forms of a
// page's text (a matrix key per word) are made by the hundred thousand, without a heap block each.
struct TFloatText {
    char buffer[48];
    std::size_t size = 0;

    void put(char c) { buffer[size++] = c; }
    void put(std::string_view text) {
        for (const char c : text)
            put(c);
    }
    std::string_view View() const { return {buffer, size}; }
};

TFloatText floatText(double value) {
    TFloatText out;
    // Zero of either sign is written as a lone 0 before to_chars is called.
    if (value == 0) {
        out.put('0');
        return out;
    }
    if (!std::isfinite(value)) {
        out.put(std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF"));
        return out;
    }
    // 15 significant digits, rounded, as d.dddddddddddddde+xx.
    char buf[32];
    // Precision 14 after the point gives 15 significant digits, rounded by to_chars: 1234.5 gives
    // 1.23450000000000e+03.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    const bool negative = sci[0] == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    char digitBuffer[20];
    std::size_t count = 0;
    // Only the mantissa's digits are kept, without sign or point, and trailing zeros are dropped
    // down to one digit: 1.23450000000000 gives 12345.
    for (std::size_t i = mantissaStart; i < ePos; ++i)
        if (sci[i] != '.')
            digitBuffer[count++] = sci[i];
    while (count > 1 && digitBuffer[count - 1] == '0')
        --count;
    const std::string_view digits(digitBuffer, count);
    int exponent = 0;
    // The '+' is skipped because from_chars accepts a leading '-' but not '+'.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    if (negative)
        out.put('-');
    // Fixed form while the rounded value has at most 15 integer digits and is at least 0.00001.
    if (exponent >= 15 || exponent < -5) {
        // Exponent form: the first digit, any others after a point, then E and the exponent: 1e15
        // gives 1E15, and 0.0000015 gives 1.5E-6.
        out.put(digits[0]);
        if (digits.size() > 1) {
            out.put('.');
            out.put(digits.substr(1));
        }
        out.put('E');
        const auto written = std::to_chars(out.buffer + out.size, out.buffer + sizeof out.buffer, exponent);
        out.size = static_cast<std::size_t>(written.ptr - out.buffer);
        return out;
    }
    if (exponent < 0) {
        // 0.00012 has exponent -4, so it is written as "0.", three zeros, then 12.
        out.put("0.");
        for (int i = 0; i < -exponent - 1; ++i)
            out.put('0');
        out.put(digits);
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    // Fewer digits than integer places are padded with zeros: 1500 has digits 15 and exponent 3,
    // so it is written as 1500 with no point.
    if (digits.size() <= intDigits) {
        out.put(digits);
        for (std::size_t i = digits.size(); i < intDigits; ++i)
            out.put('0');
        return out;
    }
    // Otherwise the point goes after exponent + 1 digits: 12345 with exponent 3 gives 1234.5.
    out.put(digits.substr(0, intDigits));
    out.put('.');
    out.put(digits.substr(intDigits));
    return out;
}

}  // namespace

std::string FloatToText(double value) { return std::string(floatText(value).View()); }

void AppendPDFNumber(std::string &out, int decimals, double value) {
    // Non-finite values would write words into a PDF; they are written as 0.
    const TFloatText text = floatText(std::isfinite(value) ? value : 0.0);
    std::string_view number = text.View();
    // PDF number syntax has no exponent, so any value of 1e15 or more, or below 0.00001, is taken
    // as 0.00 before cutting.
    if (number.find('E') != std::string_view::npos)
        number = "0.00";
    const std::size_t dot = number.find('.');
    // Without places, only the integer part is kept, cut rather than rounded: 2.9 gives 2.
    if (decimals <= 0) {
        out.append(number.substr(0, dot));
        return;
    }
    out.append(number.substr(0, dot));
    out += '.';
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    const auto places = static_cast<std::size_t>(decimals);
    // Cut to the places, padded with zeros as far as the ten a fraction was ever padded with.
    const std::size_t kept = std::min(fraction.size(), places);
    out.append(fraction.substr(0, kept));
    // Example: 1.5 at 3 places has fraction 5, keeps 1 digit and adds two zeros, giving 1.500; at
    // 20 places the padding stops at 10 zeros after the 5.
    out.append(std::min(places, fraction.size() + 10) - kept, '0');
}

std::string FormatPDFNumber(int minimumWidth, int decimals, double value) {
    std::string text;
    AppendPDFNumber(text, decimals, value);
    // The width counts the point as well: 5 at 0 places with width 3 gives 005.
    if (static_cast<int>(text.size()) < minimumWidth)
        text.insert(0, static_cast<std::size_t>(minimumWidth) - text.size(), '0');
    return text;
}

std::string TrimNumberText(std::string text) {
    // Zeros are trimmed only after a point, so 600 keeps its zeros, 1.500 becomes 1.5 and 2.000
    // becomes 2.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text.empty() || text == "-" || text == "-0")
        text = "0";
    return text;
}

void AppendTrimmedNumber(std::string &out, double value, int decimals) {
    char buf[64];
    std::string_view text;
    if (std::isfinite(value)) {
        // to_chars rounds to the places, and negative places count as 0. A failed conversion or a
        // non-finite value leaves text empty, which becomes 0 below. Example: -0.0004 at 3 places
        // rounds to -0.000, trims to -0, and is written as 0.
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(decimals, 0));
        if (r.ec == std::errc())
            text = std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
    }
    // As TrimNumberText, on the buffer.
    if (text.find('.') != std::string_view::npos) {
        while (!text.empty() && text.back() == '0')
            text.remove_suffix(1);
        if (!text.empty() && text.back() == '.')
            text.remove_suffix(1);
    }
    if (text.empty() || text == "-" || text == "-0")
        text = "0";
    out.append(text);
}

std::string FormatTrimmedNumber(double value, int decimals) {
    std::string text;
    AppendTrimmedNumber(text, value, decimals);
    return text;
}

std::string FormatPSNumber(double value) {
    std::string text;
    AppendPSNumber(text, value);
    return text;
}

void AppendPSNumber(std::string &out, double value) {
    AppendTrimmedNumber(out, value, 3);
    out += ' ';
}

std::string PDFDate(long long unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // localtime_r fills in the local time and tm_gmtoff, the offset east of UTC, in seconds, in
    // force at that moment.
    localtime_r(&t, &local);
    char buf[40];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string out = buf;
    const long offsetMinutes = local.tm_gmtoff / 60;
    if (offsetMinutes == 0)
        return out + "Z";
    const long a = std::labs(offsetMinutes);
    // Example: an offset of -330 minutes gives -05'30'.
    std::snprintf(buf, sizeof buf, "%c%02ld'%02ld'", offsetMinutes > 0 ? '+' : '-', a / 60, a % 60);
    return out + buf;
}

std::string PDFDateNow() {
    return PDFDate(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
}

}  // namespace pdf
