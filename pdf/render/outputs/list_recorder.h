#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "pdf/render/outputs/display_list.h"

namespace pdf {

// An output that hands every call on to another output and keeps it in a display list: the
// other output answers (its saved-state and mask ids, whether it keeps a group), so the content
// is read exactly as it would be on that output alone, and the list replays onto outputs of its
// kind. Past maxBytes the list is dropped; so is a list that met a call it cannot keep whole (a
// Type 3 glyph's procedure runs through the interpreter when the glyph is drawn).
class TPDFListRecorder : public TPDFRenderOutput {
public:
    // work tells the work the interpreter counted so far.
    TPDFListRecorder(TPDFRenderOutput &output, std::int64_t maxBytes, std::function<std::int64_t()> work);

    // The list; nullptr when it was dropped.
    std::unique_ptr<const TPDFDisplayList> Take();

    int SaveState(const TPDFGraphicsState &st) override;
    void RestoreState(int saved, const TPDFGraphicsState &restored) override;
    void Concat(const TPDFMatrix &m, const TPDFGraphicsState &st) override;
    void SetLineWidth(double width) override;
    void SetLineCap(int cap) override;
    void SetLineJoin(int join) override;
    void SetDash(const std::vector<double> &array, double phase) override;
    void ColorChanged(bool fill, const TPDFGraphicsState &st, const TPDFSeparationColor *separation) override;
    void ExtGStateApplied(const TPDFGraphicsState &st) override;

    void PaintPath(const TPDFPathPaint &paint) override;

    bool ImagesAtDeviceSize() const override { return output_.ImagesAtDeviceSize(); }
    bool KeepsEncodedFax() const override { return output_.KeepsEncodedFax(); }
    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &st) override;
    void PaintShading(const TPDFShadingPaint &paint) override;

    bool BeginGroup(const TPDFGroup &group) override;
    void EndGroup() override;
    bool BeginGroupShape(const TPDFGroup &group) override;
    void EndGroupShape() override;
    bool BeginSoftMask(const TPDFSoftMask &mask) override;
    int EndSoftMask() override;
    void ReleaseSoftMask(int id) override;
    void BeginTiling(const TPDFTiling &tiling) override;
    void EndTiling() override;
    // A cell is drawn once, on the other output's canvas; the list keeps the tiles made of it.
    std::unique_ptr<TPDFRenderOutput> NewCellOutput(TPDFBitmap &target) override { return output_.NewCellOutput(target); }
    void PaintTiles(const TPDFTilePaint &tiles) override;
    TPDFMatrix BeginPlacement(const TPDFMatrix &m) override;
    void EndPlacement() override;
    void BeginForm() override;
    void EndForm() override;

    void BeginText(const TPDFGraphicsState &st) override;
    void EndText(const TPDFGraphicsState &st) override;
    void ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) override;
    bool ClipToGlyphs(const TPDFGlyphRun &run) override;
    bool ClipToStroke(const TPDFPathPaint &paint) override;
    bool WantsTextRuns() const override { return output_.WantsTextRuns(); }
    bool WantsWordRuns() const override { return output_.WantsWordRuns(); }

private:
    // Keeps a step that holds bytes; drops the list past the cap.
    void Keep(std::size_t bytes, TPDFDisplayList::Step step);
    // Keeps a step that takes the state (copied).
    void KeepWithState(const TPDFGraphicsState &st, std::function<void(TPDFListReplay &, const TPDFGraphicsState &)> step);
    void Drop() { list_.reset(); }
    bool Recording() const { return list_ != nullptr; }

    TPDFRenderOutput &output_;
    std::int64_t maxBytes_;
    std::function<std::int64_t()> work_;
    std::unique_ptr<TPDFDisplayList> list_;
    // The decoders whose pictures the list already counts.
    std::set<const void *> counted_;
    // The last pattern cell the list copied.
    std::shared_ptr<const TPDFBitmap> lastCell_;
};

}  // namespace pdf
