#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/base/bounded_cache.h"
#include "pdf/canvas/bitmap.h"
#include "pdf/images/color_manager.h"
#include "pdf/images/image_decoder.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/paint/image_cache.h"
#include "pdf/render/interpret/render_time.h"
#include "pdf/render/paint/separation_color.h"

namespace pdf {

class TPDFObject;
class TPDFOptionalContent;
class TPDFShading;
class TPDFTextOperators;

// The work one render may do, in tokens, across every content it interprets (page, forms, glyph
// procedures, annotations, pattern cells, soft masks), and the time it may take. Past either,
// every interpretation still running ends with an error text and the page has failed.
class TPDFWorkBudget {
public:
    // How often the clock is read, in work: a fraction of a millisecond.
    static constexpr std::int64_t kClockWork = 4096;

    std::int64_t MaxTokens = 50'000'000;

    // Counts the calling thread's CPU time against time from now on (nullptr: no time limit).
    void SetTime(std::shared_ptr<TPDFRenderTime> time);
    // The same time, counted for the calling thread from now on: a copy of the budget that goes
    // to another thread (a band's) starts there.
    void StartThread();
    // Charges the time the calling thread used since the clock was last read, so that the
    // threads going on see it (a thread whose part of the page ends).
    void Settle();

    // Adds work; false once the budget or the time is used up (and from then on).
    bool TryCount(std::int64_t work) noexcept;
    // Work counted before and done now (glyphs rasterised after the text that shows them counted
    // them): the clock is read as often as counting it did; false once the time is up.
    bool Pace(std::int64_t work) noexcept;
    bool Exhausted() const { return exhausted_; }
    // Of the two, the time limit.
    bool TimeLimitReached() const { return timeLimitReached_; }
    // The work counted so far, and a return to an earlier count: a page read once per band counts
    // the work of one reading against MaxTokens. The clock is still read as often.
    std::int64_t Spent() const { return spent_; }
    void Rewind(std::int64_t work) { spent_ = work; }

private:
    // Reads the clock once kClockWork of work has passed since the last reading.
    void ReadClockAfter(std::int64_t work) noexcept;

    std::shared_ptr<TPDFRenderTime> time_;
    // The calling thread's CPU time when the clock was last read.
    std::chrono::nanoseconds mark_{0};
    std::int64_t spent_ = 0;
    // The first count reads the clock.
    std::int64_t unclocked_ = kClockWork;
    bool exhausted_ = false;
    bool timeLimitReached_ = false;
};

// What one render decodes once and every content of it reuses.
struct TPDFRenderCaches {
    // Decoded inline images kept per render, in bytes; one larger than a 64th of it is not kept.
    static constexpr std::size_t kMaxInlineImageBytes = std::size_t{16} << 20;
    // Drawn tiling pattern cells kept per render, in bytes.
    static constexpr std::size_t kMaxCellBytes = std::size_t{64} << 20;

    // The Separation and DeviceN inks met.
    std::vector<std::unique_ptr<TPDFSeparationColor>> Separations;
    // The decoded image XObjects.
    TPDFImageCache Images;
    // Shadings read, by their object (nullptr: it cannot be drawn).
    std::map<const TPDFObject *, std::shared_ptr<TPDFShading>> Shadings;
    // Small inline images by their text, resources and fill colour (a Type 3 font's bitmap glyphs
    // repeat them), so each is decoded once; emptied whole past its limit.
    TBoundedCache<std::string, std::shared_ptr<TPDFImageDecoder>> InlineImages{{0, kMaxInlineImageBytes}};
    // Tiling pattern cells drawn, by pattern, size, turn and colour.
    TBoundedCache<std::string, TPDFBitmap> Cells{{0, kMaxCellBytes}};
};

// Everything one render hands the content interpreter: where references lead, its settings, its
// work budget and clock, and its caches. One context serves every content of the render; the
// interpreter keeps only its own state (the frames, graphics state stacks and current output).
struct TPDFRenderContext {
    // Output resolution; the one-pixel line width of "w 0" and image display sizes depend on it.
    double DPI = 72;
    // The device pixels the output covers: drawing beyond them costs no work. 0 leaves a side unbounded.
    double OutputWidth = 0, OutputHeight = 0;
    // Where references lead (the document's decrypted, cached objects). When unset, references
    // resolve through their structure's own resolve event.
    TPDFResolver *OnResolve = nullptr;
    // Passed to image decoders for the streams they read behind references.
    TPDFStreamEvent OnBeforeStream, OnAfterStream;
    // Colour conversion for device colours and images; a plain one when unset (not owned).
    const TPDFColorManager *ColorManager = nullptr;
    // The text operators; without them text operators are pushed like operands (not owned).
    TPDFTextOperators *TextOperators = nullptr;
    // The document's layers as this render shows them; without them everything is drawn (not owned).
    const TPDFOptionalContent *OptionalContent = nullptr;

    TPDFWorkBudget Budget;
    TPDFRenderCaches Caches;

    const TPDFColorManager &Colors() const { return ColorManager ? *ColorManager : plainColors_; }

private:
    TPDFSimpleColorManager plainColors_;
};

}  // namespace pdf
