#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/canvas/null_canvas.h"
#include "pdf/render/outputs/eps_emitter.h"
#include "pdf/render/outputs/eps_numbers.h"

namespace platform {
class TStream;
}

namespace pdf {

// One rendered page as Encapsulated PostScript: a DSC header, a prolog that defines the PDF
// operator letters as procedures, the page body in user space, and the trailer. The text is held
// in memory as it will be written, each line ended with CR LF, so that a page takes about its own
// size. As a canvas it takes the glyph outlines the text operators draw; images come only through
// EmitImage.
class TPDFEPSExport : public TPDFNullCanvas, public TPDFEPSEmitter {
public:
    TPDFEPSExport();

    // Starts the text with the header and prolog; the box is rounded (halves to even) for
    // %%BoundingBox.
    void BeginDocument(double left, double bottom, double right, double top);
    // Appends one line; one trailing blank is dropped. A line that would take the text past its
    // byte limit throws, and so does every line after it.
    void Emit(std::string_view line);
    // Writes the queued glyph placements, packs a large body (CompressBody), inserts the
    // custom-colour comments before %%EndComments and appends %%EOF (always, also at the limit).
    void Finish();
    // Every line followed by CR LF.
    void SaveToStream(platform::TStream &stream) const;
    void SaveToString(std::string &out) const;
    // The lines so far, the queued glyph placements as the last (an image's data line with the
    // line ends its encoding carries).
    std::vector<std::string> Lines() const;
    // Drops the text, as before BeginDocument.
    void Clear();

    // The most bytes the text may take (BeginDocument does not change it).
    void SetByteLimit(std::size_t bytes) { byteLimit_ = bytes; }
    // A line was refused since the text began.
    bool LimitReached() const { return limitReached_; }

    // ---- What the interpreter writes ----------------------------------------------------------
    void EmitNewPath() override;
    void EmitShading(const std::vector<std::string> &dictionary) override;
    void EmitStrokeClip() override;
    void EmitFillClip() override;
    void EmitMoveTo(double x, double y) override;
    void EmitLineTo(double x, double y) override;
    void EmitCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void EmitCurveFromCurrent(double x2, double y2, double x3, double y3) override;
    void EmitCurveToEnd(double x1, double y1, double x3, double y3) override;
    void EmitClosePath() override;
    void EmitFill(bool evenOdd) override;
    void EmitStroke() override;
    void EmitClip(bool evenOdd) override;
    void EmitConcat(const TPDFMatrix &m) override;
    // q and Q; the colour written last is saved and restored with them.
    void EmitSave() override;
    void EmitRestore() override;
    void EmitLineCap(int cap) override;
    void EmitLineJoin(int join) override;
    void EmitLineWidth(double width) override;
    // Written only when it differs from the colour written last.
    void EmitColor(std::string_view psColor) override;
    // Paints picture in the unit square of the current transformation, inside q ... Q. Its data is
    // written once per name; a picture with alpha gets its alpha as a dithered 1-bit mask at twice
    // the size.
    void EmitImage(const TPDFBitmap &picture, const std::string &name) override;
    // A stretch written again byte for byte (a form drawn again in the same state) becomes a
    // call of a procedure "F0": the first copy is made its definition ("/F0 {" ... "} def F0")
    // when the second comes. Stretches that read image data from the file stay as they are.
    void BeginRepeatable() override;
    void EndRepeatable() override;
    // The outline becomes a procedure on its first use ("/g0 { { ... } G } bind def"): whole
    // numbers in steps of a power of ten of glyph units, relative after the first point, the
    // coarsest step that keeps every point within 1/16 pixel at 600 DPI for this placement. A use
    // is "dx g0", the advance from the glyph before in user space, several to a line; "x y T"
    // starts a baseline and "a b c d S" sets the linear part (with the step in it) when they
    // change. Text repeats few glyphs many times, so placements are most of a page. A key seen
    // before on the page places its procedure without drawing the outline again, unless this
    // placement is so much larger that its step is too coarse.
    bool EmitGlyph(const std::function<void(TPDFGenericCanvas *)> &draw, const TPDFMatrix &m,
                   std::string_view key = {}) override;

