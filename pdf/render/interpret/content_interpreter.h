#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/canvas/generic_canvas.h"
#include "pdf/canvas/generic_shape.h"
#include "pdf/canvas/matrix.h"
#include "pdf/images/color_manager.h"
#include "pdf/images/image_decoder.h"
#include "pdf/render/interpret/operand_stack.h"
#include "pdf/render/interpret/operator_context.h"
#include "pdf/render/interpret/render_context.h"
#include "pdf/render/paint/graphics_state.h"
#include "pdf/render/paint/image_cache.h"
#include "pdf/render/paint/render_output.h"
#include "pdf/render/paint/separation_color.h"

namespace pdf {

// What painting a path costs on the device: its shape's cost, and its length inside the output
// (which a dash pattern walks).
struct TPDFPathCost {
    TPDFShapeCost shape;
    double length = 0;
};

class TPDFContentInterpreter;
class TPDFObject;
class TPDFIndRef;
class TPDFDictionary;
class TPDFStream;
class TPDFStructure;
class TPDFArray;

// The content-stream interpreter: carries out the operators of page contents, form XObjects,
// annotation appearances and Type 3 glyph procedures. The operators keep the graphics state and
// send what they draw to an output (a canvas, an EPS emitter, ...), none of them knowing which.
// One instance serves one render; every nested content gets its own graphics state stack, operand
// stack and text, and shares the device matrix, output, error text and the render's context.
// Drawing counts against the context's work budget by what it covers and writes (images by their
// pixels, glyphs by their outline segments, the rows they cross and their area, fills by their
// area, shadings by their pixels and the steps their functions and tint transforms run), a form
// kFormWork more and its content's bytes too.
class TPDFContentInterpreter final : public TPDFOperatorContext {
public:
    // Every interpretation of the render reads and counts against context (not owned), which
    // outlives the interpreter.
    explicit TPDFContentInterpreter(TPDFRenderContext &context);
    ~TPDFContentInterpreter();
    TPDFContentInterpreter(const TPDFContentInterpreter &) = delete;
    TPDFContentInterpreter &operator=(const TPDFContentInterpreter &) = delete;

    // The render's settings, work budget and caches.
    TPDFRenderContext &Context() const { return context_; }

    // Interprets a page dictionary (its Contents with its inherited Resources) or a stream (a form
    // XObject or annotation appearance, read only when reached through reference). Exceptions end
    // the interpretation and leave their text in ErrorText(); nothing is thrown. What is drawn is
    // sent to output.
    void InterpretContent(TPDFRenderOutput &output, TPDFObject *object, const TPDFIndRef *reference);
    // Runs a Type 3 glyph procedure nested in the current interpretation: the device matrix is the
    // glyph matrix, drawing goes to output (the glyph's, made by the output drawing the text), the
    // graphics state starts as a copy of the current one. d0 and d1 take their operands; after d1
    // colour operators do nothing (an uncoloured glyph). Exceptions pass to the caller; the device
    // matrix and output come back in every case.
    void InterpretGlyph(TPDFRenderOutput &output, std::string_view procedure, TPDFDictionary *resources,
                        const TPDFMatrix &glyphMatrix) override;
    std::int64_t CountGlyph(const TPDFMatrix &glyphMatrix, TPDFFontRasterizer &rasterizer, const std::string &name) override;
    // Sends a text-showing operator's glyphs to the output, on a layer of their own when the state
    // blends or masks them; a tiling fill pattern is painted into them after.
    void ShowGlyphs(const TPDFGlyphRun &run) override;

    // Empty, or "Rendering exception: <message>" CR LF "Token position <n>" of the last failure.
    const std::string &ErrorText() const { return errorText_; }
    // What was left out of a page drawn otherwise (each reason once, one per line).
    const std::string &WarningText() const { return warningText_; }
    // The work budget or the time limit ran out in this render.
    bool WorkExhausted() const { return context_.Budget.Exhausted(); }
    // Of the two, the time limit.
    bool TimeLimitReached() const { return context_.Budget.TimeLimitReached(); }
    // A content of this render (the page's or a form's) passed kMaxContentBytes decoded.
    bool ContentTooLarge() const { return contentTooLarge_; }

