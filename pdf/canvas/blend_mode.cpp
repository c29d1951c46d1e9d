/*
 * Maps blend mode names to the enum and blends one RGB triple. Normal to Exclusion index
 * kSeparable, a table of functions applied to each channel alone (Overlay is hard light with the
 * arguments swapped). The last four modes work on the whole colour through lum, sat, setSat and
 * setLum; clipColor pulls the result back into 0..1, and a final clamp catches what is left.
 */
#include "pdf/canvas/blend_mode.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pdf {

namespace {

constexpr std::array<std::string_view, kBlendModeCount> kNames = {
    "Normal",    "Multiply",   "Screen",     "Overlay", "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight",  "Difference", "Exclusion", "Hue",  "Saturation", "Color",      "Luminosity",
};

double screen(double b, double s) { return b + s - b * s; }

// The darker half of the source multiplies and the brighter half screens with 2s-1: s=0.75 over
// b=0.4 gives screen(0.4, 0.5) = 0.7.
double hardLight(double b, double s) { return s <= 0.5 ? b * 2 * s : screen(b, 2 * s - 1); }

double softLight(double b, double s) {
    if (s <= 0.5)
        return b - (1 - 2 * s) * b * (1 - b);
    // Above the midpoint the backdrop moves toward d, a cubic for backdrops up to 0.25 and the
    // square root above.
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

double colorDodge(double b, double s) {
    if (b <= 0)
        return 0;
    // b=0.4 and s=0.5 give min(1, 0.8) = 0.8; s of 1 gives 1 without dividing by zero.
    return s >= 1 ? 1 : std::min(1.0, b / (1 - s));
}

double colorBurn(double b, double s) {
    if (b >= 1)
        return 1;
    // b=0.6 and s=0.5 give 1 - 0.8 = 0.2; s of 0 gives 0 without dividing by zero.
    return s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
}

using Separable = double (*)(double, double);

// By mode, Normal to Exclusion.
constexpr Separable kSeparable[] = {
    [](double, double s) { return s; },
    [](double b, double s) { return b * s; },
    screen,
    [](double b, double s) { return hardLight(s, b); },
    [](double b, double s) { return std::min(b, s); },
    [](double b, double s) { return std::max(b, s); },
    colorDodge,
    colorBurn,
    hardLight,
    softLight,
    [](double b, double s) { return std::fabs(b - s); },
    [](double b, double s) { return b + s - 2 * b * s; },
};

using Color = std::array<double, 3>;

// Weights 0.3, 0.59 and 0.11 apply to red, green and blue.
double lum(const Color &c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

Color clipColor(Color c) {
    const double l = lum(c);
    const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double &v : c) {
        // n and x are taken before the loop, so every channel scales toward l by the same factor,
        // keeping the luminosity; the guards skip division by zero.
        if (n < 0 && l - n > 0)
            v = l + (v - l) * l / (l - n);
        if (x > 1 && x - l > 0)
            v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

Color setLum(Color c, double l) {
    // Shifting every channel by the same amount sets the luminosity exactly before clipping.
    const double d = l - lum(c);
    for (double &v : c)
        v += d;
    return clipColor(c);
}

double sat(const Color &c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

Color setSat(const Color &c, double s) {
    // The largest channel becomes s, the smallest 0 and the middle one keeps its place between them.
    std::array<int, 3> order = {0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int a, int b) { return c[a] < c[b]; });
    const int lo = order[0], mid = order[1], hi = order[2];
    Color out{};
    // A grey input (all channels equal) comes out as all 0.
    if (c[hi] > c[lo]) {
        out[mid] = (c[mid] - c[lo]) * s / (c[hi] - c[lo]);
        out[hi] = s;
    }
    out[lo] = 0;
    return out;
}

}  // namespace

std::string_view BlendModeName(TPDFBlendMode mode) { return kNames[static_cast<std::size_t>(mode)]; }

std::optional<TPDFBlendMode> BlendModeFromName(std::string_view name) {
    // "Compatible" is accepted on reading only; BlendModeName never returns it.
    if (name == "Compatible")
        return TPDFBlendMode::Normal;
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<TPDFBlendMode>(i);
    return std::nullopt;
}

void BlendColor(TPDFBlendMode mode, const double (&cb)[3], const double (&cs)[3], double (&out)[3]) {
    const auto index = static_cast<std::size_t>(mode);
    // This relies on the enum order: its first twelve values are the indices of kSeparable.
    if (index < std::size(kSeparable)) {
        for (int i = 0; i < 3; ++i)
            out[i] = kSeparable[index](cb[i], cs[i]);
        return;
    }
    const Color b{cb[0], cb[1], cb[2]}, s{cs[0], cs[1], cs[2]};
    Color r;
    switch (mode) {
    case TPDFBlendMode::Hue:
        r = setLum(setSat(s, sat(b)), lum(b));
        break;
    case TPDFBlendMode::Saturation:
        r = setLum(setSat(b, sat(s)), lum(b));
        break;
    case TPDFBlendMode::Color:
        r = setLum(s, lum(b));
        break;
    default:  // Luminosity
        r = setLum(b, lum(s));
        break;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(r[i], 0.0, 1.0);
}

}  // namespace pdf
