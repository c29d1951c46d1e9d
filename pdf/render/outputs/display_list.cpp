#include "pdf/render/outputs/display_list.h"

#include <exception>
#include <utility>

namespace pdf {

void TPDFListReplay::NoteId(IdMap &ids, int recorded, int given) {
    if (recorded != 0)
        ids[recorded] = given;
}

int TPDFListReplay::IdOf(const IdMap &ids, int recorded) {
    const auto found = ids.find(recorded);
    return found == ids.end() ? recorded : found->second;
}

const TPDFGraphicsState &TPDFListReplay::Mapped(const TPDFGraphicsState &st) {
    const int state = State(st.CanvasState), mask = Mask(st.SoftMask);
    if (state == st.CanvasState && mask == st.SoftMask)
        return st;
    mapped_ = st;
    mapped_.CanvasState = state;
    mapped_.SoftMask = mask;
    return mapped_;
}

void TPDFDisplayList::Add(std::int64_t work, std::size_t bytes, Step step) {
    steps_.push_back({work, std::move(step)});
    bytes_ += bytes + sizeof(Entry);
}

bool TPDFDisplayList::Replay(TPDFRenderOutput &output, const Progress &progress) const {
    TPDFListReplay replay(output);
    for (const Entry &entry : steps_) {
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
