#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf/canvas/blend_mode.h"

namespace pdf {
namespace {

struct BlendCase {
    TPDFBlendMode mode;
    double cb[3], cs[3], want[3];
};

// Backdrop and source chosen so that each mode's branches show (channels below and above one half,
// black and white ends); the wanted values are worked out by hand from the modes' definitions.
const BlendCase kCases[] = {
    {TPDFBlendMode::Normal, {0.2, 0.4, 0.6}, {0.8, 0.5, 0.1}, {0.8, 0.5, 0.1}},
    {TPDFBlendMode::Multiply, {0.2, 0.4, 1.0}, {0.5, 0.5, 0.3}, {0.1, 0.2, 0.3}},
    {TPDFBlendMode::Screen, {0.2, 0.4, 0.0}, {0.5, 0.5, 0.3}, {0.6, 0.7, 0.3}},
    // Overlay is HardLight with the two swapped: the backdrop decides the branch.
    {TPDFBlendMode::Overlay, {0.25, 0.75, 0.5}, {0.5, 0.5, 0.2}, {0.25, 0.75, 0.2}},
    {TPDFBlendMode::Darken, {0.2, 0.4, 0.6}, {0.8, 0.1, 0.6}, {0.2, 0.1, 0.6}},
    {TPDFBlendMode::Lighten, {0.2, 0.4, 0.6}, {0.8, 0.1, 0.6}, {0.8, 0.4, 0.6}},
    // A black backdrop stays black, a white source gives white, else cb / (1 - cs) up to 1.
    {TPDFBlendMode::ColorDodge, {0.0, 0.3, 0.6}, {1.0, 0.5, 0.5}, {0.0, 0.6, 1.0}},
    // A white backdrop stays white, a black source gives black, else 1 - (1 - cb) / cs down to 0.
    {TPDFBlendMode::ColorBurn, {1.0, 0.7, 0.2}, {0.0, 0.5, 0.5}, {1.0, 0.4, 0.0}},
    {TPDFBlendMode::HardLight, {0.4, 0.4, 0.4}, {0.25, 0.75, 1.0}, {0.2, 0.7, 1.0}},
    // Below one half it darkens by cb(1 - cb); above, towards sqrt(cb) or the polynomial under 1/4.
    {TPDFBlendMode::SoftLight, {0.5, 0.25, 0.04}, {0.0, 1.0, 1.0}, {0.25, 0.5, 0.1418}},
    {TPDFBlendMode::Difference, {0.2, 0.9, 0.5}, {0.7, 0.4, 0.5}, {0.5, 0.5, 0.0}},
    {TPDFBlendMode::Exclusion, {0.2, 1.0, 0.5}, {0.5, 0.4, 0.5}, {0.5, 0.6, 0.5}},
    // The four that mix channels, on a grey backdrop (no hue, no saturation) and a red source.
    {TPDFBlendMode::Hue, {0.5, 0.5, 0.5}, {1.0, 0.0, 0.0}, {0.5, 0.5, 0.5}},
    {TPDFBlendMode::Saturation, {0.5, 0.5, 0.5}, {1.0, 0.0, 0.0}, {0.5, 0.5, 0.5}},
    // Red at the grey's luminosity 0.5: 0.3 r' + 0.59 g' + 0.11 b' = 0.5 with r' - g' = 1, clipped.
    {TPDFBlendMode::Color, {0.5, 0.5, 0.5}, {1.0, 0.0, 0.0}, {1.0, 0.2857, 0.2857}},
    // The grey at the red's luminosity 0.3.
    {TPDFBlendMode::Luminosity, {0.5, 0.5, 0.5}, {1.0, 0.0, 0.0}, {0.3, 0.3, 0.3}},
};

TEST(BlendMode, EachModeBlendsAsDefined) {
    for (const BlendCase &c : kCases) {
        double out[3];
        BlendColor(c.mode, c.cb, c.cs, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.want[i], 1e-3) << BlendModeName(c.mode) << " channel " << i;
    }
}

TEST(BlendMode, HueAndSaturationKeepTheBackdropsLuminosity) {
    const double cb[3] = {0.2, 0.6, 0.3}, cs[3] = {0.9, 0.1, 0.4};
    const auto lum = [](const double (&c)[3]) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; };
    for (TPDFBlendMode mode : {TPDFBlendMode::Hue, TPDFBlendMode::Saturation, TPDFBlendMode::Color}) {
        double out[3];
        BlendColor(mode, cb, cs, out);
        EXPECT_NEAR(lum(out), lum(cb), 1e-9) << BlendModeName(mode);
        for (double v : out)
            EXPECT_TRUE(v >= 0 && v <= 1) << BlendModeName(mode);
    }
    double out[3];
    BlendColor(TPDFBlendMode::Luminosity, cb, cs, out);
    EXPECT_NEAR(lum(out), lum(cs), 1e-9);
}

TEST(BlendMode, NamesRoundTripAndUnknownNamesAreRefused) {
    for (int i = 0; i < kBlendModeCount; ++i) {
        const auto mode = static_cast<TPDFBlendMode>(i);
        EXPECT_EQ(BlendModeFromName(BlendModeName(mode)), mode);
    }
    EXPECT_EQ(BlendModeFromName("Compatible"), TPDFBlendMode::Normal);
    EXPECT_FALSE(BlendModeFromName("multiply").has_value());
    EXPECT_FALSE(BlendModeFromName("").has_value());
}

}  // namespace
}  // namespace pdf
