#pragma once

// The text operators of the content interpreter: text state, text and line matrices, font
// selection through the document's font collection, and showing strings glyph by glyph as
// outlines painted by the text rendering mode.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pdf/canvas/matrix.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/render/interpret/operator_context.h"
#include "pdf/render/paint/render_output.h"

namespace pdf {

class TPDFTextShow : public TPDFTextOperators {
public:
    explicit TPDFTextShow(TPDFFontCollection &fonts) : fonts_(fonts) {}

    bool Execute(TPDFOperatorContext &in, std::string_view op) override;
    void SelectFontOperand(TPDFOperatorContext &in) override;

    // The font of the last selection; nullptr before one.
    const TPDFFontRecord *Font() const { return font_; }

    // Called with every shown string (the text funnel's feed).
    std::function<void(const TPDFTextRun &)> OnTextRun;
    // Called with every glyph: its code, its text and the matrix from its glyph space (thousandths
    // of the em, or the Type 3 glyph space) to the device.
    std::function<void(std::uint32_t code, const std::string &text, const TPDFMatrix &glyphToDevice)> OnGlyph;

    // Type 3 glyphs drawn inside Type 3 glyphs nest at most this deep.
    static constexpr int kMaxType3Depth = 4;

private:
    // Glyph reports (OnGlyph) not made yet: code and glyph matrix.
    using TGlyphReports = std::vector<std::pair<std::uint32_t, TPDFMatrix>>;

    void ShowText(TPDFOperatorContext &in);
    // Sends the run to the output, Type 3 glyphs drawn through their procedures; reports the
    // glyphs of unreported as they are drawn.
    void ShowGlyphRun(TPDFOperatorContext &in, TPDFGlyphRun &glyphs, const TGlyphReports &unreported);
    void Select(const TPDFIndRef &ref);

    TPDFFontCollection &fonts_;
    const TPDFFontRecord *font_ = nullptr;
    // Font resources already looked up: (resources, name) -> record.
    std::map<std::pair<const TPDFDictionary *, std::string>, const TPDFFontRecord *> selected_;
    int type3Depth_ = 0;
};

}  // namespace pdf
