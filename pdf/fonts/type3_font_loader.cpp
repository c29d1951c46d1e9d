// Type 3 fonts: glyph procedures that the renderer runs.

#include "pdf/fonts/font_load.h"

namespace pdf {

void LoadType3Font(TFontLoad &load) {
    if (load.fonts.LoadRasterizers && load.fonts.MakeType3Rasterizer)
        load.r.Rasterizer = load.fonts.MakeType3Rasterizer(*load.dict);
}

}  // namespace pdf
