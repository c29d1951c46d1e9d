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
    const auto dot = t.find('.');
    if (dot == std::string::npos)
        return static_cast<double>(StrToInt64Default(t, 0));
    std::int64_t whole = StrToInt64Default(std::string_view(t).substr(0, dot), 0);
    if (whole < 0)
        whole = whole == INT64_MIN ? INT64_MAX : -whole;
    const std::string_view fractionText = std::string_view(t).substr(dot + 1, 9);
    double fraction = static_cast<double>(StrToInt64Default(fractionText, 0));
    if (!fractionText.empty())
        fraction /= std::pow(10.0, static_cast<double>(fractionText.size()));
    const double value = static_cast<double>(whole) + fraction;
    return t.find('-') != std::string::npos ? -value : value;
}

std::string FloatToText(double value) {
    if (value == 0)
        return "0";
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    // 15 significant digits, rounded, as d.dddddddddddddde+xx.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    const bool negative = sci[0] == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = mantissaStart; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    std::string out = negative ? "-" : "";
    // Fixed form while the rounded value has at most 15 integer digits and is at least 0.00001.
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1)
            out.append(".").append(digits, 1);
        return out.append("E").append(IntToText(exponent));
    }
    if (exponent < 0) {
        out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits)
        return out.append(digits).append(intDigits - digits.size(), '0');
    return out.append(digits, 0, intDigits).append(".").append(digits, intDigits);
}

std::string FormatPDFNumber(int minimumWidth, int decimals, double value) {
    // Non-finite values would write words into a PDF; they are written as 0.
    std::string text = FloatToText(std::isfinite(value) ? value : 0.0);
    if (text.find('E') != std::string::npos)
        text = "0.00";
    const auto dot = text.find('.');
    if (decimals <= 0) {
        if (dot != std::string::npos)
            text.resize(dot);
    } else {
        if (dot == std::string::npos)
            text += '.';
        text += "0000000000";
        text.resize(std::min(text.size(), text.find('.') + 1 + static_cast<std::size_t>(decimals)));
    }
    if (static_cast<int>(text.size()) < minimumWidth)
        text.insert(0, static_cast<std::size_t>(minimumWidth) - text.size(), '0');
    return text;
}

std::string TrimNumberText(std::string text) {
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

std::string FormatTrimmedNumber(double value, int decimals) {
    if (!std::isfinite(value))
        return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(decimals, 0));
    return TrimNumberText(r.ec == std::errc() ? std::string(buf, r.ptr) : std::string());
}

std::string FormatPSNumber(double value) { return FormatTrimmedNumber(value, 3) + ' '; }

std::string PDFDate(long long unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[40];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string out = buf;
    const long offsetMinutes = local.tm_gmtoff / 60;
    if (offsetMinutes == 0)
        return out + "Z";
    const long a = std::labs(offsetMinutes);
    std::snprintf(buf, sizeof buf, "%c%02ld'%02ld'", offsetMinutes > 0 ? '+' : '-', a / 60, a % 60);
    return out + buf;
}

std::string PDFDateNow() {
    return PDFDate(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
}

}  // namespace pdf