    // ---- What the text operators and the renderer use while interpreting ---------------------
    TPDFGraphicsState &State() override { return frame().state; }
    TPDFOperandStack &Operands() override { return frame().operands; }
    int ArrayCount() const override { return frame().arrayCount; }
    void SetArrayCount(int count) override { frame().arrayCount = count; }
    TPDFDictionary *Resources() const override { return frame().resources; }
    const TPDFStreamEvent &BeforeStream() const override { return context_.OnBeforeStream; }
    const TPDFStreamEvent &AfterStream() const override { return context_.OnAfterStream; }
    // The 1-based read position in the current content (behind the last token).
    std::size_t Position() const { return frame().position + 1; }
    // Where the running interpretation sends what it draws (a do-nothing output outside one).
    TPDFRenderOutput &CurrentOutput() const override { return *output_; }
    // Maps user space to device pixels; cm, forms and text showing change it.
    const TPDFMatrix &DeviceMatrix() const override { return deviceMatrix_; }
    void SetDeviceMatrix(const TPDFMatrix &m) { deviceMatrix_ = m; }
    TPDFPoint TransformPoint(double x, double y) const { return pdf::TransformPoint(deviceMatrix_, {x, y}); }
    // The owner of the object being interpreted (references written as text are parsed into it).
    TPDFStructure *Structure() const override { return structure_; }
    // The value of key in dict with a reference resolved; nullptr when absent.
    TPDFObject *ResolvedValue(const TPDFDictionary *dict, std::string_view key) const override;
    // The value of key (resolved) in dict or, when absent, along its Parent chain; nullptr at the end.
    TPDFObject *GetInheritedValue(const TPDFDictionary *dict, std::string_view key) const;
    const TPDFColorManager &Colors() const { return context_.Colors(); }

    // q and Q as the operators do them (also around Do).
    void PushGraphicsState();
    void PopGraphicsState();

    // Drops what it keeps of the outputs drawn on so far (their soft masks), for a render that
    // goes on on another output (the next band of a page): the decoded images stay.
    void ForgetOutputs() { masks_.clear(); }
    // The soft masks kept for an output that ends with the content drawn on it (a glyph's, a
    // pattern cell's): a later look-up or release must never reach the output once it is gone.
    void ForgetMasksOf(const TPDFRenderOutput *output) {
        std::erase_if(masks_, [output](const KeptMask &kept) { return kept.output == output; });
    }
    // Counts the work up to a count a reading reached (a replay of what it painted); false when
    // the budget or the time has run out.
    bool CountWorkTo(std::int64_t work) noexcept {
        return TryCountWork(std::max<std::int64_t>(work - context_.Budget.Spent(), 0));
    }

    // Forms, patterns, groups and glyph procedures nest at most this deep; deeper or self-reaching
    // ones are skipped. Real files nest a few levels; generated ones wrap each clip in a form of
    // its own, some dozens deep. The stack holds it on any thread (a few KB a level).
    static constexpr int kMaxNesting = 64;
    // Saved graphics states one content keeps at most; a q past it is ignored (with its Q), with
    // a warning. Real files stay far below.
    static constexpr std::size_t kMaxStateDepth = 256;
    // The work a form costs besides its tokens (its lookups, state copies, canvas save and the
    // decoding of its content): measured, a form drawn takes as long as some hundreds of tokens.
    static constexpr std::int64_t kFormWork = 512;
    // Device pixels that cost as much as a token: an image placed samples its picture for each
    // pixel it covers (and a metafile copies the picture whole each time); a fill or a glyph only
    // sets pixels. Measured on the bitmap canvas, so that the work counted follows the time.
    static constexpr double kImagePixelsPerWork = 64;
    static constexpr double kFillPixelsPerWork = 1024;
    // A glyph's outline costs by the device rows its segments cross: the fill sets up each crossing
    // and sorts the crossings of each row, so rows crowded with edges cost more than their number
    // says (by their average crossings, at most one a pixel, over this many).
    static constexpr double kEdgeRowsPerWork = 4;
    static constexpr double kCrowdedEdges = 2;
    // The same for a content path's fill, clip and stroke outline, measured on the bitmap canvas:
    // a stroke of a thousand page-tall lines takes some seconds, a fill of 100 000 a minute.
    static constexpr double kPathCrowdedEdges = 40;
    // A dash is a subpath of its own, outlined and kept until the fill: measured, about 9 us and
    // 250 bytes each, so that a stroke of a million dashes stops the page before it is drawn.
    static constexpr double kDashWork = 32;
    // A layer's pixels are cleared, composited (blended by hand for most modes) and laid over
    // what lies under it: about as costly per pixel as sampling an image.
    static constexpr double kLayerPixelsPerWork = 64;
    // Decoded pixels that cost as much as a token: a codec takes some nanoseconds a pixel (the
    // costlier codings report more than one pixel per pixel, as JPEG 2000 does).
    static constexpr std::int64_t kDecodePixelsPerWork = 32;
    // Soft masks kept per render: a page that sets the same mask again and again renders it once.
    static constexpr std::size_t kMaxKeptMasks = 8;
    // Decoded bytes one content (a page's parts together, or a form's) may take: real pages take
    // a few MB at most, the densest maps some tens. Past it the render fails (ContentTooLarge()).
    static constexpr std::size_t kMaxContentBytes = std::size_t{64} << 20;
    // A tiling pattern's cell is drawn once per size and turn as a bitmap of at most this many
    // pixels (and its box too); a larger one is drawn tile by tile, at most kMaxTilesOneByOne
    // tiles per painting (the cells drawn are kept in the context's caches).
    static constexpr std::int64_t kMaxCellPixels = std::int64_t{1} << 20;
    static constexpr double kMaxTilesOneByOne = 4096;

private:
    // A named resource: the entry as written and its object.
    struct TResource {
        TPDFObject *entry = nullptr;
        TPDFObject *object = nullptr;
    };
    struct Frame {
        std::string_view content;
        std::size_t position = 0;
        TPDFDictionary *resources = nullptr;
        // The resources looked up so far, by category and name: each once per content.
        std::unordered_map<std::string, TResource> named;
        TPDFGraphicsState state;
        std::vector<TPDFGraphicsState> stack;
        TPDFOperandStack operands;
        int arrayCount = 0;
        // The path being built and the clip W or W* set for it, both until its painting operator.
        TPDFPath path;
        int clipRule = kNoFill;
        bool glyph = false;
        bool colorLocked = false;
        int ignoredPushes = 0;  // q past kMaxStateDepth, undone by the next Q instead of a pop
        // The device matrix the content started with: the space its patterns are placed in.
        TPDFMatrix base;
        // The open marked-content sections, each true when its optional content is hidden, and
        // how many of them are.
        std::vector<bool> marked;
        std::size_t hiddenLevels = 0;
    };

