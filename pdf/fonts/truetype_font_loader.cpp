// Fonts drawn by an embedded TrueType program (FontFile2), simple or CID-keyed.

#include "pdf/base/warnings.h"
#include "pdf/fonts/font_load.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/objects/objects.h"

namespace pdf {

void LoadTrueTypeFont(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    load.ReadDescriptor();
    if (!load.fonts.LoadRasterizers || !pdf_cast<TPDFStream>(load.Value(load.descriptor, "FontFile2")))
        return;
    const std::string data = load.DecodedStream(load.descriptor->GetValue("FontFile2"));
    if (data.empty())
        return;
    auto trueType = std::make_unique<TPDFTrueTypeRasterizer2>();
    trueType->LoadFromData(data);
    trueType->SetFlags(load.flags);
    // A symbolic font's codes are its glyph codes; its Differences only tell their text.
    if (trueType->Symbolic) {
        load.markToUnicode = true;
        for (int i = 0; i < 256; ++i)
            r.GlyphNames[i] = "CID:" + std::to_string(i);
        load.holdBackDifferences = true;
    }
    // A program without glyphs leaves the font to the installed substitute.
    if (trueType->Parser().GetGlyphCount() > 0)
        r.Rasterizer = std::move(trueType);
    else
        Warn("embedded TrueType program of " + r.FontName + " gives no glyphs; a substitute draws its text");
}

}  // namespace pdf