    // ---- Canvas slots: glyph outlines in user space ------------------------------------------
    void BeginPath() override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    // As one cubic with the control points at two thirds towards (x1, y1).
    void QuadCurveTo(double x1, double y1, double x2, double y2) override;
    void ClosePath() override;
    void StrokePath() override;
    void FillPath() override;
    // The fill inside q ... Q, so that the path is still there for the stroke.
    void FillStrokePath() override;
    // Pictures that glyph procedures draw (a Type 3 font's bitmap glyphs), placed on the
    // parallelogram of the upper-left, upper-right and lower-left corners; named by their pixels,
    // so that a glyph used again reuses its data.
    void DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                   double y3) override;


private:
    // The rows through a PNG predictor, Flate and ASCII85, kept as a reusable stream.
    void WriteImageData(const std::string &rows, std::string_view streamName, int columns, int colors, int bits);
    void WriteImageDictionary(std::string_view dictionary, int width, int height, int bits, std::string_view source,
                              std::string_view decode);

    // Queues the placement of glyph procedure g<procedure> under m.
    void EmitPlacement(const TPDFMatrix &m, std::size_t procedure);
    // The outline captured last as procedure text, its numbers in steps of 10^-places.
    std::string OutlineText(int places) const;
    // The largest distance, in glyph units along one axis, of a captured point from its step.
    double OutlineError(int places) const;
    // Inserts a line at offset at (a line start), moving the lines, stretches and open stretches
    // behind it.
    void InsertLine(std::size_t at, std::string_view line);
    // Replaces a large page body by the same text through Flate and ASCII85, run with exec.
    void CompressBody();
    // Writes the queued placements as one line.
    void FlushPlacements();
    // Appends one line within the byte limit.
    void AppendLimited(std::string_view line);
    // Emits the points relative to the current point and command (rmoveto, rlineto, rcurveto)
    // when it is known; false when the points are to be written absolute. Keeps the last point.
    bool EmitRelative(std::initializer_list<double> points, std::string_view command);
    // Emits prefix, the numbers as EPSNumber writes them, and command as one line.
    void EmitNumbers(std::string_view prefix, std::initializer_list<double> numbers, std::string_view command);
    // Appends one line and its line end.
    void Append(std::string_view line);

    std::string text_;
    std::vector<std::size_t> lineStarts_;
    std::size_t byteLimit_ = SIZE_MAX;
    bool limitReached_ = false;
    std::vector<std::string> imageNames_;
    std::vector<std::string> customColors_;
    std::vector<std::string> colorStack_;
    std::string lastColor_;
    // While a glyph outline is drawn for its procedure, its segments are kept here (other lines
    // as they are, in raw_).
    enum class TStep : std::uint8_t { Move, Line, Curve, Close, Raw };
    struct TOutlineStep {
        TStep kind;
        std::array<double, 6> v;
    };
    bool capturing_ = false;
    std::vector<TOutlineStep> outline_;
    std::vector<std::string> raw_;
    // Procedure text and step to its number; the step of each procedure.
    std::unordered_map<std::string, std::size_t> glyphProcedures_;
    std::vector<int> procedurePlaces_;
    // The procedure of each glyph key drawn on the page (kNoProcedure for an empty outline) and
    // the rounding error of its outline in glyph units.
    static constexpr std::size_t kNoProcedure = SIZE_MAX;
    struct TGlyphUse {
        std::size_t procedure;
        double error;
    };
    std::unordered_map<std::string, TGlyphUse> glyphKeys_;
    // The current point of the page's path as the written text leaves it, in steps of 10^-4, and
    // the start of its subpath; saved by q and brought back by Q.
    struct TPath {
        bool known = false;
        long long x = 0, y = 0, startX = 0, startY = 0;
    };
    TPath path_;
    std::vector<TPath> pathStack_;
    // User space to the page's default space, as the written cm, q and Q make it.
    TPDFMatrix ctm_;
    std::vector<TPDFMatrix> ctmStack_;
    // What the PostScript placement state holds: the linear part as written, and the origin in
    // steps of 10^-positionPlaces_.
    bool placed_ = false;
    std::string linear_;
    long long positionX_ = 0, positionY_ = 0;
    int positionPlaces_ = 0;
    int advances_ = 0;
    // Placements not yet written, as one line.
    std::string placements_;
    // Stretches seen once or more, by their text: where the first copy stands and its size, and
    // its procedure once it has one (kNoProcedure before).
    struct TStretch {
        std::size_t offset;
        std::size_t size;
        std::size_t procedure;
    };
    std::unordered_map<std::string, TStretch> stretches_;
    std::size_t stretchProcedures_ = 0;
    // Where each open stretch began.
    std::vector<std::size_t> openStretches_;
    double currentX_ = 0, currentY_ = 0;
    // The line being built by the emitters of numbers (kept to reuse its memory).
    std::string line_;
};

}  // namespace pdf
