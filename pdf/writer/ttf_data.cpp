#include "pdf/writer/ttf_data.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "pdf/writer/truetype_glyphs.h"

namespace pdfwriter {

using platform::sfnt::U16;

namespace {

constexpr const char *kFontErrors[] = {"Incorrect or unknown font format", "Cannot recieve data from font"};

std::string Hex4(unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = digits[v & 15];
    return s;
}

}  // namespace

void RaiseFontError(int kind) { throw platform::Exception(kFontErrors[kind == 0 ? 0 : 1]); }

std::string_view RequiredFontTable(const platform::TFontData &font, std::string_view tag, std::size_t minSize) {
    const auto table = font.Table(tag);
    if (!table)
        RaiseFontError(1);
    if (table->size() < minSize)
        RaiseFontError(0);
    return *table;
}

TTTFData::TTTFData(const std::string &faceName, bool embed, std::uint8_t style)
    : Embed(embed), font_(platform::TFontData::Installed(faceName, style & 1, style & 2)) {
    if (!font_)
        RaiseFontError(1);
    LoadFont();
}

TTTFData::TTTFData(std::shared_ptr<const platform::TFontData> font, bool embed) : Embed(embed), font_(std::move(font)) {
    if (!font_)
        RaiseFontError(1);
    LoadFont();
}

void TTTFData::LoadFont() {
    const std::string_view cmap = RequiredFontTable(*font_, "cmap", 0);
    const std::string_view hmtx = RequiredFontTable(*font_, "hmtx", 0);
    const std::string_view maxp = RequiredFontTable(*font_, "maxp", 6);
    const std::string_view head = RequiredFontTable(*font_, "head", 54);
    const std::string_view hhea = RequiredFontTable(*font_, "hhea", 36);
    numGlyphs_ = U16(maxp, 4);
    unitsPerEm_ = U16(head, 18);
    longLoca_ = U16(head, 50) != 0;
    metrics_ = {hmtx, U16(hhea, 34)};
    platform::TFontMetrics metrics;
    FixedPitch = platform::ReadFontMetrics(*font_, metrics) && metrics.FixedPitch;
    // A font without a Windows format 4 map maps no character: every one shows glyph 0.
    platform::sfnt::ReadCmapFormat4(cmap, cmap_);
    BuildCharMap();
}

void TTTFData::BuildCharMap() {
    // Segments in ascending order, as the format demands; one that overlaps or precedes the one
    // before is passed over, which keeps the table sorted and its size within the code range.
    long previousEnd = -1;
    for (std::size_t s = 0; s < cmap_.SegCount(); ++s) {
        const long start = cmap_.startCount[s], end = std::min<long>(cmap_.endCount[s], 0xFFFE);
        if (start <= previousEnd || end < start)
            continue;
        for (long code = start; code <= end; ++code) {
            const std::uint16_t glyph = cmap_.GlyphInSegment(static_cast<std::uint32_t>(code), s);
            chars_.push_back({static_cast<std::uint16_t>(code), glyph, GetGlyphWidth(glyph), false});
        }
        previousEnd = end;
    }
}

std::uint16_t TTTFData::GetGlyphWidth(std::uint16_t glyph) const {
    if (unitsPerEm_ == 0)
        return 0;
    // Every glyph by its own metric, also in a fixed-pitch font: one that mixes half and full
    // widths (IPAGothic) would otherwise give its Latin letters the width of glyph 0.
    const unsigned advance = metrics_.Advance(glyph);
    return static_cast<std::uint16_t>(advance * 1000u / unitsPerEm_);
}

int TTTFData::FindChar(std::uint16_t code) const {
    auto search = [&](std::uint16_t c) {
        const auto it = std::lower_bound(chars_.begin(), chars_.end(), c,
                                         [](const TCharEntry &e, std::uint16_t v) { return e.code < v; });
        return it != chars_.end() && it->code == c ? static_cast<int>(it - chars_.begin()) : -1;
    };
    int found = search(code);
    // A symbol font's (3,0) map holds the one-byte codes at U+F000 and up.
    if (found < 0 && cmap_.Symbol() && code < 0x100)
        found = search(static_cast<std::uint16_t>(0xF000 + code));
    return found;
}

int TTTFData::GetCharWidth(std::uint16_t code) const {
    const int index = FindChar(code);
    return index < 0 ? GetGlyphWidth(0) : chars_[static_cast<std::size_t>(index)].width;
}

std::uint16_t TTTFData::UseChar(std::uint16_t code) {
    const int index = FindChar(code);
    if (index < 0) {
        UseGlyph(0);
        return 0;
    }
    auto &entry = chars_[static_cast<std::size_t>(index)];
    entry.used = true;
    return entry.glyph;
}

void TTTFData::UseGlyph(std::uint16_t glyph) {
    for (auto &entry : chars_)
        if (entry.glyph == glyph && glyph != 0) {
            entry.used = true;
            return;
        }
    const auto at = std::lower_bound(unmappedGlyphs_.begin(), unmappedGlyphs_.end(), glyph);
    if (at == unmappedGlyphs_.end() || *at != glyph)
        unmappedGlyphs_.insert(at, glyph);
}

const TTTFData::TCharEntry *TTTFData::FindGlyph(std::uint16_t glyph) const {
    for (const auto &entry : chars_)
        if (entry.glyph == glyph)
            return &entry;
    return nullptr;
}

std::string TTTFData::GetWidthsArray() const {
    std::string out = "[";
    for (const std::uint16_t glyph : unmappedGlyphs_)
        out += std::to_string(glyph) + "[" + std::to_string(GetGlyphWidth(glyph)) + "]";
    for (const auto &entry : chars_)
        if (entry.used)
            out += std::to_string(entry.glyph) + "[" + std::to_string(entry.width) + "]";
    return out + "]";
}

std::string TTTFData::WriteToUnicodeCMap(const std::string &resourceName) const {
    std::vector<const TCharEntry *> used;
    for (const auto &entry : chars_)
        if (entry.used)
            used.push_back(&entry);
    unsigned low = 0, high = 0;
    if (!used.empty()) {
        low = high = used.front()->glyph;
        for (const auto *entry : used) {
            low = std::min<unsigned>(low, entry->glyph);
            high = std::max<unsigned>(high, entry->glyph);
        }
    }
    std::string out = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << \r";
    out += "/Registry (" + resourceName + "+0) /Ordering (T42UV) /Supplement 0 >> def\r";
    out += "/CMapName /" + resourceName + "+0 def\r";
    out += "/CMapType 2 def\r";
    out += "1 begincodespacerange <" + Hex4(low) + "> <" + Hex4(high) + "> endcodespacerange\r";
    for (std::size_t from = 0; from < used.size(); from += 100) {
        const std::size_t count = std::min<std::size_t>(100, used.size() - from);
        out += std::to_string(count) + " beginbfchar\r";
        for (std::size_t i = from; i < from + count; ++i)
            out += "<" + Hex4(used[i]->glyph) + "> <" + Hex4(used[i]->code) + ">\r";
        out += "endbfchar\r";
    }
    out += "endcmap CMapName currentdict /CMap defineresource pop end end";
    return out;
}

std::string TTTFData::SaveSubsetToStream() const {
    const std::string_view head = RequiredFontTable(*font_, "head", 54);
    TTrueTypeGlyphs glyphs(RequiredFontTable(*font_, "loca", 0), RequiredFontTable(*font_, "glyf", 0), numGlyphs_, longLoca_);
    std::vector<bool> retained(numGlyphs_, false);
    auto retain = [&](unsigned glyph) {
        if (glyph < retained.size())
            retained[glyph] = true;
    };
    std::size_t usedCount = 0;
    for (const auto &entry : chars_)
        if (entry.used) {
            retain(entry.glyph);
            ++usedCount;
        }
    for (const std::uint16_t glyph : unmappedGlyphs_)
        retain(glyph);
    // Some readers reject a font program of one glyph: a near-empty subset keeps the space and the
    // quotation mark as well, without naming them in the widths or the character map.
    if (usedCount < 2)
        for (const std::uint16_t code : {std::uint16_t{32}, std::uint16_t{34}})
            if (const int index = FindChar(code); index >= 0)
                retain(chars_[static_cast<std::size_t>(index)].glyph);
    glyphs.RetainComponents(retained);

    std::string loca, glyf;
    auto appendOffset = [&](std::size_t offset) {
        if (longLoca_)
            platform::sfnt::AppendU32(loca, static_cast<std::uint32_t>(offset));
        else
            platform::sfnt::AppendU16(loca, static_cast<std::uint32_t>(offset / 2));
    };
    for (unsigned g = 0; g < numGlyphs_; ++g) {
        appendOffset(glyf.size());
        if (retained[g]) {
            glyf += glyphs.Data(g);
            glyf.resize((glyf.size() + 1) & ~std::size_t{1}, '\0');  // short offsets count 2-byte units
        }
    }
    appendOffset(glyf.size());
    if (!longLoca_ && glyf.size() > 0x1FFFE)
        RaiseFontError(0);

    std::vector<platform::sfnt::TTable> tables;
    auto copy = [&](const char *tag, bool required) {
        if (const auto table = font_->Table(tag))
            tables.push_back({tag, std::string(*table)});
        else if (required)
            RaiseFontError(1);
    };
    copy("cmap", true);
    copy("cvt ", false);
    copy("fpgm", false);
    tables.push_back({"glyf", std::move(glyf)});
    tables.push_back({"head", std::string(head)});
    copy("hhea", true);
    copy("hmtx", true);
    tables.push_back({"loca", std::move(loca)});
    copy("maxp", true);
    copy("prep", false);
    return platform::sfnt::AssembleFont(std::move(tables));
}

}  // namespace pdfwriter
