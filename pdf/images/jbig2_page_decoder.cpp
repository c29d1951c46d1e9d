/*
 * Decodes a JBIG2 page itself where that is needed, and tells the caller when the stream must go
 * to the library instead. JBIG2NeedsOwnDecoder scans the segments of globals and data for the
 * kinds that call for this decoder. DecodeJBIG2OwnPage runs one PageDecoder over the globals and
 * then the data. Each segment is decoded by type: dictionaries, tables, patterns and intermediate
 * regions are kept by segment number for the segments that refer to them, and other regions are
 * combined onto the page bitmap. A segment this decoder cannot handle limits the rest of the walk
 * to dictionaries, code tables and end markers, and makes the outcome Unsupported with its reason.
 */
#include "pdf/images/jbig2_page_decoder.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "pdf/images/jbig2_bitmap.h"
#include "pdf/images/jbig2_generic.h"
#include "pdf/images/jbig2_halftone.h"
#include "pdf/images/jbig2_huffman.h"
#include "pdf/images/jbig2_page.h"
#include "pdf/images/jbig2_segment.h"
#include "pdf/images/jbig2_symbols.h"
#include "pdf/images/jbig2_text.h"

namespace pdf {

namespace {

bool isIntermediate(int type) {
    return type == jbig2::kIntermediateText || type == jbig2::kIntermediateHalftone || type == jbig2::kIntermediateGeneric ||
           type == jbig2::kIntermediateRefinement;
}

bool isRefinement(int type) {
    return type == jbig2::kIntermediateRefinement || type == jbig2::kImmediateRefinement ||
           type == jbig2::kImmediateLosslessRefinement;
}

// Clamps into int: a region at x = INT_MIN gives an offset of 2^31 from column 0, which becomes
// INT_MAX.
int clampedOffset(std::int64_t offset) {
    return static_cast<int>(std::clamp<std::int64_t>(offset, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Whether one segment needs this decoder: see the header for why each kind does.
bool needsOwnDecoder(const std::string &s, const TJBIG2Segment &seg) {
    // Intermediate regions, refinements and symbol dictionaries need it whatever their flags say.
    const int type = seg.header.type;
    if (isIntermediate(type) || isRefinement(type) || type == jbig2::kSymbolDictionary)
        return true;
    // Bytes past the segment's stated length read as 0, so a short segment counts as unrefined.
    const auto byte = [&](std::size_t i) { return i < seg.header.length ? static_cast<std::uint8_t>(s[seg.data + i]) : 0u; };
    if (type == jbig2::kImmediateText || type == jbig2::kImmediateLosslessText)
        return byte(18) & 2;  // refined instances
    return false;
}

// What a segment leaves for the segments that refer to it.
using Result = std::variant<TJBIG2SymbolDictionary, TJBIG2HuffmanTable, TJBIG2Patterns, TJBIG2Bitmap>;

// Holds one page's decoding state across both streams: the results stored by segment number, the
// page bitmap once page information has come, and the reason, if any, for handing the stream on.
class PageDecoder {
public:
    explicit PageDecoder(TJBIG2Resources &resources) : resources_(resources) {}

    // Decodes the segments of s in order; false at an end of page or of file. From a segment left
    // to the library on, only the symbol dictionaries (and the code tables they use) are decoded.
    bool Walk(const std::string &s) {
        std::size_t at = 0;
        for (TJBIG2Segment seg; ReadJBIG2Segment(s, at, seg, true); at = seg.End()) {
            // Every segment's bytes are charged as work, including those skipped below.
            resources_.Spend(static_cast<std::int64_t>(seg.End() - at));
            // Once a segment is unsupported, regions are no longer drawn; only what later
            // dictionaries need is still decoded.
            if (unsupported_ && !keptForTheLibrary(seg.header.type))
                continue;
            try {
                if (!Segment(s, seg))
                    return false;
            } catch (const TJBIG2Error &e) {
                // Damage, memory and stop errors end the walk and reach DecodeJBIG2OwnPage; an
                // unsupported segment only records its reason, and the walk goes on.
                if (e.GetKind() != TJBIG2Error::Kind::Unsupported)
                    throw;
                unsupported_ = e.what();
            }
        }
        // A segment whose length is left open (a generic region ended by a marker) is left to
        // the library, which searches for its end.
        TJBIG2SegmentHeader open;
        // at is left at the end of the last segment the loop read, where such a header would sit.
        if (!unsupported_ && ReadJBIG2SegmentHeader(s, at, open, false) && open.length == 0xffffffff)
            unsupported_ = "JBIG2 region of open length";
        // Running out of segments returns true, so after the globals the data is walked too.
        return true;
    }

    std::optional<TJBIG2Bitmap> &Page() { return page_; }
    // Why the stream goes to the library after all; none when this decoder decoded it whole.
    const std::optional<std::string> &Unsupported() const { return unsupported_; }

private:
    static bool keptForTheLibrary(int type) {
        static constexpr int kKept[] = {jbig2::kSymbolDictionary, jbig2::kCodeTable, jbig2::kEndOfPage, jbig2::kEndOfFile};
        return std::find(std::begin(kKept), std::end(kKept), type) != std::end(kKept);
    }

    bool Segment(const std::string &s, const TJBIG2Segment &seg) {
        const TJBIG2SegmentHeader &h = seg.header;
        // Segments of page 0, and all segments before the page information, are taken.
        if (h.page != 0 && pageNumber_ != 0 && h.page != pageNumber_)
            return true;  // another page's
        const auto *data = reinterpret_cast<const std::uint8_t *>(s.data()) + seg.data;
        const std::size_t size = h.length;
        // End of page and end of file return false, which stops the walk and skips the data after
        // the globals.
        switch (h.type) {
        case jbig2::kSymbolDictionary:
            return Store(h.number, SymbolDictionary(h, data, size));
        case jbig2::kIntermediateText:
        case jbig2::kImmediateText:
        case jbig2::kImmediateLosslessText:
            return Region(h, Text(h, data, size));
        case jbig2::kPatternDictionary:
            return Store(h.number, DecodeJBIG2PatternDictionary(resources_, data, size));
        case jbig2::kIntermediateHalftone:
        case jbig2::kImmediateHalftone:
        case jbig2::kImmediateLosslessHalftone:
            return Region(h, Halftone(h, data, size));
        case jbig2::kIntermediateGeneric:
        case jbig2::kImmediateGeneric:
        case jbig2::kImmediateLosslessGeneric:
            return Region(h, Generic(data, size));
        case jbig2::kIntermediateRefinement:
        case jbig2::kImmediateRefinement:
        case jbig2::kImmediateLosslessRefinement:
            return Region(h, Refinement(h, data, size));
        case jbig2::kPageInformation:
            PageInformation(h, data, size);
            return true;
        case jbig2::kEndOfStripe:
            EndOfStripe(data, size);
            return true;
        case jbig2::kEndOfPage:
        case jbig2::kEndOfFile:
            return false;
        case jbig2::kCodeTable:
            return Store(h.number, TJBIG2HuffmanTable::FromSegment(data, size));
        default:
            return true;  // profiles, extensions and what the page does not need
        }
    }

    // A later segment of the same number replaces the earlier result.
    bool Store(std::uint32_t number, Result result) {
        results_.insert_or_assign(number, std::move(result));
        return true;
    }

    // Results come in the order the header refers to them; numbers never stored, or holding
    // another kind of result, are left out without error.
    template <typename T>
    std::vector<const T *> Referred(const TJBIG2SegmentHeader &h) const {
        std::vector<const T *> out;
        for (const std::uint32_t n : h.referred)
            if (const auto it = results_.find(n); it != results_.end())
                if (const T *r = std::get_if<T>(&it->second))
                    out.push_back(r);
        return out;
    }

    std::vector<const TJBIG2HuffmanTable *> Tables(const TJBIG2SegmentHeader &h) const { return Referred<TJBIG2HuffmanTable>(h); }

    TJBIG2SymbolDictionary SymbolDictionary(const TJBIG2SegmentHeader &h, const std::uint8_t *data, std::size_t size) {
        const auto dictionaries = Referred<TJBIG2SymbolDictionary>(h);
        TJBIG2Symbols inputs;
        // The input symbols are the exported symbols of every referred dictionary, in the order
        // referred.
        for (const auto *d : dictionaries)
            inputs.insert(inputs.end(), d->exported.begin(), d->exported.end());
        // Contexts carry over from the last dictionary referred to.
        const TJBIG2BitmapContexts *reused =
            dictionaries.empty() || !dictionaries.back()->retained ? nullptr : &*dictionaries.back()->retained;
        TJBIG2SymbolDictionary d = DecodeJBIG2SymbolDictionary(resources_, data, size, inputs, Tables(h), reused);
        // Charges two pointers per exported symbol, plus two bytes per generic and per refinement
        // context when contexts are retained.
        resources_.Take(d.exported.size() * sizeof(void *) * 2 +
                        (d.retained ? kJBIG2GenericContexts * 2 + kJBIG2RefinementContexts * 2 : 0));
        return d;
    }

    std::pair<TJBIG2RegionInfo, TJBIG2Bitmap> Text(const TJBIG2SegmentHeader &h, const std::uint8_t *data, std::size_t size) {
        std::vector<const TJBIG2Bitmap *> symbols;
        // The pointers point into dictionaries stored in results_, which nothing erases during
        // this call.
        for (const auto *d : Referred<TJBIG2SymbolDictionary>(h))
            for (const auto &s : d->exported)
                symbols.push_back(s.get());
        TJBIG2RegionInfo info;
        TJBIG2Bitmap b = DecodeJBIG2TextRegion(resources_, data, size, symbols, Tables(h), info);
        return {info, std::move(b)};
    }

    std::pair<TJBIG2RegionInfo, TJBIG2Bitmap> Halftone(const TJBIG2SegmentHeader &h, const std::uint8_t *data, std::size_t size) {
        const auto patterns = Referred<TJBIG2Patterns>(h);
        if (patterns.empty())
            JBIG2Damaged("JBIG2 halftone region without its patterns");
        TJBIG2RegionInfo info;
        // Only the first pattern dictionary referred to is used.
        TJBIG2Bitmap b = DecodeJBIG2HalftoneRegion(resources_, data, size, *patterns.front(), info);
        return {info, std::move(b)};
    }

    std::pair<TJBIG2RegionInfo, TJBIG2Bitmap> Generic(const std::uint8_t *data, std::size_t size) {
        TJBIG2FieldReader r(data, size);
        const TJBIG2RegionInfo info = ReadJBIG2RegionInfo(r);
        const unsigned flags = r.U8();
        // Flag bit 4 marks an extended template, which is left to the library; bit 0 selects MMR,
        // which takes the rest of the data as it is.
        if (flags & 0x10)
            throw TJBIG2Error(TJBIG2Error::Kind::Unsupported, "JBIG2 generic region with an extended template");
        if (flags & 1)
            return {info, DecodeJBIG2GenericMMR(resources_, info.width, info.height, r.Here(), r.Left())};
        TJBIG2GenericParams p;
        p.templ = static_cast<int>((flags >> 1) & 3);
        p.tpgdon = flags & 8;
        // Template 0 reads four adaptive pixel pairs as signed bytes, the others one pair.
        for (int i = 0; i < (p.templ == 0 ? 8 : 2); ++i)
            p.at[i] = r.S8();
        TJBIG2ArithDecoder decoder(r.Here(), r.Left());
        TJBIG2Contexts contexts(kJBIG2GenericContexts);
        return {info, DecodeJBIG2Generic(resources_, info.width, info.height, p, decoder, contexts)};
    }

    // A refinement of the intermediate region it refers to, or else of the page where it lies.
    std::pair<TJBIG2RegionInfo, TJBIG2Bitmap> Refinement(const TJBIG2SegmentHeader &h, const std::uint8_t *data, std::size_t size) {
        TJBIG2FieldReader r(data, size);
        const TJBIG2RegionInfo info = ReadJBIG2RegionInfo(r);
        const unsigned flags = r.U8();
        TJBIG2RefinementParams p;
        p.templ = static_cast<int>(flags & 1);
        p.tpgron = flags & 2;
        // Template 0 reads its own adaptive pixel and the reference's; template 1 keeps the
        // defaults, which its context does not use.
        if (p.templ == 0)
            for (int &v : p.at)
                v = r.S8();
        TJBIG2Bitmap pageRegion;
        if (h.referred.empty()) {
            // The page where the region lies; what lies off the page is white, so only the part
            // on it is taken, whatever size the region claims.
            if (!page_)
                JBIG2Damaged("JBIG2 refinement before the page information");
            // On a 100 x 100 page, a region at x = -10 and 50 wide gives left 0 and right 40, a
            // 40-column reference, and dx = 10, so region column 10, which is page column 0, reads
            // reference column 0.
            const int left = std::clamp(info.x, 0, page_->Width()), top = std::clamp(info.y, 0, page_->Height());
            const auto right = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{info.x} + info.width, left, page_->Width()));
            const auto bottom = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{info.y} + info.height, top, page_->Height()));
            pageRegion = page_->Crop(left, top, right - left, bottom - top);
            p.reference = &pageRegion;
            // Offsets of a region far off the page do not fit in int; the decoder reads blank
            // beyond its own far limit, so they are clamped there.
            p.dx = clampedOffset(std::int64_t{left} - info.x);
            p.dy = clampedOffset(std::int64_t{top} - info.y);
        } else {
            const auto regions = Referred<TJBIG2Bitmap>(h);
            if (regions.empty())
                JBIG2Damaged("JBIG2 refinement of a region that is not there");
            // Only the first referred region is refined.
            p.reference = regions.front();
        }
        TJBIG2ArithDecoder decoder(r.Here(), r.Left());
        TJBIG2Contexts contexts(kJBIG2RefinementContexts);
        return {info, DecodeJBIG2Refinement(resources_, info.width, info.height, p, decoder, contexts)};
    }