    Frame &frame() { return *frames_.back(); }
    const Frame &frame() const { return *frames_.back(); }

    // An operator of the interpreter's own: its name, the operands it takes (-1: as many as its
    // colour space or array needs) and what carries it out.
    struct TOperator {
        std::string_view name;
        int operands;
        void (TPDFContentInterpreter::*run)(std::string_view op);
    };
    static const TOperator kOperators[];
    static const TOperator *FindOperator(std::string_view name);

    // ---- Optional content (interpreter_marked_content.cpp) ----
    // BMC, BDC and EMC open and close sections; a BDC whose tag is OC hides what it marks when
    // its group or membership is off. The operands stay on the stack, as for any unknown word.
    void MarkedContent(std::string_view op);
    // Inside a hidden section: painting does nothing, the graphics state still changes.
    bool Hidden() const { return frame().hiddenLevels > 0; }
    // False when the OC entry of an XObject hides it.
    bool OptionalVisible(TPDFObject *entry) const;

    // Carries out the tokens of the top frame up to the end of its content.
    void Run();
    void Execute(std::string_view token);
    // The operators (kOperators).
    void OpMoveLine(std::string_view op);
    void OpCurve(std::string_view op);
    void OpClosePath(std::string_view op);
    void OpRectangle(std::string_view op);
    void OpPaint(std::string_view op);
    void OpClip(std::string_view op);
    void OpSave(std::string_view op);
    void OpRestore(std::string_view op);
    void OpConcat(std::string_view op);
    void OpLineWidth(std::string_view op);
    void OpLineCap(std::string_view op);
    void OpLineJoin(std::string_view op);
    void OpMiterLimit(std::string_view op);
    void OpDash(std::string_view op);
    void OpGlyphMetrics(std::string_view op);
    void OpExtGState(std::string_view op);
    void OpXObject(std::string_view op);
    void OpInlineImage(std::string_view op);
    void OpColorSpace(std::string_view op);
    void OpColor(std::string_view op);
    void OpDeviceColor(std::string_view op);
    void OpShading(std::string_view op);

