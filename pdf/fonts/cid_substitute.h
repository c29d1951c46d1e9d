#pragma once

// A CID font of a CJK character collection that is not embedded, drawn with an installed CJK face:
// each CID's Unicode value in the collection finds the face's glyph, and in vertical writing the
// face's vertical form of that glyph.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/fonts/cid_resources.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/fonts/opentype_face.h"

namespace pdf {

class TPDFCharStringFont;

class TPDFCIDSubstitute : public TPDFFontRasterizer {
public:
    // On an installed face, whose file it keeps.
    TPDFCIDSubstitute(std::shared_ptr<const TCIDUnicode> unicode, const TInstalledFace &face);
    ~TPDFCIDSubstitute() override;

    // False when the face gave no outlines.
    bool HasOutlines() const { return outlines_ != nullptr; }

    // Names are "GID:" or "CID:" and the CID.
    bool DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName, double x,
                   double y) override;
    TPDFShapeCost OutlineCost(const std::string &glyphName, const TPDFMatrix &matrix, double outputWidth,
                              double outputHeight) override;

    // Glyphs take the face's vertical forms.
    void SetVertical(bool vertical) { vertical_ = vertical; }
    // The face's name of the glyph that draws the CID of a name; empty when the face has none.
    std::string FaceGlyphName(const std::string &glyphName) const;

private:
    std::shared_ptr<const TCIDUnicode> unicode_;
    std::shared_ptr<const void> file_;
    TOpenTypeFace face_;
    std::unique_ptr<TPDFFontRasterizer> outlines_;
    const TPDFCharStringFont *cff_ = nullptr;  // outlines_ when they are CFF: its glyphs by index
    bool vertical_ = false;
};

// Which installed face stands for a font of a CJK collection.
struct TCJKFace {
    std::string family;    // the Noto CJK face of the collection's region
    std::string generic;   // "serif" or "sans-serif", asked for when the family is not installed
    std::string language;  // the collection's language as fontconfig names it
    bool bold = false;
};

// The face for a font of the collection: serif (Mincho, Song, Ming, Myeongjo) or sans (Gothic,
// Hei, Gulim) by the font's name, else by the descriptor's serif flag; bold by the name or a
// weight of 600 or more. nullopt for a collection that is not one of the four CJK ones.
std::optional<TCJKFace> ChooseCJKFace(std::string_view ordering, std::string_view fontName, int flags, double weight);

}  // namespace pdf
