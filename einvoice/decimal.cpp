#include "einvoice/decimal.h"

#include <algorithm>

namespace einvoice {
namespace {

constexpr int kMaxDigits = 19;
// Products of two read values have at most 38 digits; beyond that scale nothing is kept exactly.
constexpr int kMaxScale = 38;

__int128 Power10(int n) {
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Floor division of a by b (b > 0).
__int128 FloorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view text, std::string *reason) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        if (reason)
            *reason = "leere Zahl";
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    size_t i = 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+')
        negative = text[i++] == '-';
    // The digits as written, leading zeros of the whole part left out: trailing zeros after the
    // point carry no value ("10.000000000000000000" is 10), so they count neither as digits nor
    // towards the scale. What is left is held to kMaxDigits, scale included, so that sums and
    // products of two values stay exact.
    std::string digits;
    int scale = 0;
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            if (reason)
                *reason = "keine Zahl: \"" + std::string(text.substr(0, 40)) + "\"";
            return std::nullopt;
        }
        any = true;
        if (digits.empty() && c == '0' && !point)
            continue;
        digits += c;
        if (point)
            ++scale;
    }
    if (!any) {
        if (reason)
            *reason = "keine Zahl: \"" + std::string(text.substr(0, 40)) + "\"";
        return std::nullopt;
    }
    while (scale > 0 && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    if (int(digits.size()) > kMaxDigits) {
        if (reason)
            *reason = "Zahl mit mehr als 19 Stellen: \"" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "…" : "") + "\"";
        return std::nullopt;
    }
    __int128 mantissa = 0;
    for (const char c : digits)
        mantissa = mantissa * 10 + (c - '0');
    return Decimal(negative ? -mantissa : mantissa, scale);
}

Decimal Decimal::operator+(const Decimal &other) const {
    const int scale = std::max(scale_, other.scale_);
    return Decimal(mantissa_ * Power10(scale - scale_) + other.mantissa_ * Power10(scale - other.scale_), scale);
}

Decimal Decimal::operator-(const Decimal &other) const {
    return *this + Decimal(-other.mantissa_, other.scale_);
}

Decimal Decimal::operator*(const Decimal &other) const {
    Decimal product(mantissa_ * other.mantissa_, scale_ + other.scale_);
    return product.scale_ > kMaxScale ? product.RoundTo(kMaxScale) : product;
}

Decimal Decimal::Percent() const {
    return Decimal(mantissa_, scale_ + 2);
}

Decimal Decimal::RoundTo(int places) const {
    if (scale_ <= places)
        return *this;
    const __int128 unit = Power10(scale_ - places);
    // floor(x + 0.5) at the given place.
    return Decimal(FloorDiv(mantissa_ * 2 + unit, unit * 2), places);
}

Decimal Decimal::RoundCents() const { return RoundTo(2); }
Decimal Decimal::RoundWhole() const { return RoundTo(0); }

int Decimal::Compare(const Decimal &other) const {
    const Decimal difference = *this - other;
    return difference.mantissa_ < 0 ? -1 : difference.mantissa_ > 0 ? 1 : 0;
}

std::string Decimal::ToString(int minPlaces) const {
    Decimal value = *this;
    // Trailing zeros beyond minPlaces say nothing.
    while (value.scale_ > minPlaces && value.mantissa_ % 10 == 0) {
        value.mantissa_ /= 10;
        --value.scale_;
    }
    __int128 m = value.mantissa_ < 0 ? -value.mantissa_ : value.mantissa_;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m > 0);
    int scale = value.scale_;
    while (scale < minPlaces) {
        digits.push_back('0');
        ++scale;
    }
    if (int(digits.size()) <= scale)
        digits.insert(0, size_t(scale - int(digits.size()) + 1), '0');
    if (scale > 0)
        digits.insert(digits.size() - size_t(scale), ".");
    return (value.mantissa_ < 0 ? "-" : "") + digits;
}

}  // namespace einvoice