    // ---- Patterns and shadings (interpreter_patterns.cpp) ----
    // A Pattern resource: the entry as written, its object, its dictionary (a stream's for tiling
    // patterns) and its PatternType (1 tiling, 2 shading; 0 when it has none usable, 3 unknown).
    struct TPattern {
        TPDFObject *entry = nullptr;
        TPDFObject *object = nullptr;
        const TPDFDictionary *dict = nullptr;
        int type = 0;
    };
    TPattern FindPattern(std::string_view name);
    // scn and SCN in a Pattern space: the pattern's name, after the colour of an uncoloured one.
    void SetPatternFromOperands(bool fill);
    // The space under a [/Pattern space] colour space resource; empty when it has none.
    std::string PatternBaseSpace(std::string_view name);
    // After a text-showing operator's glyphs went to the output: fills them with the fill pattern
    // when the state fills with a tiling one (the output left them unfilled).
    void PaintGlyphsWithPattern(const TPDFGlyphRun &run);
    // Paints the path's fill (or its stroke) with the state's pattern; false when the pattern
    // paints nothing (none, a shading pattern, or unusable).
    bool PaintWithPattern(TPDFPathPaint paint, bool stroke);
    void PaintTiling(const TPDFPathPaint &paint, bool stroke, TPDFStream &pattern, const TPDFTiling &tiling,
                     const double (&area)[4]);
    void PaintTilesOneByOne(const TPDFPathPaint &paint, bool stroke, TPDFStream &pattern, const TPDFTiling &tiling,
                            const double (&area)[4]);
    // Runs the pattern's content once onto output with the device matrix, clipped to its box.
    void DrawPatternCell(TPDFStream &pattern, const TPDFTiling &tiling, const TPDFMatrix &matrix,
                         TPDFRenderOutput &output, bool stroke);

    void InterpretWith(TPDFRenderOutput &output, TPDFObject *object, const TPDFIndRef *reference);
    // The resource of a category ("XObject", "ExtGState", "ColorSpace", "Shading") named with or
    // without its slash in the current content's resources.
    TResource Resource(std::string_view category, std::string_view name);
    void CountToken();
    // Adds work to the render's budget; throws when the budget or the time is used up.
    void CountWork(std::int64_t work);
    // The same for work done inside a library that must unwind on its own (an image codec): false
    // instead of the throw, which the next CountWork makes.
    bool TryCountWork(std::int64_t work) noexcept;
    // The pixels of the output that the square (0, 0)-(side, side) covers through m: the smaller of
    // its own area and its box's part inside the output.
    double CoveredPixels(const TPDFMatrix &m, double side) const;
    // The work of setting that many pixels at the rate (bounded, so that no drawing overflows the count).
    static std::int64_t PixelWork(double pixels, double pixelsPerWork);
    // The work of the fill setting up a shape's edges, each counted sides times (two for a stroke's
    // outline), rows crowded with edges weighing more (by their crossings over crowdedEdges).
    static std::int64_t EdgeWork(const TPDFShapeCost &cost, double sides, double crowdedEdges);
    // The path's cost on the device, and the work of painting it (a fill, a stroke, a clip or some).
    TPDFPathCost PathCost(const TPDFPath &path) const;
    void CountPaint(const TPDFPath &path, bool fill, bool stroke, bool clip);
    // Grows the device box of the path being built.
    // The device pixels inside the output that the path's box covers, for the work its fill costs.
    double PathPixels(const TPDFPath &path) const;
    void Warn(std::string_view text);
    void CollectArray();
    double OnePixelWidth(double width) const;
    TPDFPathPoint PathPoint(double x, double y) const { return {{x, y}, TransformPoint(x, y)}; }
    // Sends a painting operator's path to the output with the matrix, colours and stroke style
    // of the current state.
    void SendPath(TPDFPathPaint paint);
    // A path the content left unpainted when it ended goes to the output as it is.
    void HandOverUnfinishedPath();
    // The ExtGState resource of the name (with its slash): LW, LC, LJ, Font, CA and ca.
    void ApplyExtGState(std::string_view name);
    // ---- Transparency (interpreter_transparency.cpp) ----
    // gs BM: a name or an array of names, the first known one.
    void ApplyBlendMode(TPDFObject *value);
    // gs SMask: None, or a mask dictionary whose group is rendered now at the current matrix.
    void ApplySoftMask(TPDFObject *value);
    // The output's mask of a mask dictionary (rendered once per matrix); 0 when there is none.
    int SoftMaskOf(const TPDFDictionary &smask);
    // A form whose Group is a transparency group goes on a layer of its own when it must; true
    // when the output began one (EndGroup follows), with the state's alpha, blend mode and mask
    // then spent on the group as a whole. A non-isolated group in a blend mode is first drawn
    // once for its shape, when the output asks for it.
    bool BeginFormGroup(TPDFStream &form, const TPDFIndRef *reference, const double (&bbox)[4]);
    // A mark painted while the state blends or masks goes on a layer of its own over the device
    // box (nullptr: as far as the clip allows); true when EndGroup must follow.
    bool BeginMark(const double *box);
    // The layer pixels of a device box, counted against the work budget.
    void CountLayer(const double (&box)[4]);
    // The device space or "Separation:<key>" a cs/CS operand names.
    std::string ColorSpaceOfOperand(std::string_view name);
    // The same for a colour space object given (entry as written, space resolved).
    std::string ColorSpaceOf(std::string_view name, TPDFObject *entry, TPDFObject *space);
    void SetColorFromOperands(bool fill);
    TPDFSeparationColor *SeparationFor(std::string_view resourceName, TPDFObject *entry, TPDFArray &array);
    void DrawXObject(std::string_view name);
    // The shading of a shading pattern, placed in the current content's space; nullptr for other
    // patterns and for shadings that cannot be drawn.
    std::shared_ptr<const TPDFPatternShading> PatternShadingOf(const TPattern &pattern);
    // The shading of a Shading entry, read once per render; nullptr when it cannot be drawn.
    std::shared_ptr<TPDFShading> ShadingOf(TPDFObject *entry);
    // Paints a shading over area (nullptr: the whole clip) through ctm; object is its dictionary or
    // stream for outputs that write it out. A stroke also gives the path it strokes.
    void PaintShadingOver(const std::shared_ptr<TPDFShading> &shading, const TPDFObject *object,
                          const TPDFMatrix &ctm, double alpha, const TPDFPath *area, int rule, bool background,
                          const TPDFPath *stroked = nullptr, bool closeStroke = false);
    // A fill or stroke in a shading pattern (the fill's area, the stroke's outline).
    void PaintPatternShading(const TPDFPatternShading &pattern, const TPDFPath &area, int rule);
    void StrokePatternShading(const TPDFPatternShading &pattern, bool close);
    // Shrinks the state's clip box to the device box of a path that joins the clip.
    static void NarrowClipBox(TPDFGraphicsState &state, const TPDFPath &path);
    // The device box of the output: left, top, right, bottom.
    std::array<double, 4> OutputBounds() const;
    void DrawForm(TPDFStream &form, const TPDFIndRef *reference);
    void DrawImageXObject(TPDFStream &image, const TPDFIndRef *reference, std::string_view resourceName);
    void DrawInlineImage();
    // Sends a picture to the output at the device matrix (decoder nullptr: one the output does not
    // decode).
    void Place(std::shared_ptr<const TPDFImageDecoder> decoder, const TPDFImageCache::Key &key, const TPDFIndRef *reference,
               bool stencil, std::string name, std::string_view resourceName = {});
    void PrepareDecoder(TPDFImageDecoder &decoder);
    std::string ContentText(TPDFObject *object, const TPDFIndRef *reference);
    void Interpret(std::string_view content, TPDFDictionary *resources, const TPDFGraphicsState *inherit,
                   bool glyph, bool colorLocked = false);

