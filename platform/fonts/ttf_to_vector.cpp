/*
 * Turns one character of an installed font into outline curves and an advance width in device
 * units. The font file is found through the installed-font lookup and opened with FreeType, and
 * the glyph is loaded unscaled and unhinted. FreeType's outline walk then feeds the callbacks,
 * which scale every point and append start points, lines and cubic splines to the converter's
 * curve collection. Quadratic pieces are raised to cubics, so the collection holds only lines and
 * cubics.
 */
#include "platform/fonts/ttf_to_vector.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "platform/fonts/installed_fonts.h"
#include "platform/numeric.h"

namespace platform {

namespace {

constexpr double kDevicePixelsPerInch = 96;

// Passed to FreeType as the user pointer. x and y keep the current point, which conicTo needs as
// the start of its piece.
struct Decomposer {
    TFontCurveCollection &curves;
    double scale;
    double x = 0, y = 0;  // current point
};

int moveTo(const FT_Vector *to, void *user) {
    auto &d = *static_cast<Decomposer *>(user);
    d.x = to->x * d.scale;
    d.y = to->y * d.scale;
    d.curves.AddStartPoint(d.x, d.y);
    return 0;
}

int lineTo(const FT_Vector *to, void *user) {
    auto &d = *static_cast<Decomposer *>(user);
    d.x = to->x * d.scale;
    d.y = to->y * d.scale;
    d.curves.AddLine(d.x, d.y);
    return 0;
}

// A quadratic piece from P0 through B to E is the cubic with controls (P0 + 2B) / 3 and (E + 2B) / 3.
int conicTo(const FT_Vector *control, const FT_Vector *to, void *user) {
    auto &d = *static_cast<Decomposer *>(user);
    const double bx = control->x * d.scale, by = control->y * d.scale;
    const double ex = to->x * d.scale, ey = to->y * d.scale;
    d.curves.AddSpline((d.x + 2 * bx) / 3, (d.y + 2 * by) / 3, (ex + 2 * bx) / 3, (ey + 2 * by) / 3, ex, ey);
    d.x = ex;
    d.y = ey;
    return 0;
}

int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
    auto &d = *static_cast<Decomposer *>(user);
    d.x = to->x * d.scale;
    d.y = to->y * d.scale;
    d.curves.AddSpline(c1->x * d.scale, c1->y * d.scale, c2->x * d.scale, c2->y * d.scale, d.x, d.y);
    return 0;
}

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face is released before the library that owns it.
    ~FreeTypeFace() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// The glyph of a character. Symbol fonts keep their glyphs at 0xF000 plus the code, where
// Windows looks them up for the symbol charset; other fonts fall back to that too.
FT_UInt glyphOf(FT_Face face, unsigned code, bool symbol) {
    // One-byte codes are moved into the 0xF000 page (0x41 becomes 0xF041). The Unicode map is
    // selected again afterwards, so later lookups on the face use Unicode.
    const auto fromSymbolMap = [&]() -> FT_UInt {
        if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0)
            return 0;
        const FT_UInt glyph = FT_Get_Char_Index(face, code < 0x100 ? code | 0xF000 : code);
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        return glyph;
    };
    if (symbol)
        if (const FT_UInt glyph = fromSymbolMap())
            return glyph;
    if (const FT_UInt glyph = FT_Get_Char_Index(face, code))
        return glyph;
    return fromSymbolMap();
}

}  // namespace

// Each start point opens a new contour; AddLine and AddSpline drop any piece that comes before the
// first start point.
void TFontCurveCollection::AddStartPoint(double x, double y) {
    StartPoints.push_back({x, y});
    Contours.emplace_back();
}

void TFontCurveCollection::AddLine(double x, double y) {
    if (!Contours.empty())
        Contours.back().push_back({false, {x, y}, {}});
}

void TFontCurveCollection::AddSpline(double c1x, double c1y, double c2x, double c2y, double ex, double ey) {
    if (!Contours.empty())
        Contours.back().push_back({true, {}, {c1x, c1y, c2x, c2y, ex, ey}});
}

void TTTFToVectorConverter::GetGlyphOutline(unsigned charCode) {
    TInstalledFontFile file;
    // For a size of 0 or less, or when no installed font is found, the curves and the advance are
    // left as they were.
    if (Font.Size <= 0 || !FindInstalledFont(Font.Name, Font.Bold, Font.Italic, file))
        return;
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, file.path.c_str(), file.faceIndex, &ft.face) != 0 ||
        ft.face->units_per_EM == 0)
        return;
    // Only a Charset of 2 tries the symbol map before the Unicode map.
    const FT_UInt glyph = glyphOf(ft.face, charCode, Font.Charset == 2);
    // Unscaled and unhinted: the outline is scaled exactly to the em in device units.
    if (FT_Load_Glyph(ft.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        ft.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    // Points are converted to device units at 96 per inch: a 12-point font has an em of 16, and
    // each font unit is scaled by em / units_per_EM.
    const double em = Font.Size * kDevicePixelsPerInch / 72;
    Decomposer decomposer{Curves, em / ft.face->units_per_EM};
    // The unscaled advance is in font units, so it gets the same scale as the outline before
    // rounding.
    Advance = RoundToInt(ft.face->glyph->advance.x * decomposer.scale);
    // Zero shift and delta pass FreeType's coordinates through unchanged, leaving all scaling to
    // the callbacks.
    static const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    FT_Outline_Decompose(&ft.face->glyph->outline, &funcs, &decomposer);
}

}  // namespace platform
