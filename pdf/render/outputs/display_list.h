#pragma once

// A page's paint calls as the content interpreter made them on its output, kept so that the page
// can be drawn again without reading its content again (a page in bands draws every band from
// one reading). Each call keeps copies of its arguments, or shared owners of what they point to,
// so that a replay only reads the list: several replays may run on one list at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pdf/render/paint/render_output.h"
#include "pdf/render/paint/shading.h"

namespace pdf {

// Copies of the shadings a list paints, for replays on a thread of their own: a shading keeps step
// counts and scratch values as it rasterizes, and the interpreter's work counter is not that
// thread's. The copies count their work through Work, which the thread sets for each replay.
class TPDFListShadings {
public:
    // Throws when the replay has no work left, as the interpreter's counter does.
    TPDFShadingWork Work;

    TPDFShading *Copy(TPDFShading *shading);
    std::shared_ptr<const TPDFPatternShading> Copy(const std::shared_ptr<const TPDFPatternShading> &pattern);

private:
    std::unordered_map<const TPDFShading *, std::unique_ptr<TPDFShading>> shadings_;
    std::unordered_map<const TPDFPatternShading *, std::shared_ptr<const TPDFPatternShading>> patterns_;
};

// One replay of a list onto an output: the output, and the ids it gave for the ones the
// recorded output gave (saved states and soft masks), which later calls and states carry.
class TPDFListReplay {
public:
    // shadings: the copies a replay on a thread of its own draws from; nullptr draws the recorded ones.
    explicit TPDFListReplay(TPDFRenderOutput &output, TPDFListShadings *shadings = nullptr)
        : output_(output), shadings_(shadings) {}

    TPDFRenderOutput &Output() const { return output_; }
    // The paint as this replay draws it (from its copy of the shading, when it has copies).
    TPDFShadingPaint Shading(TPDFShadingPaint paint);
    void NoteState(int recorded, int given) { NoteId(states_, recorded, given); }
    void NoteMask(int recorded, int given) { NoteId(masks_, recorded, given); }
    int State(int recorded) const { return IdOf(states_, recorded); }
    int Mask(int recorded) const { return IdOf(masks_, recorded); }
    // The state with the ids of this output in place of the recorded ones (the state itself when
    // they are the same).
    const TPDFGraphicsState &Mapped(const TPDFGraphicsState &st);

private:
    using IdMap = std::unordered_map<int, int>;
    static void NoteId(IdMap &ids, int recorded, int given);
    static int IdOf(const IdMap &ids, int recorded);

    TPDFRenderOutput &output_;
    TPDFListShadings *shadings_;
    IdMap states_, masks_;
    TPDFGraphicsState mapped_;
};

class TPDFDisplayList {
public:
    // One recorded call: makes it again on the replay's output.
    using Step = std::function<void(TPDFListReplay &)>;
    // Tells a replay how much work the interpreter had counted before a call (from the start of
    // the page); false stops the replay.
    using Progress = std::function<bool(std::int64_t work)>;

    // Keeps a call made after work, which holds bytes.
    void Add(std::int64_t work, std::size_t bytes, Step step);
    // The work counted when the recording ended.
    void Finish(std::int64_t work) { endWork_ = work; }

    std::size_t Size() const { return steps_.size(); }
    std::size_t Bytes() const { return bytes_; }

    // Makes the recorded calls on output in order, progress told before each and at the end. A
    // call that throws is left there, as the interpreter left it, and the replay goes on with the
    // calls it made after. False when progress stopped the replay.
    bool Replay(TPDFRenderOutput &output, const Progress &progress) const;
    bool Replay(TPDFListReplay &replay, const Progress &progress) const;

private:
    struct Entry {
        std::int64_t work;
        Step step;
    };
    std::vector<Entry> steps_;
    std::size_t bytes_ = 0;
    std::int64_t endWork_ = 0;
};

}  // namespace pdf
