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

// Makes a canvas that paints on the bitmap, which must outlive it and keep its size.
using TPDFCanvasFactory =
    std::function<std::unique_ptr<TPDFGenericCanvas>(TPDFBitmap &target, const TGDIPlusSettings &settings)>;

// The program installs the drawing canvas once at start, so the engine itself carries no
// drawing library; tests install their own.
void InstallCanvasFactory(TPDFCanvasFactory factory);

// A canvas on the bitmap, or none when no factory is installed or the bitmap is empty.
std::unique_ptr<TPDFGenericCanvas> CreateCanvas(TPDFBitmap &target, const TGDIPlusSettings &settings);

}  // namespace pdf