    TPDFRenderContext &context_;
    std::vector<std::unique_ptr<Frame>> frames_;
    TPDFRenderOutput noOutput_;
    TPDFRenderOutput *output_ = &noOutput_;
    TPDFMatrix deviceMatrix_;
    TPDFStructure *structure_ = nullptr;
    std::string errorText_;
    // Forms being drawn, by stream and by reference, so that none reaches itself.
    std::set<const TPDFObject *> formsInProgress_;
    // True while a group is drawn for its shape alone: groups inside it need only their alpha,
    // which they give drawn once, so nesting does not multiply the passes.
    bool drawingShape_ = false;
    // The tiles a painting tile by tile may still draw: nested in another's tile, its share of them.
    double tileShare_ = kMaxTilesOneByOne;
    std::set<std::pair<std::int32_t, std::int32_t>> formRefsInProgress_;
    // Image decoders report their progress to the work budget through it.
    class DecodeBudget final : public TPDFDecodeProgress {
    public:
        explicit DecodeBudget(TPDFContentInterpreter &owner) : owner_(owner) {}
        bool Advance(std::int64_t pixels) override {
            pixels_ += pixels;
            const std::int64_t work = pixels_ / kDecodePixelsPerWork;
            pixels_ %= kDecodePixelsPerWork;
            return owner_.TryCountWork(work);
        }

    private:
        TPDFContentInterpreter &owner_;
        std::int64_t pixels_ = 0;  // reported below a whole work
    };
    DecodeBudget decodeBudget_{*this};
    bool contentTooLarge_ = false;
    std::string warningText_;
    // Soft masks rendered in this render, by dictionary, matrix and output.
    struct KeptMask {
        const TPDFDictionary *dict;
        TPDFMatrix ctm;
        TPDFRenderOutput *output;
        int id;
    };
    std::vector<KeptMask> masks_;
};

}  // namespace pdf
