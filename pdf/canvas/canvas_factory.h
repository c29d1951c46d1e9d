#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/generic_canvas.h"

namespace pdf {

// The options the renderer hands to a canvas. The library name is kept for the options' sake; the
// drawing canvas has no library to load.
struct TGDIPlusSettings {
    std::string FileName = "gdiplus.dll";
    bool AntiAlias = true;
    // Chosen: the smooth canvas (anti-aliasing, alpha, dashes, clipping, images); otherwise the
    // plain aliased one.
    bool UseGDIPlus = true;
};

// Makes a canvas that paints on the bitmap, which must outlive it and keep its size. The program
// hands the drawing canvas's maker to whatever renders, so the engine itself carries no drawing
// library; tests hand in their own.
using TPDFCanvasFactory =
    std::function<std::unique_ptr<TPDFGenericCanvas>(TPDFBitmap &target, const TGDIPlusSettings &settings)>;

}  // namespace pdf
