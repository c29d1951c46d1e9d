#pragma once

// The text operators of the content interpreter: text state, text and line matrices, font
// selection through the document's font collection, and showing strings glyph by glyph as
// outlines painted by the text rendering mode.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "pdf/canvas/generic_shape.h"
#include "pdf/canvas/matrix.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/render/content_interpreter.h"

namespace pdf {

// One shown string for text output (the text funnel).
struct TPDFTextRun {
    TPDFMatrix matrix;        // glyph space (thousandths of the em) to device
    std::string text;         // UTF-8
    double height = 0;        // ascent - descent, glyph units
    double width = 0;         // advance of the string, glyph units
    double bottom = 0;        // descent plus rise, glyph units
    double offset = 0;        // where the string starts, glyph units
    double fontSize = 0;      // device length of one em
    std::string fontName;
    std::string color;        // "#RRGGBB"
};

class TPDFTextShow : public TPDFTextOperators {
public:
    explicit TPDFTextShow(TPDFFontCollection &fonts) : fonts_(fonts) {}

    bool Execute(TPDFContentInterpreter &in, std::string_view op) override;
    void SelectFontOperand(TPDFContentInterpreter &in) override;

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
    struct NestedGlyph;
    void ShowText(TPDFContentInterpreter &in);
    // Fills, strokes or both, by the rendering mode.
    void Paint(TPDFContentInterpreter &in, TPDFGenericCanvas &canvas);
    void EndText(TPDFContentInterpreter &in);
    void Select(const TPDFIndRef &ref);

    TPDFFontCollection &fonts_;
    const TPDFFontRecord *font_ = nullptr;
    // Font resources already looked up: (resources, name) -> record.
    std::map<std::pair<const TPDFDictionary *, std::string>, const TPDFFontRecord *> selected_;
    // Outlines of text shown in clip modes (4 to 7) since BT, in device space; applied at ET.
    TPDFGenericShape textClip_;
    bool textClipUsed_ = false;
    int type3Depth_ = 0;
};

}  // namespace pdf
