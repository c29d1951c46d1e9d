#pragma once

#include <memory>

#include "platform/graphic.h"

// Pictures on the desktop's clipboard. A bitmap travels as a BMP file under "image/bmp", the
// type the desktop's other programs read and offer for bitmaps.
namespace platform {

inline constexpr const char *kBitmapMimeType = "image/bmp";

// Puts the graphic's bitmap on the clipboard, replacing what it held. A graphic that hands out
// a format other than CF_BITMAP puts nothing there.
void SetClipboardGraphic(const TGraphic &Graphic);

// The clipboard's bitmap as a new graphic of the class registered for CF_BITMAP: "image/bmp"
// as it is, else an image in any other type Qt reads, as true colour. Null when the clipboard
// holds no bitmap or no class is registered; a damaged BMP raises EDibError "Invalid HDIB".
std::unique_ptr<TGraphic> GetClipboardGraphic();

}  // namespace platform