    // An intermediate region is kept for what refines it; the others go onto the page.
    bool Region(const TJBIG2SegmentHeader &h, std::pair<TJBIG2RegionInfo, TJBIG2Bitmap> region) {
        // Intermediate results are stored under the segment's own number for a later refinement.
        if (isIntermediate(h.type))
            return Store(h.number, std::move(region.second));
        // A region that refines an intermediate one takes its place.
        if (isRefinement(h.type))
            for (const std::uint32_t n : h.referred)
                results_.erase(n);
        if (!page_)
            JBIG2Damaged("JBIG2 region before the page information");
        const TJBIG2RegionInfo &info = region.first;
        // With an open height the page grows to the region's bottom edge, capped at INT_MAX: a
        // region at y 100 of height 50 makes it 150 rows.
        if (openHeight_)
            page_->GrowTo(static_cast<int>(std::min<std::int64_t>(std::int64_t{info.y} + info.height, std::numeric_limits<int>::max())),
                          defaultBlack_);
        page_->Combine(region.second, info.x, info.y, info.op);
        return true;
    }

    void PageInformation(const TJBIG2SegmentHeader &h, const std::uint8_t *data, std::size_t size) {
        // Only the first page information counts; later ones are ignored.
        if (page_)
            return;
        TJBIG2FieldReader r(data, size);
        const std::uint32_t width = r.U32(), height = r.U32();
        // Two 32-bit fields are read past unused.
        r.U32();
        r.U32();
        const unsigned flags = r.U8();
        // An all-ones height leaves the height open: the page starts with no rows and grows with
        // the stripes and regions.
        openHeight_ = height == 0xffffffff;
        defaultBlack_ = flags & 4;
        if (width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
            (!openHeight_ && height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())))
            JBIG2Damaged("JBIG2 page of " + std::to_string(width) + " x " + std::to_string(height));
        // A known size is charged as width × height / 8 of work before the page is made.
        resources_.Spend(openHeight_ ? 0 : std::int64_t{width} * height / 8);
        page_.emplace(resources_, static_cast<int>(width), openHeight_ ? 0 : static_cast<int>(height), defaultBlack_);
        pageNumber_ = h.page;
    }

