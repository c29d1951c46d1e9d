#pragma once

// What operators that plug into the content interpreter (the text operators, Type 3 glyphs) see
// of it, so that they need not know the interpreter itself.

#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/canvas/matrix.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/images/image_decoder.h"
#include "pdf/render/paint/graphics_state.h"
#include "pdf/render/interpret/operand_stack.h"
#include "pdf/render/paint/render_output.h"

namespace pdf {

class TPDFDictionary;
class TPDFGenericCanvas;
class TPDFObject;
class TPDFStructure;

// The running interpretation.
class TPDFOperatorContext {
public:
    virtual TPDFGraphicsState &State() = 0;
    virtual TPDFOperandStack &Operands() = 0;
    // The number of operands the last [ ... ] collected (TJ, d); Tj and ' set it to 1.
    virtual int ArrayCount() const = 0;
    virtual void SetArrayCount(int count) = 0;
    // The resources of the content being interpreted.
    virtual TPDFDictionary *Resources() const = 0;
    // The owner of the object being interpreted (references written as text are parsed into it).
    virtual TPDFStructure *Structure() const = 0;
    // The value of key in dict with a reference resolved; nullptr when absent.
    virtual TPDFObject *ResolvedValue(const TPDFDictionary *dict, std::string_view key) const = 0;
    // Called around the streams read behind references (fonts, images).
    virtual const TPDFStreamEvent &BeforeStream() const = 0;
    virtual const TPDFStreamEvent &AfterStream() const = 0;
    // Maps user space to device pixels.
    virtual const TPDFMatrix &DeviceMatrix() const = 0;
    // Where the running interpretation sends what it draws.
    virtual TPDFRenderOutput &CurrentOutput() const = 0;
    // Runs a Type 3 glyph procedure nested in the current interpretation, drawing on output
    // through the glyph matrix; exceptions pass to the caller.
    virtual void InterpretGlyph(TPDFRenderOutput &output, std::string_view procedure, TPDFDictionary *resources,
                                const TPDFMatrix &glyphMatrix) = 0;
    // Adds the work of the named glyph of rasterizer drawn through glyphMatrix (thousandths of the
    // em to device): its outline's size on the device (one step for an output that draws no
    // outlines), which it returns; throws when the render's work or time is used up.
    virtual std::int64_t CountGlyph(const TPDFMatrix &glyphMatrix, TPDFFontRasterizer &rasterizer, const std::string &name) = 0;
    // Sends a text-showing operator's glyphs to the output.
    virtual void ShowGlyphs(const TPDFGlyphRun &run) = 0;

protected:
    ~TPDFOperatorContext() = default;
};

// The text operators plug in here (BT, ET, Tf, Tc, Tw, Tz, TL, Ts, Tr, Td, TD, Tm, T*, Tj, TJ, ', ").
// One instance serves a whole render, nested interpretations included, so it may keep the current
// font between them.
class TPDFTextOperators {
public:
    virtual ~TPDFTextOperators() = default;
    // Carries out op when it is a text operator and returns true; false lets the interpreter push it
    // like an operand. Called only for tokens that start with a letter or a quote and are no
    // operator of the interpreter's own.
    virtual bool Execute(TPDFOperatorContext &context, std::string_view op) = 0;
    // Q and Do brought back a saved graphics state: select the font that state names again.
    virtual void SelectFontOperand(TPDFOperatorContext &context) = 0;
};

}  // namespace pdf
