/*
 * Replays recorded paint steps onto an output, mapping the ids the recording output gave to saved
 * states and soft masks onto the ids the replaying output gives. A replay with a TPDFListShadings
 * draws its shadings from per-replay copies. Each source shading or pattern is copied once, keyed
 * by its address, and reused on later steps. Replay runs the steps in order, asking progress
 * before each one and once at the end.
 */
#include "pdf/render/outputs/display_list.h"

#include <exception>
#include <utility>

namespace pdf {

void TPDFListReplay::NoteId(IdMap &ids, int recorded, int given) {
    // An id of 0 is never noted, so IdOf hands it back unchanged.
    if (recorded != 0)
        ids[recorded] = given;
}

int TPDFListReplay::IdOf(const IdMap &ids, int recorded) {
    const auto found = ids.find(recorded);
    return found == ids.end() ? recorded : found->second;
}

TPDFShading *TPDFListShadings::Copy(TPDFShading *shading) {
    if (!shading)
        return nullptr;
    // The first lookup of a shading inserts an empty slot and clones into it; later lookups return
    // that same copy.
    std::unique_ptr<TPDFShading> &copy = shadings_[shading];
    if (!copy)
        copy = shading->Clone();
    return copy.get();
}

std::shared_ptr<const TPDFPatternShading> TPDFListShadings::Copy(const std::shared_ptr<const TPDFPatternShading> &pattern) {
    if (!pattern)
        return nullptr;
    std::shared_ptr<const TPDFPatternShading> &copy = patterns_[pattern.get()];
    if (!copy) {
        auto made = std::make_shared<TPDFPatternShading>(*pattern);
        TPDFShading *shading = Copy(pattern->shading.get());
        // The copy lives as long as these copies do; the pattern's share keeps nothing else alive.
        made->shading = std::shared_ptr<TPDFShading>(pattern->shading, shading);
        // Work is read when the copy counts its work, not when the copy is made, so a Work set for
        // a later replay also reaches patterns copied earlier.
        made->work = [this](std::int64_t work) {
            if (Work)
                Work(work);
        };
        copy = std::move(made);
    }
    return copy;
}

TPDFShadingPaint TPDFListReplay::Shading(TPDFShadingPaint paint) {
    if (shadings_ && paint.source) {
        paint.source = shadings_->Copy(paint.source);
        paint.work = shadings_->Work;
    }
    return paint;
}

const TPDFGraphicsState &TPDFListReplay::Mapped(const TPDFGraphicsState &st) {
    const int state = State(st.CanvasState), mask = Mask(st.SoftMask);
    const bool shaded = shadings_ && (st.FillShading || st.StrokeShading);
    // When no id or shading changes, the caller's own state is returned; otherwise mapped_ is
    // overwritten, so a returned reference holds only until the next Mapped call.
    if (state == st.CanvasState && mask == st.SoftMask && !shaded)
        return st;
    mapped_ = st;
    mapped_.CanvasState = state;
    mapped_.SoftMask = mask;
    if (shaded) {
        mapped_.FillShading = shadings_->Copy(st.FillShading);
        mapped_.StrokeShading = shadings_->Copy(st.StrokeShading);
    }
    return mapped_;
}

void TPDFDisplayList::Add(std::int64_t work, std::size_t bytes, Step step) {
    steps_.push_back({work, std::move(step)});
    bytes_ += bytes + sizeof(Entry);
}

bool TPDFDisplayList::Replay(TPDFRenderOutput &output, const Progress &progress) const {
    TPDFListReplay replay(output);
    return Replay(replay, progress);
}

bool TPDFDisplayList::Replay(TPDFListReplay &replay, const Progress &progress) const {
    for (const Entry &entry : steps_) {
        // Progress is asked before each step, so a false answer stops the replay with that step
        // not run.
        if (progress && !progress(entry.work))
            return false;
        try {
            entry.step(replay);
        } catch (const std::exception &) {
            // The interpreter met the same failure here when it recorded and went on.
        }
    }
    return !progress || progress(endWork_);
}

}  // namespace pdf
