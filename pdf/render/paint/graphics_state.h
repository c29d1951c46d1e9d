#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdf/canvas/blend_mode.h"
#include "pdf/canvas/matrix.h"
#include "platform/color.h"

namespace pdf {

class TPDFShading;

// What a shading pattern set as a Pattern colour paints: its shading, read once, and where the
// pattern's space lies on the device (fixed when the colour was set).
class TPDFObject;

struct TPDFPatternShading {
    std::shared_ptr<TPDFShading> shading;
    const TPDFObject *object = nullptr;  // the shading dictionary or stream, for outputs that write it out
    TPDFMatrix ctm;     // the shading's space (pattern space) to device pixels
    double alpha = 1;   // from the pattern's ExtGState
    // The device box worth painting (the output's), and the work counter of the render.
    std::array<double, 4> bounds{};
    std::function<void(std::int64_t)> work;
};

// Colour-space names of the graphics state besides "Separation:<key>" (Separation and DeviceN).
inline constexpr const char *kDeviceGray = "DeviceGray";
inline constexpr const char *kDeviceRGB = "DeviceRGB";
inline constexpr const char *kDeviceCMYK = "DeviceCMYK";
// A tiling or shading pattern (FillPattern, StrokePattern).
inline constexpr const char *kPatternSpace = "Pattern";


// The pattern a Pattern colour paints with.
struct TPDFPatternColor {
    const TPDFObject *pattern = nullptr;  // the resource (a stream or dictionary); nullptr: none
    const TPDFObject *reference = nullptr;  // its entry in the resources (a reference for a tiling pattern)
    // The device matrix of the content whose resources named it: the pattern's space is that
    // content's own space, whatever cm did since.
    TPDFMatrix base;
    // The space an uncoloured pattern's colour is given in ([/Pattern /DeviceRGB]); empty: none.
    std::string space;
};

// The graphics state of the content interpreter, copied whole by q and Q. Coordinates of the
// current point are device pixels; line width and dashes are user units.
struct TPDFGraphicsState {
    TPDFPoint CurrentPoint{10, 700};
    platform::TColor FillColor = 0;
    std::string FillPSColor;
    platform::TColor StrokeColor = 0;
    std::string StrokePSColor;
    std::string FillColorSpace = kDeviceGray;
    std::string StrokeColorSpace = kDeviceGray;
    double LineWidth = 1;
    int LineCap = 0;
    int LineJoin = 0;
    // The longest miter join, as a ratio of miter length to line width; longer ones are bevelled.
    double MiterLimit = 10;
    // The device matrix as cm left it; Q brings it back.
    TPDFMatrix CTM;
    TPDFMatrix TextMatrix, TextLineMatrix;
    double HorizontalScaling = 100;
    double FontSize = 12;
    // A font resource name with its slash, or the text of a reference ("5 0 R") from gs /Font.
    std::string FontName;
    double Leading = 0, CharSpacing = 0, WordSpacing = 0, TextRise = 0;
    int RenderMode = 0;
    double StrokeAlpha = 1, FillAlpha = 1;
    // gs BM and SMask: how painted marks blend, and the output's soft mask (0 none) they pass
    // through.
    TPDFBlendMode BlendMode = TPDFBlendMode::Normal;
    int SoftMask = 0;
    // The canvas save id of the q that pushed this state; 0 when none.
    int CanvasState = 0;
    double DashPhase = 0;
    std::vector<double> DashArray;
    TPDFPatternColor FillPattern, StrokePattern;

    // The device box the clip lies in (left, top, right, bottom); unbounded until a clip is set.
    std::array<double, 4> ClipBox{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    // The shading pattern of a Pattern colour; nullptr for other colours and other patterns.
    std::shared_ptr<const TPDFPatternShading> FillShading, StrokeShading;

    bool FillIsPattern() const { return FillColorSpace == kPatternSpace; }
    bool StrokeIsPattern() const { return StrokeColorSpace == kPatternSpace; }
    // Marks are composited otherwise than simply laid over the page.
    bool Composites() const { return BlendMode != TPDFBlendMode::Normal || SoftMask != 0; }
};

}  // namespace pdf