    void EndOfStripe(const std::uint8_t *data, std::size_t size) {
        TJBIG2FieldReader r(data, size);
        const std::uint32_t row = r.U32();
        // End of stripe row 99 on an open page grows it to 100 rows.
        if (page_ && openHeight_ && row < static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            page_->GrowTo(static_cast<int>(row) + 1, defaultBlack_);
    }

    TJBIG2Resources &resources_;
    // Results kept for later segments, keyed by segment number.
    std::unordered_map<std::uint32_t, Result> results_;
    std::optional<TJBIG2Bitmap> page_;
    std::uint32_t pageNumber_ = 0;
    bool openHeight_ = false, defaultBlack_ = false;
    std::optional<std::string> unsupported_;
};

}  // namespace

// Globals are scanned before data; the first segment that needs this decoder answers true.
bool JBIG2NeedsOwnDecoder(const std::string &globals, const std::string &data) {
    for (const std::string *s : {&globals, &data}) {
        std::size_t at = 0;
        for (TJBIG2Segment seg; ReadJBIG2Segment(*s, at, seg); at = seg.End())
            if (needsOwnDecoder(*s, seg))
                return true;
    }
    return false;
}

TJBIG2OwnOutcome DecodeJBIG2OwnPage(const std::string &globals, const std::string &data, TJBIG2Page &out, std::string &error,
                                    std::size_t memoryLimit, TPDFDecodeProgress *progress) {
    // out and error are reset so a failure leaves no stale page behind.
    out = {};
    error.clear();
    TJBIG2Resources resources(memoryLimit, progress);
    PageDecoder decoder(resources);
    try {
        if (decoder.Walk(globals))
            decoder.Walk(data);
        // An unsupported stream returns no page, not even a partly decoded one.
        if (decoder.Unsupported()) {
            error = *decoder.Unsupported();
            return TJBIG2OwnOutcome::Unsupported;
        }
    } catch (const std::bad_alloc &) {
        // What the limit let through can still be more than the process gets.
        error = "JBIG2 image needs more memory than there is";
    } catch (const TJBIG2Error &e) {
        switch (e.GetKind()) {
        case TJBIG2Error::Kind::Unsupported:  // caught per segment in the walk
        case TJBIG2Error::Kind::Stopped:
            error = e.what();
            return TJBIG2OwnOutcome::Failed;
        // Memory and damage errors, like allocation failure, fall through to the page check below,
        // so a page decoded before them is returned with the outcome Page and the reason left in
        // error.
        case TJBIG2Error::Kind::Memory:
            error = decoder.Page() ? "JBIG2 image cut short at the memory limit" : e.what();
            break;
        case TJBIG2Error::Kind::Damaged:
            error = "JBIG2 data damaged: " + std::string(e.what());
            break;
        }
    }
    const auto &page = decoder.Page();
    // A missing or empty page fails, with a generic reason only if none was set.
    if (!page || page->Empty()) {
        if (error.empty())
            error = "JBIG2 data holds no page";
        return TJBIG2OwnOutcome::Failed;
    }
    out.width = page->Width();
    out.height = page->Height();
    out.stride = page->Stride();
    // The rows are copied as one block of height × stride bytes starting at row 0.
    out.rows.assign(reinterpret_cast<const char *>(page->Row(0)), out.stride * static_cast<std::size_t>(out.height));
    return TJBIG2OwnOutcome::Page;
}

}  // namespace pdf
