/*
 * Turns parsed TrueType data into glyph outlines in thousandths of the em and maps PDF glyph names
 * to glyph indices through the font's cmap subtables and post names. LoadFromData or
 * LoadInstalledFont hands a parser to SetFont, which swaps the shared parser and empties the
 * outline cache. DrawGlyph asks the subclass's GlyphIndexOf for an index, builds and caches the
 * scaled and possibly emboldened shape once per name, then replays it onto the canvas. Until a
 * font is set, parser_ points at a shared empty parser, so every drawing call returns false.
 */
#include "pdf/fonts/truetype_rasterizer.h"

#include <charconv>
#include <unordered_map>

#include "pdf/fonts/outline_embolden.h"
#include "pdf/fonts/standard_font_data.h"
#include "pdf/fonts/truetype_outline.h"

namespace pdf {

namespace {

// The decimal number after the first four characters ("GID:", "CID:"); 0 when there is none.
std::uint32_t numberAfterPrefix(std::string_view name) {
    // When no digits follow the prefix, or the number overflows, from_chars does not write n, so
    // it stays 0.
    std::uint32_t n = 0;
    if (name.size() > 4)
        std::from_chars(name.data() + 4, name.data() + name.size(), n);
    return n;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A parser with no tables, so parser_ is never null and GetGlyphCount() is 0.
const std::shared_ptr<const TPDFTrueTypeParser> &emptyFont() {
    static const std::shared_ptr<const TPDFTrueTypeParser> font = std::make_shared<TPDFTrueTypeParser>();
    return font;
}

// The glyph of the first code of the map equal to the code; 0 when none.
int glyphOfCode(const TPDFTTEncodingRecord &map, std::uint32_t code) {
    // Both vectors bound the loop, so lists of unequal length stop at the shorter. A code mapped
    // to glyph 0 looks the same as no match.
    for (std::size_t i = 0; i < map.codes.size() && i < map.glyphIds.size(); ++i)
        if (map.codes[i] == code)
            return map.glyphIds[i];
    return 0;
}

// The pointer aims into the parser's cmap records and lives only as long as that parser does.
const TPDFTTEncodingRecord *findMap(const TPDFTrueTypeParser &font, int platformID, int encodingID) {
    const int index = font.FindCmap(platformID, encodingID);
    return index >= 0 ? &font.cmap.records[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

TPDFTrueTypeGlyphs::TPDFTrueTypeGlyphs() : parser_(emptyFont()) {}

void TPDFTrueTypeGlyphs::LoadFromData(std::string_view data) {
    auto parser = std::make_shared<TPDFTrueTypeParser>();
    parser->LoadFromText(data);
    SetFont(std::move(parser));
}

void TPDFTrueTypeGlyphs::SetFont(std::shared_ptr<const TPDFTrueTypeParser> parser) {
    // The cached outlines belong to the old font, so they are dropped.
    parser_ = parser ? std::move(parser) : emptyFont();
    glyphCache_.clear();
}

bool TPDFTrueTypeGlyphs::DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName,
                                   double x, double y) {
    if (parser_->GetGlyphCount() == 0)
        return false;
    // A glyph built before is only read: several threads may draw it at once.
    auto found = glyphCache_.find(glyphName);
    // The entry is added empty first; a null shape means not built yet.
    if (found == glyphCache_.end())
        found = glyphCache_.emplace(glyphName, nullptr).first;
    auto &shape = found->second;
    if (!shape) {
        shape = std::make_unique<TPDFGenericShape>();
        const int glyph = GlyphIndexOf(glyphName);
        // With 2048 units per em the scale is 1000/2048 ≈ 0.488, so a 2048-unit outline spans
        // 1000.
        const int unitsPerEm = parser_->head.unitsPerEm > 0 ? parser_->head.unitsPerEm : 1000;
        const double scale = 1000.0 / unitsPerEm;
        // For index -1 an empty shape is cached, and the name still reports true while drawing
        // nothing.
        if (glyph >= 0)
            AppendTrueTypeGlyph(*parser_, glyph, {scale, 0, 0, scale, 0, 0}, *shape);
        // Emboldening happens once, on the cached shape.
        if (embolden_ > 0)
            *shape = EmboldenedOutline(*shape, embolden_, embolden_ / 2);
    }
    // A null canvas only builds the cache; OutlineCost relies on this.
    if (canvas)
        DrawShape(*canvas, *shape, MatrixProduct(MatrixTranslation(x, y), matrix));
    return true;
}

TPDFShapeCost TPDFTrueTypeGlyphs::OutlineCost(const std::string &glyphName, const TPDFMatrix &matrix,
                                              double outputWidth, double outputHeight) {
    if (!DrawGlyph(nullptr, matrix, glyphName, 0, 0))
        return {};
    // The entry exists, since DrawGlyph returned true only after adding it.
    const auto &shape = glyphCache_.at(glyphName);
    return shape ? ShapeCost(*shape, matrix, outputWidth, outputHeight) : TPDFShapeCost{};
}

void TPDFTrueTypeRasterizer2::LoadInstalledFont(TInstalledFontProvider &provider) {
    auto font = provider.TrueTypeFont(font_, kMaxInstalledFontBytes - 1);
    if (!font) {
        // font_ now names Arial, so GetFont reports the fallback.
        font_.Name = "Arial";
        font = provider.TrueTypeFont(font_, kMaxInstalledFontBytes - 1);
    }
    SetFont(std::move(font));
    // A positive weight decides alone: 700 is bold, and 400 is not bold even with Bold set. A
    // weight of 0 falls back to Bold.
    const bool boldAsked = font_.Weight > 0 ? font_.Weight >= 600 : font_.Bold;
    constexpr std::uint16_t kMacStyleBold = 1;
    // Bit 0 of macStyle marks a face that is already bold; such a face, or an empty font, gets no
    // extra weight.
    embolden_ = boldAsked && parser_->GetGlyphCount() > 0 && !(parser_->head.macStyle & kMacStyleBold) ? kSyntheticBold : 0;
}

void TPDFTrueTypeRasterizer2::GetWidths(const TGlyphNames &names, TGlyphWidths &widths) const {
    const auto &post = parser_->post.glyphNames;
    if (post.empty())
        return;
    // One walk over the font's names finds the last glyph of each name.
    std::unordered_map<std::string_view, int> last;
    for (const auto &name : names)
        last.emplace(name, -1);
    for (std::size_t g = 0; g < post.size(); ++g)
        if (const auto found = last.find(post[g]); found != last.end())
            found->second = static_cast<int>(g);
    // names must hold 256 entries. Every name was added above, so this lookup finds it, and codes
    // whose name has -1 keep their width.
    for (int code = 0; code < 256; ++code)
        if (const int glyph = last[names[code]]; glyph >= 0)
            widths[code] = parser_->GetAdvanceWidth(glyph);
}

double TPDFTrueTypeRasterizer2::AdvanceOf(const std::string &glyphName) const {
    const int glyph = GlyphIndexOf(glyphName);
    // Glyph 0 or no match gives 0, as does a font without hmtx.
    if (glyph <= 0 || parser_->hmtx.advanceWidths.empty())
        return 0;
    return parser_->GetAdvanceWidth(glyph);
}

int TPDFTrueTypeRasterizer2::GlyphIndexOf(const std::string &glyphName) const {
    const TPDFTrueTypeParser &font = *parser_;
    // A glyph index of a composite font, used as it is.
    if (startsWith(glyphName, "GID:"))
        return static_cast<int>(numberAfterPrefix(glyphName));
    int d = 0;
    // A symbolic font's code: its maps are searched by the low byte, since symbol fonts keep
    // their codes at F020 to F0FF.
    if (Symbolic && startsWith(glyphName, "CID:")) {
        // Code 0x41 matches both 0x0041 and 0xF041. The loop does not stop, so the last match in
        // the map wins.
        const std::uint32_t n = numberAfterPrefix(glyphName);
        const auto search = [&](const TPDFTTEncodingRecord *map) {
            if (!map)
                return;
            for (std::size_t i = 0; i < map->codes.size() && i < map->glyphIds.size(); ++i)
                if ((map->codes[i] & 0xFF) == n)
                    d = map->glyphIds[i];
        };
        search(findMap(font, 3, 0));
        if (d == 0)
            search(findMap(font, 1, 0));
        if (d == 0)
            search(findMap(font, 3, 1));
    }
    // The Unicode value of the name, looked up in the (3,1) map.
    if (d == 0)
        if (const auto *unicode = findMap(font, 3, 1))
            if (const std::uint32_t cp = GlyphNameToUnicode(glyphName))
                d = glyphOfCode(*unicode, cp);
    if (d == 0)
        if (const auto *mac = findMap(font, 1, 0); mac && mac->codes.size() == 256)
            if (const int index = IndexOfStandardGlyphName(glyphName)) {
                const int code = fontdata::kStandardGlyphNames[index - 1].codes[1];
                if (code >= 0 && code <= 255)
                    d = glyphOfCode(*mac, static_cast<std::uint32_t>(code));
            }
    // The post names are the last resort.
    if (d == 0 && font.GetGlyphNameCount() > 0)
        if (const int index = font.IndexOfGlyphName(glyphName); index >= 0)
            d = index;
    // 0 when nothing matched, so glyph 0 is drawn rather than left out.
    return d;
}

void TPDFSimpleTrueTypeRasterizer::LoadInstalledFont(TInstalledFontProvider &provider) {
    SetFont(provider.TrueTypeFont(font_, kMaxInstalledFontBytes - 1));
}

bool TPDFSimpleTrueTypeRasterizer::DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix,
                                             const std::string &glyphName, double x, double y) {
    // Other names, or a number of 0, are refused. For the rest the base result is ignored, so true
    // comes back even from an empty font.
    if ((!startsWith(glyphName, "CID:") && !startsWith(glyphName, "GID:")) || numberAfterPrefix(glyphName) == 0)
        return false;
    TPDFTrueTypeGlyphs::DrawGlyph(canvas, matrix, glyphName, x, y);
    return true;
}

int TPDFSimpleTrueTypeRasterizer::GlyphIndexOf(const std::string &glyphName) const {
    if (!startsWith(glyphName, "CID:") && !startsWith(glyphName, "GID:"))
        return -1;
    const std::uint32_t n = numberAfterPrefix(glyphName);
    // Only UTF-16 codes from 1 to 0xFFFF are looked up.
    if (n == 0 || n > 0xFFFF)
        return -1;
    if (const auto *unicode = findMap(*parser_, 3, 1))
        if (const int glyph = glyphOfCode(*unicode, n))
            return glyph;
    if (const auto *symbol = findMap(*parser_, 3, 0))
        if (const int glyph = glyphOfCode(*symbol, n < 0x100 ? n | 0xF000 : n))
            return glyph;
    return -1;
}

}  // namespace pdf
