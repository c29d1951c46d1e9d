#pragma once
// Exact decimal numbers for amounts, quantities and rates: the standard's sums and roundings are
// decimal, and binary floating point would make 0.1 + 0.2 disagree with the validators.
#include <optional>
#include <string>
#include <string_view>

namespace einvoice {

// A value of at most 19 significant digits as read; products and sums stay exact within 38 digits.
// Packed to four bytes: with __int128's own alignment of 16 every amount of the model (thousands a
// large invoice) carried twelve bytes of padding.
class __attribute__((packed, aligned(4))) Decimal {
public:
    Decimal() = default;
    static Decimal FromInt(long long value) { return Decimal(value, 0); }
    // The number in "text" (XML Schema decimal: sign, digits, one point), or nullopt with the reason.
    static std::optional<Decimal> Parse(std::string_view text, std::string *reason);

    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    // Divides by 100 exactly (rates are percentages).
    Decimal Percent() const;
    Decimal Abs() const { return mantissa_ < 0 ? Decimal(-mantissa_, scale_) : *this; }
    // XPath's round(x * 100) div 100: half towards positive infinity, to two places.
    Decimal RoundCents() const;
    // XPath's round(x): half towards positive infinity, to a whole number.
    Decimal RoundWhole() const;
    int Compare(const Decimal &other) const;
    bool operator==(const Decimal &other) const { return Compare(other) == 0; }
    bool operator<(const Decimal &other) const { return Compare(other) < 0; }
    bool operator>(const Decimal &other) const { return Compare(other) > 0; }
    bool operator<=(const Decimal &other) const { return Compare(other) <= 0; }
    bool operator>=(const Decimal &other) const { return Compare(other) >= 0; }
    bool IsZero() const { return mantissa_ == 0; }
    // Plain notation with at least two places ("1234.50"), as the readable invoice shows amounts.
    std::string ToString(int minPlaces = 0) const;

private:
    Decimal(__int128 mantissa, int scale) : mantissa_(mantissa), scale_(scale) {}
    Decimal RoundTo(int places) const;
    __int128 mantissa_ = 0;
    int scale_ = 0;
};

}  // namespace einvoice
