/*
 * Converts a tagged value between its kinds and parses and formats numbers without the locale.
 * Each As* method dispatches on VarType. Strings go through TryStrToInt64 or TryStrToFloat. The
 * other numeric kinds mostly pass through AsDouble, and AsInteger narrows the result of AsInt64.
 * Null and any failed parse end in EConvertError.
 */
#include "platform/variant.h"

#include "platform/exceptions.h"
#include "platform/numeric.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

TVariant TVariant::Null() {
    TVariant v;
    v.type_ = TVarType::Null;
    return v;
}

TVariant TVariant::FromDateTime(TDateTime v) {
    TVariant r;
    r.type_ = TVarType::DateTime;
    r.double_ = v;
    return r;
}

namespace {
// Marked noreturn so that switch cases calling it need no return after it.
[[noreturn]] void castError() { throw EConvertError(msg::SInvalidVarCast); }

// Strips only spaces and tabs; an all-blank string becomes empty.
std::string trimmed(const std::string &s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}
}  // namespace

// A string reads as one of the three spellings of each word, else as a number that is true when
// nonzero: " 0.0 " is false and "2" is true. Integer, Int64, Double and DateTime go through
// AsDouble.
bool TVariant::AsBoolean() const {
    switch (VarType()) {
    case TVarType::Empty: return false;
    case TVarType::Boolean: return (int_ != 0);
    case TVarType::String: {
        const std::string s = trimmed(text_);
        if (s == "True" || s == "true" || s == "TRUE")
            return true;
        if (s == "False" || s == "false" || s == "FALSE")
            return false;
        double d = 0;
        if (TryStrToFloat(s, d))
            return d != 0;
        throw EConvertError(FormatMessage(msg::SInvalidBoolean, s));
    }
    case TVarType::Null: castError();
    default: return AsDouble() != 0;
    }
}

std::int64_t TVariant::AsInt64() const {
    switch (VarType()) {
    case TVarType::Empty: return 0;
    case TVarType::Null: castError();
    // True reads as -1, as it does in AsDouble.
    case TVarType::Boolean: return (int_ != 0) ? -1 : 0;
    case TVarType::Integer:
    case TVarType::Int64: return int_;
    case TVarType::String: {
        const std::string &s = text_;
        std::int64_t v = 0;
        // Whole integers are tried first, so hex such as "$FF" (255) works here. Only after that
        // failure is the text read as a float and rounded.
        if (TryStrToInt64(trimmed(s), v))
            return v;
        double d = 0;
        // The bound 9.2e18 sits just under 2^63, so the cast after rounding stays in the int64
        // range.
        if (TryStrToFloat(s, d) && std::abs(d) < 9.2e18)
            return static_cast<std::int64_t>(RoundHalfEven(d));
        throw EConvertError(FormatMessage(msg::SInvalidInteger, s));
    }
    default: {
        const double d = AsDouble();
        // Written as a negation so that NaN, for which every comparison is false, is rejected as
        // well.
        if (!(std::abs(d) < 9.2e18))
            castError();
        return static_cast<std::int64_t>(RoundHalfEven(d));
    }
    }
}

std::int32_t TVariant::AsInteger() const {
    const std::int64_t v = AsInt64();
    // Example: 3000000000 fits in AsInt64 but passes int32's maximum, so it raises.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        castError();
    return static_cast<std::int32_t>(v);
}

double TVariant::AsDouble() const {
    switch (VarType()) {
    case TVarType::Empty: return 0;
    case TVarType::Null: castError();
    case TVarType::Boolean: return (int_ != 0) ? -1 : 0;
    case TVarType::Integer: return int_;
    case TVarType::Int64: return static_cast<double>(int_);
    case TVarType::Double: return double_;
    case TVarType::DateTime: return double_;
    case TVarType::String: {
        double d = 0;
        if (!TryStrToFloat(text_, d))
            throw EConvertError(FormatMessage(msg::SInvalidFloat, text_));
        return d;
    }
    }
    // Reached only by a type value outside the listed cases.
    castError();
}

TDateTime TVariant::AsDateTime() const { return AsDouble(); }

std::string TVariant::AsString() const {
    switch (VarType()) {
    case TVarType::Empty: return {};
    case TVarType::Null: castError();
    case TVarType::Boolean: return (int_ != 0) ? "True" : "False";
    case TVarType::Integer:
    case TVarType::Int64: return std::to_string(int_);
    case TVarType::Double: return FloatToStr(double_);
    case TVarType::String: return text_;
    case TVarType::DateTime: return DateTimeToStr(double_);
    }
    castError();
}

// to_chars without a format gives the shortest text that reads back to v, for example 0.1 gives
// "0.1". NaN and infinities get fixed words first.
std::string FloatToStr(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Does no trimming, so callers trim first. A sign comes before any "$" or "0x". "0x" alone is
// under three characters and fails as decimal.
bool TryStrToInt64(const std::string &s, std::int64_t &out) {
    std::string_view text(s);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    // The negative limit is one larger, so "-$8000000000000000" is accepted. 0 - magnitude then
    // wraps to INT64_MIN in unsigned arithmetic before the cast.
    const std::uint64_t limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
    if (magnitude > limit)
        return false;
    out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// Every comma becomes a dot, so "1,5" reads 1.5, while "1,000.5" becomes "1.000.5" and fails. A
// leading '+' is removed because from_chars accepts only '-'.
bool TryStrToFloat(const std::string &s, double &out) {
    std::string text = trimmed(s);
    for (char &c : text)
        if (c == ',')
            c = '.';
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    // Trailing text after the number makes the whole parse fail.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string DateTimeToStr(TDateTime v) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(v, y, mo, d, h, mi, s, ms);
    char buffer[40];
    // Milliseconds are ignored here, so a time of 00:00:00.500 still prints the date alone.
    if (h == 0 && mi == 0 && s == 0)
        std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d, mo, y);
    else
        std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
    return buffer;
}

}  // namespace platform
