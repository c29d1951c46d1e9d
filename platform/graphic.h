#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/stream.h"

// The class library's picture system, as far as the system uses it: the abstract graphic, the
// palette object and the picture's table of graphic classes per clipboard format.
namespace platform {

// Clipboard format numbers as the window system counts them.
inline constexpr int CF_BITMAP = 2;

// A palette object (the stand-in of a palette handle): its colours as 0xRRGGBB. A graphic owns
// the palette objects it makes; an HPALETTE points at one, or is null for none.
using TPaletteColors = std::vector<std::uint32_t>;
using HPALETTE = const TPaletteColors *;

// A picture of any format. A bitmap on the clipboard (CF_BITMAP) is held as a Dib: what a
// device-dependent bitmap keeps (size, bit count, pixels), without a resolution.
class TGraphic {
public:
    virtual ~TGraphic() = default;

    // The class's name, as the messages show it.
    virtual std::string ClassName() const = 0;
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void LoadFromStream(TStream &Stream) = 0;
    virtual void SaveToStream(TStream &Stream) = 0;
    virtual void LoadFromClipboardFormat(int Format, const Dib *Data, HPALETTE Palette) = 0;
    virtual void SaveToClipboardFormat(int &Format, Dib &Data, HPALETTE &Palette) const = 0;
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// The picture's clipboard formats: the graphic class that a picture read from the clipboard in a
// format becomes. The latest registration for a format wins, so a program's own class replaces
// a default one.
void RegisterClipboardFormat(int Format, const std::string &ClassName, TGraphicFactory Factory);
// Removes every registration of the class.
void UnregisterGraphicClass(const std::string &ClassName);
bool SupportsClipboardFormat(int Format);
// A new, empty graphic of the class registered for Format; null when none is.
std::unique_ptr<TGraphic> NewGraphicForClipboardFormat(int Format);

}  // namespace platform
