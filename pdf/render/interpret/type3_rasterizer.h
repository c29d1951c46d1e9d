#pragma once

// Type 3 glyphs: each glyph is a content stream (a CharProc) run through the page's interpreter,
// nested, with the glyph matrix as its device matrix.

#include <memory>
#include <string>
#include <unordered_map>

#include "pdf/canvas/matrix.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/font_rasterizer.h"

namespace pdf {

class TPDFOperatorContext;
class TPDFDictionary;
class TPDFRenderOutput;

class TPDFType3Rasterizer : public TPDFFontRasterizer {
public:
    // Reads FontMatrix (six numbers; other entries keep the identity's) and the CharProcs.
    void LoadFont(TPDFDictionary &font, TPDFResolver *onResolve, const TPDFStreamEvent &onBeforeDecode,
                  const TPDFStreamEvent &onAfterDecode);

    // Runs the named glyph's procedure on output through the matrix; false when the font has no
    // such glyph. Draws nothing without an output or an interpreter.
    bool DrawGlyphOn(TPDFRenderOutput *output, const TPDFMatrix &matrix, const std::string &glyphName);
    // A procedure draws through an output (DrawGlyphOn), which the output showing the text makes:
    // on a bare canvas nothing is drawn; false when the font has no such glyph.
    bool DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName, double x,
                   double y) override;
    // True when the glyph's procedure begins with d1 (an uncoloured glyph inside a box): box then
    // holds llx lly urx ury in glyph space.
    bool UncolouredBox(const std::string &glyphName, double (&box)[4]) const;
    // False for a FontMatrix that maps everything onto a line or point: such a font draws nothing.
    bool Drawable() const;

    TPDFMatrix FontMatrix;
    // The glyph procedures' resources: the font's own, else the content's that shows the text.
    TPDFDictionary *Resources = nullptr;
    // The interpreter of the running render; set by the text operators before they draw.
    TPDFOperatorContext *Interpreter = nullptr;

private:
    std::unordered_map<std::string, std::string> procedures_;
};

// Makes the font collection read Type 3 fonts with TPDFType3Rasterizer.
void InstallType3Rasterizers(TPDFFontCollection &fonts);

}  // namespace pdf
