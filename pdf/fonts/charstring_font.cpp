#include "pdf/fonts/charstring_font.h"

namespace pdf {

TPDFCharStringFont::TPDFCharStringFont() { GetEncodingGlyphNames(StandardEncoding, encoding_); }

TPDFCharStringFont::~TPDFCharStringFont() = default;

void TPDFCharStringFont::AddGlyph(std::string name, std::string charString) {
    keptCharStrings_.push_back(std::move(charString));
    AddGlyphView(std::move(name), keptCharStrings_.back());
}

void TPDFCharStringFont::AddGlyphView(std::string name, std::string_view charString, bool byName) {
    if (byName)
        glyphIndex_.emplace(name, charStringNames_.size());
    charStringNames_.push_back(std::move(name));
    charStrings_.push_back(charString);
}

void TPDFCharStringFont::ReserveGlyphs(std::size_t count) {
    charStringNames_.reserve(count);
    charStrings_.reserve(count);
}

void TPDFCharStringFont::ClearGlyphs() {
    charStringNames_.clear();
    charStrings_.clear();
    keptCharStrings_.clear();
    glyphIndex_.clear();
}

bool TPDFCharStringFont::GetCharString(const std::string &name, std::string &data) {
    const auto found = glyphIndex_.find(name);
    if (found == glyphIndex_.end()) {
        data.clear();
        return false;
    }
    data = charStrings_[found->second];
    return !data.empty();
}

bool TPDFCharStringFont::PrepareGlyph(const std::string &name) {
    const auto cached = commandCache_.find(name);
    if (cached != commandCache_.end()) {
        commands_ = cached->second;
        return true;
    }
    const bool ok = TranslateGlyph(name);
    commandCache_.emplace(name, commands_);
    return ok;
}

TPDFMatrix TPDFCharStringFont::GlyphMatrix(const std::string &) const { return fontMatrix_; }

TPDFShapeCost TPDFCharStringFont::OutlineCost(const std::string &glyphName, const TPDFMatrix &matrix,
                                             double outputWidth, double outputHeight) {
    DrawGlyph(nullptr, matrix, glyphName, 0, 0);
    const auto &cached = shapeCache_.at(glyphName);
    return cached ? ShapeCost(cached->shape, MatrixProduct(cached->matrix, matrix), outputWidth, outputHeight) : TPDFShapeCost{};
}

bool TPDFCharStringFont::DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName,
                                   double x, double y) {
    // A glyph built before is only read: several threads may draw it at once.
    auto found = shapeCache_.find(glyphName);
    if (found == shapeCache_.end())
        found = shapeCache_.emplace(glyphName, nullptr).first;
    auto &cached = found->second;
    if (!cached) {
        // The shape is built (and cached with its result) whether or not a canvas is given, so an
        // early call without one does not leave the glyph empty for good.
        cached = std::make_unique<CachedShape>();
        cached->complete = PrepareGlyph(glyphName) && commands_.HasEndChar();
        ReplayGlyphCommands(commands_, cached->shape);
        cached->matrix = GlyphMatrix(glyphName);
    }
    if (canvas) {
        // The offset is in glyph units, scaled as the font scales its advances (not slanted).
        TPDFMatrix m, local = cached->matrix;
        local.e += x * local.a;
        local.f += y * local.a;
        MatrixMultiply(m, local, matrix);
        DrawShape(*canvas, cached->shape, m);
    }
    return cached->complete;
}

}  // namespace pdf
