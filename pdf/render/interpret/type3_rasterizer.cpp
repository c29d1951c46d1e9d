/*
 * Loads a Type 3 font's FontMatrix, resources and decoded glyph procedures, and draws a named
 * glyph by handing its procedure to the interpreter set on Interpreter. LoadFont must run first,
 * because UncolouredBox, DrawGlyphOn and DrawGlyph all look glyph names up in the procedures it
 * fills. InstallType3Rasterizers makes the font collection build and load one fresh rasterizer for
 * each Type 3 font dictionary it is given, passing on the collection's resolver and decode
 * callbacks.
 */
#include "pdf/render/interpret/type3_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "pdf/base/pdf_number.h"
#include "pdf/objects/objects.h"
#include "pdf/render/interpret/operator_context.h"
#include "platform/scope_exit.h"

namespace pdf {

void TPDFType3Rasterizer::LoadFont(TPDFDictionary &font, TPDFResolver *onResolve,
                                   const TPDFStreamEvent &onBeforeDecode, const TPDFStreamEvent &onAfterDecode) {
    // Resets to the default matrix, so entries that are missing, not numeric or not finite keep
    // the default matrix's values, and a missing or wrong-sized array leaves all six.
    FontMatrix = {};
    if (const auto *m = pdf_cast<TPDFArray>(ResolveObject(font.GetValue("FontMatrix"), onResolve));
        m && m->GetCount() == 6) {
        // Pointers to the six fields let the loop fill them in array order: a, b, c, d, e, f.
        double *values[6] = {&FontMatrix.a, &FontMatrix.b, &FontMatrix.c, &FontMatrix.d, &FontMatrix.e, &FontMatrix.f};
        for (int i = 0; i < 6; ++i)
            if (const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(m->GetItem(i), onResolve));
                n && std::isfinite(n->GetValue()))
                *values[i] = n->GetValue();
    }
    Resources = pdf_cast<TPDFDictionary>(ResolveObject(font.GetValue("Resources"), onResolve));
    const auto *procs = pdf_cast<TPDFDictionary>(ResolveObject(font.GetValue("CharProcs"), onResolve));
    for (int i = 0; procs && i < procs->GetCount(); ++i) {
        const auto entry = procs->GetEntry(i);
        // The map entry is made before the value is checked, so a glyph whose procedure is not a
        // stream still exists, with empty text. A later duplicate key overwrites an earlier one.
        std::string &text = procedures_[entry.key->GetValue()];
        const auto *reference = pdf_cast<TPDFIndRef>(entry.value);
        auto *stream = pdf_cast<TPDFStream>(ResolveObject(entry.value, onResolve));
        if (!stream)
            continue;
        if (reference && onBeforeDecode)
            onBeforeDecode(stream, *reference);
        // The after-decode event fires on every exit from this iteration, even when decoding
        // throws. Like the before event, it fires only for streams reached through a reference.
        const platform::ScopeExit after([&onAfterDecode, stream, reference] {
            if (reference && onAfterDecode)
                onAfterDecode(stream, *reference);
        });
        text = stream->GetDecodedData(TPDFStream::Truncated::KeepPrefix);
    }
}

bool TPDFType3Rasterizer::UncolouredBox(const std::string &glyphName, double (&box)[4]) const {
    const auto found = procedures_.find(glyphName);
    if (found == procedures_.end())
        return false;
    // "wx wy llx lly urx ury d1": six numbers, then the operator.
    std::string_view text = found->second;
    double numbers[6];
    // Reads seven whitespace-separated tokens: tokens 0 to 5 must be numbers and token 6 must be
    // d1. For example, "750 0 10 -20 700 680 d1" gives box {10, -20, 700, 680}. A procedure
    // beginning "750 0 d0" fails at its third token, d0, because it is not a number.
    for (int i = 0; i <= 6; ++i) {
        const std::size_t start = text.find_first_not_of(" \t\r\n\f");
        if (start == std::string_view::npos)
            return false;
        text.remove_prefix(start);
        // find_first_of gives npos for the last token, and min turns that into the remaining
        // length.
        const std::size_t end = std::min(text.find_first_of(" \t\r\n\f"), text.size());
        const std::string_view token = text.substr(0, end);
        text.remove_prefix(end);
        if (i == 6) {
            if (token != "d1")
                return false;
            // The first two numbers (the glyph width) are dropped; only the four box numbers are
            // kept.
            std::copy(numbers + 2, numbers + 6, box);
            return true;
        }
        if (!IsNumberText(token) || token.empty())
            return false;
        numbers[i] = PDFTextToFloat(token);
    }
    return false;
}

// The determinant is zero when the matrix flattens the plane onto a line or a point, and it is not
// finite when the product overflows. Either case makes the font draw nothing.
bool TPDFType3Rasterizer::Drawable() const {
    const double det = MatrixDeterminant(FontMatrix);
    return std::isfinite(det) && det != 0;
}

bool TPDFType3Rasterizer::DrawGlyphOn(TPDFRenderOutput *output, const TPDFMatrix &matrix, const std::string &glyphName) {
    const auto found = procedures_.find(glyphName);
    if (found == procedures_.end())
        return false;
    // A known glyph returns true even when nothing is drawn, so callers can tell a missing glyph
    // from one that cannot be drawn here.
    if (!output || !Interpreter || !Drawable())
        return true;
    Interpreter->InterpretGlyph(*output, found->second, Resources, matrix);
    return true;
}

bool TPDFType3Rasterizer::DrawGlyph(TPDFGenericCanvas *, const TPDFMatrix &, const std::string &glyphName, double,
                                    double) {
    // Only reports whether the glyph exists. The canvas and position go unused, because procedures
    // draw through DrawGlyphOn.
    return procedures_.contains(glyphName);
}

void InstallType3Rasterizers(TPDFFontCollection &fonts) {
    // The lambda keeps a reference to the collection, so it must not be called after the
    // collection is gone.
    fonts.MakeType3Rasterizer = [&fonts](TPDFDictionary &font) -> std::unique_ptr<TPDFFontRasterizer> {
        auto rasterizer = std::make_unique<TPDFType3Rasterizer>();
        rasterizer->LoadFont(font, fonts.OnResolve, fonts.OnBeforeDecode, fonts.OnAfterDecode);
        return rasterizer;
    };
}

}  // namespace pdf
