/*
 * TPDFListRecorder stands in front of another render output: each call is forwarded to output_
 * and, while recording, also stored as a step of a TPDFDisplayList, stamped with the work counter
 * and an estimate of its bytes, for a TPDFListReplay to play onto another output. The Kept structs
 * copy what a call only points to (paths, colour texts, dashes, shading paths, mask transfers,
 * tile cells) and rebuild the call's arguments from their own copies on replay. State and
 * soft-mask ids returned during recording are mapped to the replay output's ids through
 * NoteState/NoteMask and State/Mask. Drop is called when the list grows past maxBytes_ or a call
 * brings something the list cannot keep: an image or shading source not held by its placement, or
 * Type 3 glyph drawing. Take finishes the list with the final work count and hands it over.
 */
#include "pdf/render/outputs/list_recorder.h"

#include "pdf/fonts/font_rasterizer.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace pdf {

namespace {

// A byte estimate: the struct itself plus the lengths of its strings and dash array; string
// capacity is not counted.
std::size_t stateBytes(const TPDFGraphicsState &st) {
    return sizeof st + st.FillPSColor.size() + st.StrokePSColor.size() + st.FillColorSpace.size() +
           st.StrokeColorSpace.size() + st.FontName.size() + st.DashArray.size() * sizeof(double) +
           st.FillPattern.space.size() + st.StrokePattern.space.size();
}

// Adds a point record for each point the path's segments use, as PointCount gives it per verb.
std::size_t pathBytes(const TPDFPath &path) {
    std::size_t points = 0;
    path.ForEachSegment([&points](const TPDFPathSegment &segment) { points += TPDFPath::PointCount(segment.verb); });
    return sizeof path + path.Size() * 2 + points * sizeof(TPDFPathPoint);
}

// A paint colour with the texts it views.
struct KeptColor {
    // The space and PostScript colour texts are copied into owned strings; Color() gives a paint
    // colour that views these strings, so it is valid only while this object lives.
    explicit KeptColor(const TPDFPaintColor &c) : color(c.color), alpha(c.alpha), space(c.space), ps(c.psColor) {}
    TPDFPaintColor Color() const { return {color, alpha, space, ps}; }
    std::size_t Bytes() const { return sizeof *this + space.size() + ps.size(); }

    platform::TColor color;
    double alpha;
    std::string space, ps;
};

// A painting operator with its path, colours and dashes.
struct KeptPathPaint {
    // The dash values are copied into the owned vector and the kept style's dash is emptied, so
    // the kept style refers to no storage of the caller's.
    explicit KeptPathPaint(const TPDFPathPaint &p)
        : path(p.path), ctm(p.ctm), close(p.close), fillRule(p.fillRule), stroke(p.stroke), clipRule(p.clipRule),
          endsOnly(p.endsOnly), unfinished(p.unfinished), fill(p.fill), strokeColor(p.strokeColor), style(p.style),
          dash(p.style.dash.begin(), p.style.dash.end()) {
        style.dash = {};
    }
    TPDFPathPaint Paint() const {
        TPDFPathPaint p(path);
        p.ctm = ctm;
        p.close = close;
        p.fillRule = fillRule;
        p.stroke = stroke;
        p.clipRule = clipRule;
        p.endsOnly = endsOnly;
        p.unfinished = unfinished;
        p.fill = fill.Color();
        p.strokeColor = strokeColor.Color();
        p.style = style;
        // The rebuilt paint's dash views this object's vector, so the paint must not outlive it.
        p.style.dash = dash;
        return p;
    }
    std::size_t Bytes() const {
        return sizeof *this + pathBytes(path) + fill.Bytes() + strokeColor.Bytes() + dash.size() * sizeof(double);
    }

    TPDFPath path;
    TPDFMatrix ctm;
    bool close;
    int fillRule;
    bool stroke;
    int clipRule;
    bool endsOnly, unfinished;
    KeptColor fill, strokeColor;
    TPDFStrokeStyle style;
    std::vector<double> dash;
};

// A shading paint with the paths it points to (and the owner of its shading).
struct KeptShading {
    // The area and stroked paths are copied and the kept paint's pointers cleared; Paint() points
    // them back at these copies, or leaves them null when the original had none.
    explicit KeptShading(const TPDFShadingPaint &p) : paint(p) {
        if (p.area)
            area = *p.area;
        if (p.stroked)
            stroked = *p.stroked;
        paint.area = paint.stroked = nullptr;
    }
    TPDFShadingPaint Paint() const {
        TPDFShadingPaint p = paint;
        p.area = area ? &*area : nullptr;
        p.stroked = stroked ? &*stroked : nullptr;
        return p;
    }
    std::size_t Bytes() const {
        return sizeof *this + (area ? pathBytes(*area) : 0) + (stroked ? pathBytes(*stroked) : 0);
    }

