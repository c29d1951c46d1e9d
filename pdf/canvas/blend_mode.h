#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pdf {

// How a painted colour combines with the colour already under it. The first twelve work on each
// channel alone; the last four mix the channels (hue, saturation and luminosity).
enum class TPDFBlendMode : std::uint8_t {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
};

inline constexpr int kBlendModeCount = 16;

// The mode's name as a file writes it ("Multiply").
std::string_view BlendModeName(TPDFBlendMode mode);
// The mode of a name; "Compatible" is Normal. Nothing for an unknown name.
std::optional<TPDFBlendMode> BlendModeFromName(std::string_view name);

// The blended colour of the source cs over the backdrop cb (RGB, each 0..1) before alpha is applied.
void BlendColor(TPDFBlendMode mode, const double (&cb)[3], const double (&cs)[3], double (&out)[3]);

}  // namespace pdf
