/*
 * Builds and applies the CMap of a composite font. Parse first scans the whole text for usecmap
 * and WMode and fetches the used CMap through the finder. It then reads codespace ranges, cid
 * mappings and notdef mappings into per-length Mappings, and finishes each so that lookups can
 * binary-search when ranges are apart. Next splits a string into codes by the codespace ranges.
 * CID looks a code up in cid mappings along the whole usecmap chain before trying any notdef
 * mapping. The two Identity CMaps are built once and shared.
 */
#include "pdf/fonts/encoding_cmap.h"

#include <algorithm>
#include <charconv>

#include "pdf/fonts/cmap_scanner.h"

namespace pdf {

namespace {

// A CID written as a decimal integer.
bool cidOf(const TCMapToken &token, std::uint32_t &cid) {
    if (token.kind != TCMapToken::Word)
        return false;
    // from_chars must consume the whole word, so "12a" and values above 32 bits are refused.
    const auto [end, error] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), cid);
    return error == std::errc() && end == token.text.data() + token.text.size();
}

}  // namespace

bool TPDFCMap::Mappings::Find(std::uint32_t code, int length, std::uint32_t &cid) const {
    if (length < 1 || length > 4)
        return false;
    const auto &ranges = byLength[static_cast<std::size_t>(length - 1)];
    if (ascending[static_cast<std::size_t>(length - 1)]) {
        const auto at = std::upper_bound(ranges.begin(), ranges.end(), code,
                                         [](std::uint32_t c, const Range &r) { return c < r.first; });
        if (at == ranges.begin() || std::prev(at)->last < code)
            return false;
        // A cid range counts up from its first code: <0100> <01FF> 500 maps <0105> to 505. A
        // notdef range gives every code 500.
        cid = std::prev(at)->cid + (countsUp ? code - std::prev(at)->first : 0);
        return true;
    }
    // The search runs from the last range to the first, so a later overlapping mapping overrides
    // an earlier one.
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        if (r->first <= code && code <= r->last) {
            cid = r->cid + (countsUp ? code - r->first : 0);
            return true;
        }
    return false;
}

void TPDFCMap::Mappings::Add(int length, Range range) {
    if (length >= 1 && length <= 4 && range.first <= range.last)
        byLength[static_cast<std::size_t>(length - 1)].push_back(range);
}

void TPDFCMap::Mappings::Finish() {
    // Must run after the last Add, because a range added later would break the order that
    // ascending promises. A sorted copy is checked instead of the original, so an overlapping list
    // keeps its file order. Comparing neighbours is enough: if ranges i < j overlap, then i and
    // i+1 overlap too. Equal starts count as overlapping.
    for (std::size_t n = 0; n < 4; ++n) {
        std::vector<Range> sorted = byLength[n];
        std::stable_sort(sorted.begin(), sorted.end(), [](const Range &a, const Range &b) { return a.first < b.first; });
        const bool apart = std::adjacent_find(sorted.begin(), sorted.end(), [](const Range &a, const Range &b) {
                               return b.first <= a.last;
                           }) == sorted.end();
        // Overlapping mappings keep their order, so that the later one wins.
        ascending[n] = apart;
        if (apart)
            byLength[n] = std::move(sorted);
    }
}

std::shared_ptr<const TPDFCMap> TPDFCMap::Identity(bool vertical) {
    const auto make = [](bool v) {
        auto cmap = std::make_shared<TPDFCMap>();
        cmap->name_ = v ? "Identity-V" : "Identity-H";
        cmap->vertical_ = v;
        // The codespace accepts any two bytes, and the single counting range 0 to 0xFFFF makes
        // each CID equal its code.
        cmap->spaces_.push_back({2, {0, 0, 0, 0}, {0xFF, 0xFF, 0, 0}});
        cmap->cids_.Add(2, {0, 0xFFFF, 0});
        return std::shared_ptr<const TPDFCMap>(std::move(cmap));
    };
    // Function-local statics are built once, on first call.
    static const std::shared_ptr<const TPDFCMap> horizontal = make(false), verticalMap = make(true);
    return vertical ? verticalMap : horizontal;
}

