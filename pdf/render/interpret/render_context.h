#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/base/bounded_cache.h"
#include "pdf/canvas/bitmap.h"
#include "pdf/images/color_manager.h"
#include "pdf/images/image_decoder.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/paint/image_cache.h"
#include "pdf/render/paint/separation_color.h"
#include "platform/clock.h"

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
    // Read on Clock, or on the clock in force when it is unset (not owned).
    std::optional<platform::Clock::TimePoint> Deadline;
    platform::Clock *Clock = nullptr;

    // Adds work; false once the budget or the time is used up (and from then on).
    bool TryCount(std::int64_t work) noexcept;
    bool Exhausted() const { return exhausted_; }
    // Of the two, the time limit.
    bool TimeLimitReached() const { return timeLimitReached_; }
    // The work counted so far, and a return to an earlier count: a page read once per band counts
    // the work of one reading against MaxTokens. The clock is still read as often.
    std::int64_t Spent() const { return spent_; }
    void Rewind(std::int64_t work);

private:
    std::int64_t spent_ = 0;
    std::int64_t nextClockCheck_ = 0;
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
