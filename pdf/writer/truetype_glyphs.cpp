#include "pdf/writer/truetype_glyphs.h"

#include "platform/fonts/sfnt.h"

namespace pdfwriter {

using platform::sfnt::U16;
using platform::sfnt::U32;

namespace {

// Component record flags.
constexpr std::uint16_t kArgsAreWords = 0x0001, kHaveScale = 0x0008, kMoreComponents = 0x0020,
                        kHaveXYScale = 0x0040, kHaveTwoByTwo = 0x0080;

}  // namespace

TTrueTypeGlyphs::TTrueTypeGlyphs(std::string_view loca, std::string_view glyf, unsigned numGlyphs, bool longLoca)
    : glyf_(glyf), ranges_(numGlyphs) {
    const std::size_t entrySize = longLoca ? 4 : 2;
    auto entry = [&](std::size_t i) -> std::uint64_t {
        return longLoca ? U32(loca, 4 * i) : 2ull * U16(loca, 2 * i);
    };
    const std::size_t entries = loca.size() / entrySize;
    for (unsigned g = 0; g < numGlyphs && g + 1 < entries; ++g) {
        const std::uint64_t from = entry(g), to = entry(g + 1);
        if (from < to && to <= glyf.size())
            ranges_[g] = {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)};
    }
}

std::string_view TTrueTypeGlyphs::Data(unsigned glyph) const {
    if (glyph >= ranges_.size())
        return {};
    return glyf_.substr(ranges_[glyph].offset, ranges_[glyph].length);
}

bool TTrueTypeGlyphs::IsComposite(std::string_view data) {
    return data.size() >= 10 && U16(data, 0) == 0xFFFF;
}

std::vector<std::size_t> TTrueTypeGlyphs::ComponentIndexOffsets(std::string_view data) {
    std::vector<std::size_t> offsets;
    if (!IsComposite(data))
        return offsets;
    std::size_t at = 10;  // after numberOfContours and the bounding box
    for (;;) {
        if (at + 4 > data.size())
            break;
        const std::uint16_t flags = U16(data, at);
        std::size_t size = 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            size += 2;
        else if (flags & kHaveXYScale)
            size += 4;
        else if (flags & kHaveTwoByTwo)
            size += 8;
        if (at + size > data.size())
            break;
        offsets.push_back(at + 2);
        at += size;
        if (!(flags & kMoreComponents))
            break;
    }
    return offsets;
}

void TTrueTypeGlyphs::RetainComponents(std::vector<bool> &retained) const {
    // A work list instead of recursion: a font may nest composites deeply or in a cycle, and a
    // glyph is walked only when it becomes retained.
    std::vector<unsigned> pending;
    for (unsigned g = 0; g < Count() && g < retained.size(); ++g)
        if (retained[g] && IsComposite(Data(g)))
            pending.push_back(g);
    while (!pending.empty()) {
        const std::string_view data = Data(pending.back());
        pending.pop_back();
        for (const std::size_t at : ComponentIndexOffsets(data)) {
            const unsigned component = U16(data, at);
            if (component < retained.size() && !retained[component]) {
                retained[component] = true;
                if (IsComposite(Data(component)))
                    pending.push_back(component);
            }
        }
    }
}

}  // namespace pdfwriter
