/*
 * Draws the glyphs of a CID-keyed font through an installed CJK face. A "CID:n" or "GID:n" glyph
 * name becomes a Unicode value from the collection's table, then the face's glyph for that value.
 * That glyph is handed to a CFF decoder when the face has CFF outlines, otherwise to a TrueType
 * rasterizer. ChooseCJKFace picks the family, generic style, language and boldness from the
 * collection, the font's name, its flags and its weight.
 */
#include "pdf/fonts/cid_substitute.h"

#include <algorithm>
#include <charconv>

#include "pdf/fonts/cff_decoder.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/fonts/truetype_rasterizer.h"

namespace pdf {

namespace {

// The CJK collections: the language fontconfig knows and the region of the Noto CJK faces.
constexpr struct {
    // The ordering as a CIDSystemInfo gives it, the fontconfig language, and the region suffix of
    // the family name.
    std::string_view ordering, language, region;
} kCollections[] = {{"Japan1", "ja", "JP"}, {"GB1", "zh-cn", "SC"}, {"CNS1", "zh-tw", "TC"}, {"Korea1", "ko", "KR"}};

// Parts of font names (lower case) that tell the style: Mincho, Song and Ming, Myeongjo and
// Batang, Kai and Fangsong are serif; Gothic, Hei, Gulim and Dotum sans. Serif is asked first:
// "HeiseiMin" is a Mincho.
constexpr std::string_view kSerifNames[] = {"min", "song", "sun", "myeong", "myung", "batang", "gungsuh",
                                            "kai", "fangsong", "serif"};
constexpr std::string_view kSansNames[] = {"gothic", "goth", "kaku", "maru", "heiti", "simhei", "mhei",
                                           "gulim", "dotum", "kozgo", "sans"};

// Substring test; lowerName must already be lower case, as the parts are.
bool holdsAny(std::string_view lowerName, const auto &parts) {
    return std::any_of(std::begin(parts), std::end(parts),
                       [&](std::string_view part) { return lowerName.find(part) != std::string_view::npos; });
}

}  // namespace

TPDFCIDSubstitute::TPDFCIDSubstitute(std::shared_ptr<const TCIDUnicode> unicode, const TInstalledFace &face)
    : unicode_(std::move(unicode)), file_(face.owner), face_(face.file, face.faceIndex) {
    // When the CFF table is empty, fails to load or has no glyphs, outlines_ stays null and every
    // glyph draws nothing. file_ keeps the face bytes alive, so the decoder reads its charstrings
    // in place.
    if (face_.CFFOutlines()) {
        auto cff = std::make_unique<TPDFCFFDecoder>();
        if (!face_.CFFTable().empty() && cff->LoadCFF(face_.CFFTable(), file_) && !cff->CharStringNames().empty()) {
            cff_ = cff.get();
            outlines_ = std::move(cff);
        }
    } else {
        auto parser = std::make_shared<TPDFTrueTypeParser>();
        parser->LoadFromText(face.file, face.faceIndex);
        if (parser->GetGlyphCount() > 0) {
            auto trueType = std::make_unique<TPDFTrueTypeRasterizer2>();
            trueType->SetFont(std::move(parser));
            outlines_ = std::move(trueType);
        }
    }
}

TPDFCIDSubstitute::~TPDFCIDSubstitute() = default;

std::string TPDFCIDSubstitute::FaceGlyphName(const std::string &glyphName) const {
    std::uint32_t cid = 0;
    // Four characters or fewer leave no number to read.
    if (glyphName.size() <= 4 || (glyphName.compare(0, 4, "GID:") != 0 && glyphName.compare(0, 4, "CID:") != 0))
        return {};
    const auto [end, error] = std::from_chars(glyphName.data() + 4, glyphName.data() + glyphName.size(), cid);
    // CID 0 and CIDs with no Unicode value give no glyph, nor does a missing table.
    if (error != std::errc() || !unicode_ || cid == 0 || cid >= unicode_->size() || (*unicode_)[cid] == 0)
        return {};
    // For example, "CID:843" looks up the Unicode value at index 843, then the face's glyph for
    // it. The vertical form is asked for only when a base glyph exists.
    std::uint16_t glyph = face_.Glyph((*unicode_)[cid]);
    if (glyph != 0 && vertical_)
        glyph = face_.VerticalForm(glyph);
    if (glyph == 0)
        return {};
    // The CFF decoder finds glyphs by charstring name, so the index is mapped to its name; the
    // TrueType rasterizer takes "GID:n".
    if (cff_)
        return glyph < cff_->CharStringNames().size() ? cff_->CharStringNames()[glyph] : std::string();
    return "GID:" + std::to_string(glyph);
}

bool TPDFCIDSubstitute::DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName,
                                  double x, double y) {
    const std::string name = outlines_ ? FaceGlyphName(glyphName) : std::string();
    // An empty name means the face has no glyph, and nothing is drawn.
    return !name.empty() && outlines_->DrawGlyph(canvas, matrix, name, x, y);
}

TPDFShapeCost TPDFCIDSubstitute::OutlineCost(const std::string &glyphName, const TPDFMatrix &matrix, double outputWidth,
                                             double outputHeight) {
    const std::string name = outlines_ ? FaceGlyphName(glyphName) : std::string();
    return name.empty() ? TPDFShapeCost{} : outlines_->OutlineCost(name, matrix, outputWidth, outputHeight);
}

std::optional<TCJKFace> ChooseCJKFace(std::string_view ordering, std::string_view fontName, int flags, double weight) {
    const auto collection = std::find_if(std::begin(kCollections), std::end(kCollections),
                                         [&](const auto &c) { return c.ordering == ordering; });
    if (collection == std::end(kCollections))
        return std::nullopt;
    std::string lower(fontName);
    // Only ASCII letters are lowered; other bytes stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    // The name decides first, serif before sans; for example, "heiseimin-w3" holds "min" and is
    // serif. The serif flag counts only when no part of either list matches.
    const bool serif = holdsAny(lower, kSerifNames) || (!holdsAny(lower, kSansNames) && (flags & kFontSerif));
    TCJKFace face;
    face.family = std::string(serif ? "Noto Serif CJK " : "Noto Sans CJK ") + std::string(collection->region);
    face.generic = serif ? "serif" : "sans-serif";
    face.language = collection->language;
    // Bold when the name holds "bold" or the weight is at least 600.
    face.bold = lower.find("bold") != std::string::npos || weight >= 600;
    return face;
}

}  // namespace pdf