    TPDFShadingPaint paint;
    std::optional<TPDFPath> area, stroked;
};

struct KeptGroup {
    explicit KeptGroup(const TPDFGroup &g) : group(g), blendMode(g.blendMode) {}
    // A recorded mask id means nothing to the replay's output, so it is translated through
    // replay.Mask; the blend mode comes from the owned string.
    TPDFGroup Group(const TPDFListReplay &replay) const {
        TPDFGroup g = group;
        g.blendMode = blendMode;
        g.mask = replay.Mask(group.mask);
        return g;
    }

    TPDFGroup group;
    std::string blendMode;
};

struct KeptSoftMask {
    // A transfer is copied only when present; Mask() points back at the copy or gives null.
    explicit KeptSoftMask(const TPDFSoftMask &m) : mask(m) {
        if (m.transfer)
            transfer = *m.transfer;
    }
    TPDFSoftMask Mask() const {
        TPDFSoftMask m = mask;
        m.transfer = transfer ? &*transfer : nullptr;
        return m;
    }

    TPDFSoftMask mask;
    std::optional<TPDFMaskTransfer> transfer;
};

struct KeptTiles {
    // The tiles' cell pointer is re-aimed at the shared copy, which is null when the paint had no
    // cell.
    KeptTiles(const TPDFTilePaint &t, std::shared_ptr<const TPDFBitmap> c) : paint(t.paint), cell(std::move(c)), tiles(t.tiles) {
        tiles.cell = cell.get();
    }

    KeptPathPaint paint;
    std::shared_ptr<const TPDFBitmap> cell;
    TPDFTiles tiles;
};

// Counts the glyphs, the text-end offsets, each glyph name and each text run's strings.
std::size_t runBytes(const TPDFGlyphRun &run) {
    std::size_t bytes = sizeof run + run.glyphs.size() * sizeof(TPDFShownGlyph) + run.textEnds.size() * sizeof(std::size_t);
    for (const TPDFShownGlyph &glyph : run.glyphs)
        bytes += glyph.name.size();
    for (const TPDFTextRun &text : run.texts)
        bytes += sizeof text + text.text.size() + text.fontName.size() + text.color.size();
    return bytes;
}

// Builds the run's glyph outlines now, on the reading's thread: replays on other threads then only
// read the rasterizer.
void buildOutlines(const TPDFGlyphRun &run) {
    TPDFFontRasterizer *rasterizer = run.shown.rasterizer;
    // Nothing is built without a rasterizer or for a Type 3 font; glyphs with empty names are
    // skipped.
    if (!rasterizer || run.shown.type3)
        return;
    for (const TPDFShownGlyph &glyph : run.glyphs)
        if (!glyph.name.empty())
            rasterizer->DrawGlyph(nullptr, glyph.matrix, glyph.name, 0, 0);
}

}  // namespace

TPDFListRecorder::TPDFListRecorder(TPDFRenderOutput &output, std::int64_t maxBytes, std::function<std::int64_t()> work)
    : output_(output), maxBytes_(maxBytes), work_(std::move(work)), list_(std::make_unique<TPDFDisplayList>()) {}

// Finishes the list with the work count at this moment; after the move list_ is empty.
std::unique_ptr<const TPDFDisplayList> TPDFListRecorder::Take() {
    if (list_)
        list_->Finish(work_());
    return std::move(list_);
}

void TPDFListRecorder::Keep(std::size_t bytes, TPDFDisplayList::Step step) {
    if (!Recording())
        return;
    // The step is added before the size check, so the step that crosses the limit is added first:
    // at 990 bytes with a limit of 1000, a 20-byte step makes 1010 and Drop is called.
    list_->Add(work_(), bytes, std::move(step));
    if (static_cast<std::int64_t>(list_->Bytes()) > maxBytes_)
        Drop();
}

