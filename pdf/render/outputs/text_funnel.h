#pragma once

#include <array>
#include <string>
#include <vector>

#include "pdf/canvas/matrix.h"
#include "pdf/render/outputs/run_end_index.h"

namespace pdf {

// A piece of text on the page, in output coordinates.
struct TPDFFunnelRun {
    TPDFPoint bottomLeft, bottomRight, topRight, topLeft;
    std::string text;       // UTF-8
    std::string font;
    std::string matrixKey;  // a b c d of the matrix the text was shown with, 4 decimals each
    std::string color;      // "#RRGGBB"
    double size = 0;        // font size in output units
    // The piece came after a blank inside its string (word mode), so it starts a word whatever
    // lies beside it.
    bool afterWordBreak = false;
    // Drawn by an annotation's appearance (a filled form field, a typewriter or comment box): what
    // someone put onto the page, not what the page itself prints.
    bool annotation = false;
};

// Where an image XObject was drawn: the images of the unit square's corners (0, 1), (1, 1),
// (1, 0), (0, 0).
struct TPDFFunnelImage {
    std::string resourceName;  // with its "/"
    std::string imageName;     // the reference's text with blanks as "." ("12.0.R")
    std::array<TPDFPoint, 4> corners;
};

// Collects the text shown on a page as positioned runs, joining pieces that continue one another
// into one run, and the placements of image XObjects.
class TPDFTextFunnel {
public:
    void Clear();
    // One piece of text: height, width, bottom and left in glyph space, mapped through matrix;
    // size is the font size in output units.
    void AddText(const TPDFMatrix &matrix, const std::string &text, double height, double width, double bottom,
                 double left, double size, const std::string &font, const std::string &color);
    void AddImage(TPDFFunnelImage placement);
    // Cleared at a word break in word mode, so the next word starts a run; every AddText sets it.
    void SetJoining(bool joining) { joining_ = joining; }
    // Between the start and the end of an annotation's appearance; its pieces are marked so and
    // never join the page's own.
    void SetInAnnotation(bool inAnnotation) { inAnnotation_ = inAnnotation; }

    // Every piece becomes a run of its own, and text is shown word by word.
    bool SeparateRuns = false;

    const std::vector<TPDFFunnelRun> &Runs() const { return runs_; }
    const std::vector<TPDFFunnelImage> &Images() const { return images_; }

private:
    std::vector<TPDFFunnelRun> runs_;
    TRunEndIndex ends_;  // where each run ends
    std::vector<TPDFFunnelImage> images_;
    bool joining_ = true;
    bool inAnnotation_ = false;
};

// The key of a matrix's linear part: a, b, c and d with 4 decimals and "." each, without blanks.
std::string FunnelMatrixKey(const TPDFMatrix &m);

}  // namespace pdf
