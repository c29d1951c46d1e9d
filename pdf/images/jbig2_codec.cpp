#include "pdf/images/jbig2_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <jbig2.h>
}

#include "pdf/images/image_samples.h"
#include "pdf/images/jbig2_bitmap.h"
#include "pdf/images/jbig2_page_decoder.h"
#include "pdf/images/jbig2_segment.h"

namespace pdf {

namespace {

// The library's allocator, counting every block against the limit. Each block carries its size in
// a header so that freeing and growing keep the count exact. Within a segment the library decodes
// whatever a few bytes claim (a dictionary of millions of symbols, each a bitmap), out of reach of
// the count made before it: what it allocates, a byte as eight pixels, is reported as work too, and
// a block the budget does not grant is refused, which ends the segment. The first bytes are free:
// the coding contexts and Huffman tables every page needs are no decoded pixels.
struct CountingAllocator {
    static constexpr std::size_t kFreeBytes = std::size_t{2} << 20;

    Jbig2Allocator hooks;  // first, so the library's pointer is ours
    std::size_t used = 0, limit = 0;
    bool refused = false;
    TPDFDecodeProgress *progress = nullptr;
    bool stopped = false;  // a block the budget refused
    std::size_t granted = 0;

    bool Grant(std::size_t bytes) {
        if (bytes > limit - std::min(used, limit)) {
            refused = true;
            return false;
        }
        const std::size_t charged = std::max(granted + bytes, kFreeBytes) - std::max(granted, kFreeBytes);
        granted += bytes;
        if (stopped || (charged > 0 && !Advance(progress, static_cast<std::int64_t>(charged) * 8))) {
            stopped = true;
            return false;
        }
        return true;
    }
};

constexpr std::size_t kHeader = alignof(std::max_align_t);

CountingAllocator &counter(Jbig2Allocator *a) { return *reinterpret_cast<CountingAllocator *>(a); }

void *allocBlock(Jbig2Allocator *a, std::size_t size) {
    CountingAllocator &c = counter(a);
    if (!c.Grant(size))
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    c.used += size;
    return block + kHeader;
}

void freeBlock(Jbig2Allocator *a, void *p) {
    if (!p)
        return;
    auto *block = static_cast<unsigned char *>(p) - kHeader;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    counter(a).used -= size;
    std::free(block);
}

void *reallocBlock(Jbig2Allocator *a, void *p, std::size_t size) {
    if (!p)
        return allocBlock(a, size);
    CountingAllocator &c = counter(a);
    auto *block = static_cast<unsigned char *>(p) - kHeader;
    std::size_t old;
    std::memcpy(&old, block, sizeof old);
    if (size > old && !c.Grant(size - old))
        return nullptr;
    auto *grown = static_cast<unsigned char *>(std::realloc(block, size + kHeader));
    if (!grown)
        return nullptr;
    std::memcpy(grown, &size, sizeof size);
    c.used = c.used - old + size;
    return grown + kHeader;
}

// The first fatal error (or, failing that, the first warning) as our error text.
struct Messages {
    std::string fatal, warning;
};

void onMessage(void *data, const char *text, Jbig2Severity severity, uint32_t) {
    auto *m = static_cast<Messages *>(data);
    std::string &slot = severity == JBIG2_SEVERITY_FATAL ? m->fatal : m->warning;
    if (slot.empty() && text && severity != JBIG2_SEVERITY_DEBUG && severity != JBIG2_SEVERITY_INFO)
        slot = text;
}

// Frees what the context holds, in the order the library wants (the page before its context).
class Context {
public:
    Context(CountingAllocator &allocator, Messages &messages, Jbig2GlobalCtx *globals)
        : ctx_(jbig2_ctx_new(&allocator.hooks, JBIG2_OPTIONS_EMBEDDED, globals, onMessage, &messages)) {}
    ~Context() {
        if (page_)
            jbig2_release_page(ctx_, page_);
        if (ctx_)
            jbig2_ctx_free(ctx_);
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    Jbig2Ctx *get() const { return ctx_; }
    // Hands the context over (to become a global context); this object then frees nothing.
    Jbig2Ctx *release() {
        Jbig2Ctx *c = ctx_;
        ctx_ = nullptr;
        return c;
    }
    Jbig2Image *page_ = nullptr;

private:
    Jbig2Ctx *ctx_;
};

struct GlobalsDeleter {
    void operator()(Jbig2GlobalCtx *g) const { jbig2_global_ctx_free(g); }
};

// A stream that is a whole JBIG2 file (its header kept) in the form a PDF embeds: the file header
// taken off, and segments of a file in random-access organisation (all headers first, then the data
// of each in the same order) laid out as header and data in turn. Other data as it is.
std::string embeddedForm(const std::string &data) {
    static constexpr char kFileId[] = "\x97JB2\r\n\x1a\n";
    if (data.size() < 9 || data.compare(0, 8, kFileId, 8) != 0)
        return data;
    const auto flags = static_cast<std::uint8_t>(data[8]);
    // Bit 1 set: the number of pages is not given.
    const std::size_t first = (flags & 2) ? 9 : 13;
    if (first > data.size())
        return {};
    if (flags & 1)
        return data.substr(first);
    struct Header {
        std::size_t at, end;
        std::uint32_t length;
    };
    std::vector<Header> headers;
    std::size_t at = first;
    for (TJBIG2SegmentHeader h; ReadJBIG2SegmentHeader(data, at, h, false) && h.length != 0xffffffff; at = h.end) {
        headers.push_back({at, h.end, h.length});
        if (h.type == jbig2::kEndOfFile) {
            at = h.end;
            break;
        }
    }
    std::string out;
    for (const Header &h : headers) {
        if (h.length > data.size() - at)
            break;
        out.append(data, h.at, h.end - h.at).append(data, at, h.length);
        at += h.length;
    }
    return out;
}

// Region segments (text, halftone, generic, refinement) start with their size and place.
bool isRegion(int type) {
    static constexpr int kRegions[] = {4, 6, 7, 20, 22, 23, 36, 38, 39, 40, 42, 43};
    return std::find(std::begin(kRegions), std::end(kRegions), type) != std::end(kRegions);
}

constexpr std::uint32_t kUnknownHeight = 0xffffffff;

// A striped page of unknown height grows with each stripe, the decoder copying the page each
// time: a copy of the data whose page information names the height its last stripe ends at, so
// that the page is made once. The data itself when its height is known or cannot be told.
std::string withKnownHeight(const std::string &data) {
    std::size_t info = 0;  // the page information's data, 0 while none was met
    std::uint64_t height = 0;
    std::size_t at = 0;
    for (TJBIG2Segment s; ReadJBIG2Segment(data, at, s); at = s.End()) {
        if (s.header.type == jbig2::kPageInformation && s.header.length >= 19 && info == 0)
            info = s.data;
        else if (s.header.type == jbig2::kEndOfStripe && s.header.length >= 4)
            height = std::max<std::uint64_t>(height, std::uint64_t{ReadJBIG2BE32(data, s.data)} + 1);
    }
    if (info == 0 || ReadJBIG2BE32(data, info + 4) != kUnknownHeight || height == 0 || height >= kUnknownHeight)
        return data;
    std::string sized = data;
    for (std::size_t i = 0; i < 4; ++i)
        sized[info + 4 + i] = static_cast<char>((height >> (24 - 8 * i)) & 0xff);
    return sized;
}

// The symbol instances a text region claims: its count follows the region's information, its
// flags and, when they are there, its Huffman flags and refinement pixels. 0 for other segments.
std::uint32_t instancesOf(const std::string &data, const TJBIG2Segment &s) {
    static constexpr int kTextRegions[] = {jbig2::kIntermediateText, jbig2::kImmediateText, jbig2::kImmediateLosslessText};
    if (std::find(std::begin(kTextRegions), std::end(kTextRegions), s.header.type) == std::end(kTextRegions) || s.header.length < 19)
        return 0;
    const unsigned flags = static_cast<std::uint8_t>(data[s.data + 17]) << 8 | static_cast<std::uint8_t>(data[s.data + 18]);
    const bool huffman = flags & 1, refinement = flags & 2, refinementPixels = refinement && !(flags & 0x8000);
    const std::size_t at = 19 + (huffman ? 2 : 0) + (refinementPixels ? 4 : 0);
    return at + 4 <= s.header.length ? ReadJBIG2BE32(data, s.data + at) : 0;
}

// The pixels a segment costs: a region's area (each side taken at most 2^30, so that no claim
// overflows the count) and its symbol instances, at least the segment's bytes.
std::int64_t workOf(const std::string &data, std::size_t from, const TJBIG2Segment &s) {
    const auto bytes = static_cast<std::int64_t>(s.End() - from);
    if (!isRegion(s.header.type) || s.header.length < 8)
        return bytes;
    constexpr std::uint32_t kSide = std::uint32_t{1} << 30;
    const std::int64_t area = static_cast<std::int64_t>(std::min(ReadJBIG2BE32(data, s.data), kSide)) *
                              std::min(ReadJBIG2BE32(data, s.data + 4), kSide);
    return std::max(bytes, area + kJBIG2InstanceWork * instancesOf(data, s));
}

// Feeds the data to the decoder segment by segment, reporting each; the rest (from a segment the
// walk could not size) in one piece. The library's result (below 0: damaged), or 1 when stopped.
int feed(Jbig2Ctx *ctx, const std::string &data, TPDFDecodeProgress *progress, bool &stopped) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    std::size_t at = 0;
    for (TJBIG2Segment s; ReadJBIG2Segment(data, at, s);) {
        if (!Advance(progress, workOf(data, at, s))) {
            stopped = true;
            return 1;
        }
        if (const int r = jbig2_data_in(ctx, bytes + at, s.End() - at); r < 0)
            return r;
        at = s.End();
    }
    return at < data.size() ? jbig2_data_in(ctx, bytes + at, data.size() - at) : 0;
}

// The library's road: the page, or false with the reason.
bool decodeWithLibrary(const std::string &segments, const std::string &globalSegments, TJBIG2Page &out, std::string &error,
                       std::size_t memoryLimit, TPDFDecodeProgress *progress) {
    CountingAllocator allocator{{allocBlock, freeBlock, reallocBlock}, 0, memoryLimit, false, progress};
    Messages messages;
    bool stopped = false;
    const auto failed = [&](const std::string &what) {
        error = stopped || allocator.stopped ? "JBIG2 decode stopped at the work limit"
                : allocator.refused ? "JBIG2 image needs more than " + std::to_string(memoryLimit >> 20) + " MB"
                                    : "JBIG2 " + what + (messages.fatal.empty() ? "" : ": " + messages.fatal);
        return false;
    };
    std::unique_ptr<Jbig2GlobalCtx, GlobalsDeleter> global;
    if (!globalSegments.empty()) {
        Context g(allocator, messages, nullptr);
        if (!g.get())
            return failed("decoder not available");
        if (feed(g.get(), globalSegments, progress, stopped) < 0 || stopped || allocator.stopped)
            return failed("globals damaged");
        global.reset(jbig2_make_global_ctx(g.release()));
    }
    Context ctx(allocator, messages, global.get());
    if (!ctx.get())
        return failed("decoder not available");
    // A damaged tail still leaves the regions decoded before it: the page is taken either way.
    const int fed = feed(ctx.get(), segments, progress, stopped);
    if (stopped || allocator.stopped)
        return failed("");
    jbig2_complete_page(ctx.get());
    ctx.page_ = jbig2_page_out(ctx.get());
    if (!ctx.page_)
        return failed(fed < 0 ? "data damaged" : "data holds no page");
    const Jbig2Image &page = *ctx.page_;
    out.width = static_cast<int>(page.width);
    out.height = static_cast<int>(page.height);
    out.stride = page.stride;
    out.rows.assign(reinterpret_cast<const char *>(page.data), static_cast<std::size_t>(page.stride) * page.height);
    if (fed < 0 || allocator.refused)
        error = allocator.refused ? "JBIG2 image cut short at the memory limit"
                                  : "JBIG2 data damaged" + (messages.fatal.empty() ? "" : ": " + messages.fatal);
    return true;
}

// A page no larger than its data can make; else none, with the reason.
bool pageAllowed(const std::string &data, const std::string &globals, TJBIG2Page &out, std::string &error) {
    if (ImageSizeAllowed(out.width, out.height, data.size() + globals.size()))
        return true;
    error = "JBIG2 page of " + std::to_string(out.width) + " x " + std::to_string(out.height) + " too large";
    out = {};
    return false;
}

}  // namespace

bool DecodeJBIG2Page(const std::string &data, const std::string &globals, TJBIG2Page &out, std::string &error,
                     std::size_t memoryLimit, TPDFDecodeProgress *progress) {
    out = {};
    error.clear();
    const std::string globalSegments = globals.empty() ? std::string() : embeddedForm(globals);
    const std::string segments = withKnownHeight(embeddedForm(data));
    // What the library cannot decode, or not within a budget, the engine decodes itself; what it
    // leaves to the library (and only that) goes there after all.
    bool own = JBIG2NeedsOwnDecoder(globalSegments, segments);
    if (own) {
        const TJBIG2OwnOutcome outcome = DecodeJBIG2OwnPage(globalSegments, segments, out, error, memoryLimit, progress);
        if (outcome == TJBIG2OwnOutcome::Failed)
            return false;
        own = outcome == TJBIG2OwnOutcome::Page;
    }
    if (!own && !decodeWithLibrary(segments, globalSegments, out, error, memoryLimit, progress))
        return false;
    return pageAllowed(data, globals, out, error);
}

bool DecodeJBIG2PageWithLibrary(const std::string &data, const std::string &globals, TJBIG2Page &out, std::string &error,
                                std::size_t memoryLimit, TPDFDecodeProgress *progress) {
    out = {};
    error.clear();
    const std::string globalSegments = globals.empty() ? std::string() : embeddedForm(globals);
    return decodeWithLibrary(withKnownHeight(embeddedForm(data)), globalSegments, out, error, memoryLimit, progress) &&
           pageAllowed(data, globals, out, error);
}

}  // namespace pdf