void TPDFListRecorder::KeepWithState(const TPDFGraphicsState &st,
                                     std::function<void(TPDFListReplay &, const TPDFGraphicsState &)> step) {
    if (!Recording())
        return;
    // The state is copied once into a shared const object; at replay the step gets the state as
    // replay.Mapped makes it for the replay's output.
    auto kept = std::make_shared<const TPDFGraphicsState>(st);
    Keep(stateBytes(st) + sizeof step,
         [kept, step = std::move(step)](TPDFListReplay &replay) { step(replay, replay.Mapped(*kept)); });
}

// ---- Graphics state ------------------------------------------------------------------------------

int TPDFListRecorder::SaveState(const TPDFGraphicsState &st) {
    // The id comes from the live output first; the replay saves on its own output and notes which
    // of its ids stands for this one, so RestoreState can look it up by replay.State(saved).
    const int id = output_.SaveState(st);
    KeepWithState(st, [id](TPDFListReplay &replay, const TPDFGraphicsState &s) {
        replay.NoteState(id, replay.Output().SaveState(s));
    });
    return id;
}

void TPDFListRecorder::RestoreState(int saved, const TPDFGraphicsState &restored) {
    KeepWithState(restored, [saved](TPDFListReplay &replay, const TPDFGraphicsState &s) {
        replay.Output().RestoreState(replay.State(saved), s);
    });
    output_.RestoreState(saved, restored);
}

void TPDFListRecorder::Concat(const TPDFMatrix &m, const TPDFGraphicsState &st) {
    KeepWithState(st, [m](TPDFListReplay &replay, const TPDFGraphicsState &s) { replay.Output().Concat(m, s); });
    output_.Concat(m, st);
}

void TPDFListRecorder::SetLineWidth(double width) {
    Keep(0, [width](TPDFListReplay &replay) { replay.Output().SetLineWidth(width); });
    output_.SetLineWidth(width);
}

void TPDFListRecorder::SetLineCap(int cap) {
    Keep(0, [cap](TPDFListReplay &replay) { replay.Output().SetLineCap(cap); });
    output_.SetLineCap(cap);
}

void TPDFListRecorder::SetLineJoin(int join) {
    Keep(0, [join](TPDFListReplay &replay) { replay.Output().SetLineJoin(join); });
    output_.SetLineJoin(join);
}

void TPDFListRecorder::SetDash(const std::vector<double> &array, double phase) {
    // The dash array is captured by value and its doubles are counted in the estimate.
    Keep(array.size() * sizeof(double), [array, phase](TPDFListReplay &replay) { replay.Output().SetDash(array, phase); });
    output_.SetDash(array, phase);
}

// The ink is the interpreter's, kept for the whole render.
void TPDFListRecorder::ColorChanged(bool fill, const TPDFGraphicsState &st, const TPDFSeparationColor *separation) {
    KeepWithState(st, [fill, separation](TPDFListReplay &replay, const TPDFGraphicsState &s) {
        replay.Output().ColorChanged(fill, s, separation);
    });
    output_.ColorChanged(fill, st, separation);
}

void TPDFListRecorder::ExtGStateApplied(const TPDFGraphicsState &st) {
    KeepWithState(st, [](TPDFListReplay &replay, const TPDFGraphicsState &s) { replay.Output().ExtGStateApplied(s); });
    output_.ExtGStateApplied(st);
}

// ---- Paths, images and shadings --------------------------------------------------------------------

void TPDFListRecorder::PaintPath(const TPDFPathPaint &paint) {
    if (Recording()) {
        auto kept = std::make_shared<const KeptPathPaint>(paint);
        Keep(kept->Bytes(), [kept](TPDFListReplay &replay) { replay.Output().PaintPath(kept->Paint()); });
    }
    output_.PaintPath(paint);
}

