/*
 * Writes numbers as the text of PostScript operands: fixed steps of a power of ten written
 * exactly, whole numbers, and doubles cut (not rounded) after a number of decimals. Each appended
 * number ends in one blank; EPSNumberText removes it.
 */
#include "pdf/render/outputs/eps_numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "pdf/base/text_helpers.h"

namespace pdf {

namespace {

// Indexed by places, so callers of EPSPower, EPSSteps and AppendEPSSteps must keep places within 0
// to kMostEPSPlaces.
constexpr std::array<double, kMostEPSPlaces + 1> kPowers = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};

}  // namespace

double EPSPower(int places) { return kPowers[static_cast<std::size_t>(places)]; }

long long EPSSteps(double v, int places) {
    // The clamp keeps llround within a long long; for example v 1.2345 at 2 places gives 123.45,
    // rounded to 123.
    return std::isfinite(v) ? std::llround(std::clamp(v * kPowers[places], -1e15, 1e15)) : 0;
}

void AppendEPSSteps(std::string &out, long long q, int places) {
    if (q < 0) {
        out += '-';
        q = -q;
    }
    const auto power = static_cast<long long>(kPowers[places]);
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, q / power).ptr);
    // For example q 1005 at 3 places: whole part 1, fraction 5 of width 3, so two zeros pad it to
    // "1.005"; q 1250 gives fraction 25 of width 2, "1.25".
    if (long long fraction = q % power; fraction != 0) {
        int width = places;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        char *end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
        out += '.';
        out.append(static_cast<std::size_t>(width - (end - digits)), '0');
        out.append(digits, end);
    }
    out += ' ';
}

std::string EPSInteger(long long n) { return IntToText(n) + ' '; }

std::string EPSNumber(double x) {
    std::string text;
    AppendEPSNumber(text, x, 4);
    return text;
}

void AppendEPSNumber(std::string &out, double x, int places) {
    // The general decimal text (15 significant digits) cut after the places, built from the digits
    // in place: this is most of what a page of paths costs. Outside the fixed form (below 1e-5 or
    // from 1e15 on, after rounding) the number is 0, as the PDF writer's numbers have it.
    if (!std::isfinite(x) || x == 0) {
        out += "0 ";
        return;
    }
    char sci[32];
    // Fourteen digits after the point give 15 significant digits; the layout is
    // d.dddddddddddddde±XX, so the exponent's sign sits at mantissa + 17.
    const char *end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, 14).ptr;
    const bool negative = sci[0] == '-';
    const char *mantissa = sci + (negative ? 1 : 0);
    char digits[15];
    digits[0] = mantissa[0];
    std::copy(mantissa + 2, mantissa + 16, digits + 1);
    const char *e = mantissa + 17;
    int exponent = 0;
    std::from_chars(e + (*e == '+' ? 1 : 0), end, exponent);
    if (exponent >= 15 || exponent < -5) {
        out += "0 ";
        return;
    }
    const auto digitAt = [&](int i) { return i >= 0 && i < 15 ? digits[i] : '0'; };
    char text[48];
    char *p = text;
    if (negative)
        *p++ = '-';
    const char *number = p;
    if (exponent < 0)
        *p++ = '0';
    for (int i = 0; i <= exponent; ++i)
        *p++ = digitAt(i);
    char *point = p;
    *p++ = '.';
    // Digits past places are dropped: 0.000123 at 4 places has exponent -4 and gives "0.0001".
    for (int i = 1; i <= std::clamp(places, 0, 20); ++i)
        *p++ = digitAt(exponent + i);
    while (p[-1] == '0')
        --p;
    if (p[-1] == '.')
        --p;
    // A number cut to nothing, such as -0.00001 at 4 places, is written as "0", never as "-0".
    if (p == point && std::all_of(number, static_cast<const char *>(p), [](char c) { return c == '0'; })) {
        out += "0 ";
        return;
    }
    *p++ = ' ';
    out.append(text, p);
}

std::string EPSNumberText(double x, int places) {
    std::string text;
    AppendEPSNumber(text, x, places);
    text.pop_back();
    return text;
}

}  // namespace pdf