std::shared_ptr<TPDFCMap> TPDFCMap::Parse(std::string_view text, std::string name, std::string ordering,
                                                const TCMapFinder &find, int depth,
                                                std::shared_ptr<const TPDFCMap> used) {
    text = text.substr(0, kMaxTextBytes);
    auto cmap = std::make_shared<TPDFCMap>();
    cmap->name_ = std::move(name);
    cmap->ordering_ = std::move(ordering);

    // The CMap it uses ("/Name usecmap") and its writing mode ("/WMode 1 def").
    std::string_view useName;
    int writingMode = -1;
    TCMapScanner scanner(text);
    TCMapToken previous;
    // In this first pass, "usecmap" counts only when a name comes before it, and a word after
    // "/WMode" sets the mode: anything but "1" means horizontal. A later occurrence overrides an
    // earlier one.
    for (TCMapToken t = scanner.Next(); t.kind != TCMapToken::End; previous = t, t = scanner.Next()) {
        if (t.Is("usecmap") && previous.kind == TCMapToken::Name)
            useName = previous.text;
        else if (previous.kind == TCMapToken::Name && previous.text == "WMode" && t.kind == TCMapToken::Word)
            writingMode = t.text == "1" ? 1 : 0;
    }
    // A used CMap passed in takes precedence over any usecmap in the text. The finder gets depth +
    // 1 so it can refuse chains, and at kMaxUseDepth the usecmap is ignored.
    if (!used && !useName.empty() && find && depth < kMaxUseDepth)
        used = find(useName, depth + 1);

    ReadCMapSections(text, "begincodespacerange", "endcodespacerange", [&](const TCMapToken &lowToken, TCMapScanner &s) {
        std::uint32_t low = 0, high = 0;
        int lowLength = 0, highLength = 0;
        if (!CMapCode(lowToken, low, &lowLength) || !CMapCode(s.Next(), high, &highLength) || lowLength != highLength)
            return false;
        // Bounds are kept per byte: <8140> <9FFC> allows a first byte from 0x81 to 0x9F and a
        // second from 0x40 to 0xFC.
        Space space{lowLength, {}, {}};
        for (int i = 0; i < lowLength; ++i) {
            const int shift = 8 * (lowLength - 1 - i);
            space.low[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(low >> shift);
            space.high[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> shift);
        }
        cmap->spaces_.push_back(space);
        return true;
    });
    // The count is shared by all four section kinds, so kMaxMappings caps cid and notdef mappings
    // together.
    std::size_t kept = 0;
    const auto readMappings = [&](std::string_view kind, Mappings &into) {
        const std::string begin = "begin" + std::string(kind) + "range", end = "end" + std::string(kind) + "range";
        ReadCMapSections(text, begin, end, [&](const TCMapToken &firstToken, TCMapScanner &s) {
            std::uint32_t first = 0, last = 0, cid = 0;
            int length = 0, lastLength = 0;
            if (!CMapCode(firstToken, first, &length) || !CMapCode(s.Next(), last, &lastLength) || !cidOf(s.Next(), cid))
                return false;
            // A range whose ends differ in byte length is dropped, but the section goes on.
            if (length == lastLength && kept < kMaxMappings) {
                into.Add(length, {first, last, cid});
                ++kept;
            }
            return true;
        });
        const std::string beginChar = "begin" + std::string(kind) + "char", endChar = "end" + std::string(kind) + "char";
        ReadCMapSections(text, beginChar, endChar, [&](const TCMapToken &codeToken, TCMapScanner &s) {
            std::uint32_t code = 0, cid = 0;
            int length = 0;
            if (!CMapCode(codeToken, code, &length) || !cidOf(s.Next(), cid))
                return false;
            if (kept < kMaxMappings) {
                into.Add(length, {code, code, cid});
                ++kept;
            }
            return true;
        });
        into.Finish();
    };
    readMappings("cid", cmap->cids_);
    cmap->notdefs_.countsUp = false;
    readMappings("notdef", cmap->notdefs_);

    if (used) {
        // The used CMap's spaces are appended after this CMap's own, so at each length Next tries
        // its own spaces first.
        cmap->spaces_.insert(cmap->spaces_.end(), used->spaces_.begin(), used->spaces_.end());
        if (cmap->ordering_.empty())
            cmap->ordering_ = used->ordering_;
        if (writingMode < 0)
            writingMode = used->vertical_ ? 1 : 0;
    }
    cmap->vertical_ = writingMode == 1;
    cmap->used_ = std::move(used);
    return cmap;
}

TPDFCMapCode TPDFCMap::Next(std::string_view bytes, std::size_t &pos) const {
    TPDFCMapCode result;
    if (pos >= bytes.size())
        return result;
    const std::size_t left = bytes.size() - pos;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[pos + i]); };
    std::uint32_t code = 0;
    // Lengths 1 to 4 are tried, the code growing by one byte each time; the first space of that
    // length whose bounds hold every byte wins. With spaces <00>-<80> and <8140>-<9FFC>, the bytes
    // 41 .. match at length 1, while 81 40 fail at length 1 and then match at length 2.
    for (int n = 1; n <= 4 && static_cast<std::size_t>(n) <= left; ++n) {
        code = code << 8 | byte(static_cast<std::size_t>(n - 1));
        for (const Space &space : spaces_) {
            if (space.length != n)
                continue;
            bool holds = true;
            for (int i = 0; i < n && holds; ++i)
                holds = space.low[static_cast<std::size_t>(i)] <= byte(static_cast<std::size_t>(i)) &&
                        byte(static_cast<std::size_t>(i)) <= space.high[static_cast<std::size_t>(i)];
            if (holds) {
                pos += static_cast<std::size_t>(n);
                return {code, n, CID(code, n)};
            }
        }
    }
    // No range holds the bytes: as long as the shortest range whose first byte fits, else the
    // shortest range (two bytes for a CMap without ranges).
    int length = 0;
    for (const Space &space : spaces_)
        if (space.low[0] <= byte(0) && byte(0) <= space.high[0] && (length == 0 || space.length < length))
            length = space.length;
    if (length == 0)
        for (const Space &space : spaces_)
            if (length == 0 || space.length < length)
                length = space.length;
    // Left is at least 1 here, so the code takes between one byte and the chosen length. With one
    // byte left and only two-byte spaces, it yields a one-byte code with CID 0.
    length = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(length == 0 ? 2 : length)));
    code = 0;
    for (int i = 0; i < length; ++i)
        code = code << 8 | byte(static_cast<std::size_t>(i));
    pos += static_cast<std::size_t>(length);
    return {code, length, 0};
}

std::uint32_t TPDFCMap::CID(std::uint32_t code, int length) const {
    std::uint32_t cid = 0;
    // Cid mappings anywhere in the chain win over notdef mappings in this CMap.
    for (const TPDFCMap *m = this; m; m = m->used_.get())
        if (m->cids_.Find(code, length, cid))
            return cid;
    for (const TPDFCMap *m = this; m; m = m->used_.get())
        if (m->notdefs_.Find(code, length, cid))
            return cid;
    return 0;
}

bool TPDFCMap::UnicodeCodes() const {
    // The name needs both the "Uni" prefix and one of the two infixes.
    return name_.starts_with("Uni") &&
           (name_.find("-UCS2-") != std::string::npos || name_.find("-UTF16-") != std::string::npos);
}

}  // namespace pdf