void TPDFListRecorder::DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &st) {
    // A placement whose decoder is not the one image.held holds makes the recorder Drop before
    // this image is considered.
    if (image.decoder && image.held.get() != image.decoder)
        Drop();
    if (Recording()) {
        auto kept = std::make_shared<const TPDFImagePlacement>(image);
        std::size_t bytes = sizeof image + image.name.size() + image.resourceName.size();
        // The picture is held as long as the list: counted once, however often it is placed.
        if (image.picture && counted_.insert(image.decoder).second)
            bytes += static_cast<std::size_t>(image.picture->Stride()) * static_cast<std::size_t>(image.picture->Height());
        auto state = std::make_shared<const TPDFGraphicsState>(st);
        Keep(bytes + stateBytes(st), [kept, state](TPDFListReplay &replay) {
            replay.Output().DrawImage(*kept, replay.Mapped(*state));
        });
    }
    output_.DrawImage(image, st);
}

void TPDFListRecorder::PaintShading(const TPDFShadingPaint &paint) {
    // As with images, a shading source not held by the paint itself makes the recorder Drop.
    if (paint.source && paint.held.get() != paint.source)
        Drop();
    if (Recording()) {
        auto kept = std::make_shared<const KeptShading>(paint);
        // At replay the kept paint is rebuilt with its own path copies and passed through
        // replay.Shading before being painted.
        Keep(kept->Bytes(), [kept](TPDFListReplay &replay) { replay.Output().PaintShading(replay.Shading(kept->Paint())); });
    }
    output_.PaintShading(paint);
}

// ---- Groups, patterns and placed contents ------------------------------------------------------------

bool TPDFListRecorder::BeginGroup(const TPDFGroup &group) {
    auto kept = std::make_shared<const KeptGroup>(group);
    // Only the blend mode's text is counted beyond the struct; the live output's answer is
    // returned, and the replayed call's answer is ignored.
    Keep(sizeof *kept + kept->blendMode.size(), [kept](TPDFListReplay &replay) {
        replay.Output().BeginGroup(kept->Group(replay));
    });
    return output_.BeginGroup(group);
}

void TPDFListRecorder::EndGroup() {
    Keep(0, [](TPDFListReplay &replay) { replay.Output().EndGroup(); });
    output_.EndGroup();
}

bool TPDFListRecorder::BeginGroupShape(const TPDFGroup &group) {
    auto kept = std::make_shared<const KeptGroup>(group);
    Keep(sizeof *kept + kept->blendMode.size(), [kept](TPDFListReplay &replay) {
        replay.Output().BeginGroupShape(kept->Group(replay));
    });
    return output_.BeginGroupShape(group);
}

void TPDFListRecorder::EndGroupShape() {
    Keep(0, [](TPDFListReplay &replay) { replay.Output().EndGroupShape(); });
    output_.EndGroupShape();
}

bool TPDFListRecorder::BeginSoftMask(const TPDFSoftMask &mask) {
    auto kept = std::make_shared<const KeptSoftMask>(mask);
    Keep(sizeof *kept, [kept](TPDFListReplay &replay) { replay.Output().BeginSoftMask(kept->Mask()); });
    return output_.BeginSoftMask(mask);
}

int TPDFListRecorder::EndSoftMask() {
    // The live output gives the mask id first; at replay the new mask's id is noted against it so
    // ReleaseSoftMask can translate it.
    const int id = output_.EndSoftMask();
    Keep(0, [id](TPDFListReplay &replay) { replay.NoteMask(id, replay.Output().EndSoftMask()); });
    return id;
}

void TPDFListRecorder::ReleaseSoftMask(int id) {
    Keep(0, [id](TPDFListReplay &replay) { replay.Output().ReleaseSoftMask(replay.Mask(id)); });
    output_.ReleaseSoftMask(id);
}

void TPDFListRecorder::BeginTiling(const TPDFTiling &tiling) {
    // The tiling is captured by value, so its size is all that is counted.
    Keep(sizeof tiling, [tiling](TPDFListReplay &replay) { replay.Output().BeginTiling(tiling); });
    output_.BeginTiling(tiling);
}

void TPDFListRecorder::EndTiling() {
    Keep(0, [](TPDFListReplay &replay) { replay.Output().EndTiling(); });
    output_.EndTiling();
}

void TPDFListRecorder::PaintTiles(const TPDFTilePaint &tiles) {
    if (Recording()) {
        // The interpreter's cell may leave its cache before the list is replayed: the list keeps
        // its own copy, one for as long as the same cell is painted again.
        std::size_t bytes = 0;
        // Cells are compared by content: painting cell A three times in a row keeps one copy
        // counted once, while A, B, A makes three copies, since only the last one is remembered.
        if (tiles.tiles.cell && (!lastCell_ || *lastCell_ != *tiles.tiles.cell)) {
            lastCell_ = std::make_shared<const TPDFBitmap>(*tiles.tiles.cell);
            bytes = static_cast<std::size_t>(lastCell_->Stride()) * static_cast<std::size_t>(lastCell_->Height());
        }
        // A paint without a cell is kept with a null cell, never with the last copy.
        auto kept = std::make_shared<const KeptTiles>(tiles, tiles.tiles.cell ? lastCell_ : nullptr);
        Keep(bytes + sizeof *kept + kept->paint.Bytes(), [kept](TPDFListReplay &replay) {
            const TPDFPathPaint paint = kept->paint.Paint();
            // At replay the tile paint is rebuilt around the kept path paint, with tiles whose
            // cell points at the kept copy.
            TPDFTilePaint tiled(paint);
            tiled.tiles = kept->tiles;
            replay.Output().PaintTiles(tiled);
        });
    }
    output_.PaintTiles(tiles);
}

TPDFMatrix TPDFListRecorder::BeginPlacement(const TPDFMatrix &m) {
    // Only the live output's matrix is returned; the matrix the replay's output returns is not
    // used.
    Keep(sizeof m, [m](TPDFListReplay &replay) { replay.Output().BeginPlacement(m); });
    return output_.BeginPlacement(m);
}

void TPDFListRecorder::EndPlacement() {
    Keep(0, [](TPDFListReplay &replay) { replay.Output().EndPlacement(); });
    output_.EndPlacement();
}

void TPDFListRecorder::BeginForm() {
    Keep(0, [](TPDFListReplay &replay) { replay.Output().BeginForm(); });
    output_.BeginForm();
}

void TPDFListRecorder::EndForm() {
    Keep(0, [](TPDFListReplay &replay) { replay.Output().EndForm(); });
    output_.EndForm();
}

// ---- Text --------------------------------------------------------------------------------------------

void TPDFListRecorder::BeginText(const TPDFGraphicsState &st) {
    KeepWithState(st, [](TPDFListReplay &replay, const TPDFGraphicsState &s) { replay.Output().BeginText(s); });
    output_.BeginText(st);
}

void TPDFListRecorder::EndText(const TPDFGraphicsState &st) {
    KeepWithState(st, [](TPDFListReplay &replay, const TPDFGraphicsState &s) { replay.Output().EndText(s); });
    output_.EndText(st);
}

// The fonts and their rasterizers are the render's, kept for the whole render.
void TPDFListRecorder::ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) {
    // Type 3 glyph drawing makes the recorder Drop before this run is considered.
    if (run.drawType3)
        Drop();
    if (Recording()) {
        // Outlines are built before the run is stored, so every later replay of this step finds
        // them ready.
        buildOutlines(run);
        auto kept = std::make_shared<const TPDFGlyphRun>(run);
        auto state = std::make_shared<const TPDFGraphicsState>(st);
        Keep(runBytes(run) + stateBytes(st), [kept, state](TPDFListReplay &replay) {
            replay.Output().ShowGlyphs(*kept, replay.Mapped(*state));
        });
    }
    output_.ShowGlyphs(run, st);
}

bool TPDFListRecorder::ClipToGlyphs(const TPDFGlyphRun &run) {
    if (run.drawType3)
        Drop();
    if (Recording()) {
        buildOutlines(run);
        auto kept = std::make_shared<const TPDFGlyphRun>(run);
        // Unlike ShowGlyphs, no graphics state is kept, so only the run's bytes are counted.
        Keep(runBytes(run), [kept](TPDFListReplay &replay) { replay.Output().ClipToGlyphs(*kept); });
    }
    return output_.ClipToGlyphs(run);
}

bool TPDFListRecorder::ClipToStroke(const TPDFPathPaint &paint) {
    if (Recording()) {
        // The stroke is kept as a full path paint, with its own copies of the path, colours and
        // dashes.
        auto kept = std::make_shared<const KeptPathPaint>(paint);
        Keep(kept->Bytes(), [kept](TPDFListReplay &replay) { replay.Output().ClipToStroke(kept->Paint()); });
    }
    return output_.ClipToStroke(paint);
}

}  // namespace pdf
