/*
 * Reads the character map and the vertical-writing substitutions of one face of an sfnt file. The
 * constructor finds the face's table directory and notes whether the outlines are CFF. It then
 * turns cmap into a sorted list of character and glyph pairs, and the GSUB lookups of the 'vert'
 * feature into one sorted glyph map per lookup. Glyph and VerticalForm answer later by binary
 * search over these vectors. Counts read from the tables are capped by the bytes the reader has
 * left, so loops end at the table's end.
 */
#include "pdf/fonts/opentype_face.h"

#include <algorithm>
#include <string>

#include "pdf/base/byte_reader.h"
#include "platform/fonts/sfnt.h"

namespace pdf {

namespace {

// Unicode has no more characters than this; a map claiming more is cut there.
constexpr std::size_t kMaxCharacters = 0x110000;

// Script tags whose default language system's features are taken, in this order of preference:
// the ideographs, kana, hangul, then the default script.
constexpr std::string_view kVerticalScripts[] = {"hani", "kana", "hang", "DFLT"};

void sortUnique(std::vector<std::pair<std::uint32_t, std::uint16_t>> &map) {
    // The first entry of a key stays: an earlier subtable or group wins.
    std::stable_sort(map.begin(), map.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    map.erase(std::unique(map.begin(), map.end(), [](const auto &a, const auto &b) { return a.first == b.first; }),
              map.end());
}

// Needs map sorted by key, as sortUnique leaves it. 0 comes back both for a missing key and for a
// key mapped to glyph 0, and callers treat 0 as no glyph.
std::uint16_t find(const std::vector<std::pair<std::uint32_t, std::uint16_t>> &map, std::uint32_t key) {
    const auto at = std::lower_bound(map.begin(), map.end(), key, [](const auto &e, std::uint32_t k) { return e.first < k; });
    return at != map.end() && at->first == key ? at->second : 0;
}

// The glyphs a coverage table lists, in coverage order.
std::vector<std::uint16_t> coverage(std::string_view table, std::size_t at) {
    std::vector<std::uint16_t> glyphs;
    ByteReader r(table, at);
    const int format = r.u16();
    if (format == 1) {
        const std::size_t count = std::min<std::size_t>(r.u16(), r.remaining() / 2);
        for (std::size_t i = 0; i < count; ++i)
            glyphs.push_back(r.u16());
    } else if (format == 2) {
        // Format 2 lists six-byte ranges: first glyph, last glyph and coverage index. The 0x10000
        // cap bounds the output even when ranges overlap or repeat.
        const std::size_t ranges = std::min<std::size_t>(r.u16(), r.remaining() / 6);
        for (std::size_t i = 0; i < ranges && glyphs.size() < 0x10000; ++i) {
            const std::uint16_t first = r.u16(), last = r.u16();
            r.u16();  // the coverage index of first: ranges come in its order
            // g is 32-bit, so a range ending at 0xFFFF stops instead of wrapping, and a range
            // whose last glyph is below its first adds nothing.
            for (std::uint32_t g = first; g <= last && glyphs.size() < 0x10000; ++g)
                glyphs.push_back(static_cast<std::uint16_t>(g));
        }
    }
    return glyphs;
}

// The substitutions of a single substitution subtable (type 1) into map.
void singleSubstitutions(std::string_view gsub, std::size_t at, std::vector<std::pair<std::uint32_t, std::uint16_t>> &map) {
    ByteReader r(gsub, at);
    const int format = r.u16();
    // The coverage offset counts from the start of the subtable.
    const std::size_t coverageAt = at + r.u16();
    const std::vector<std::uint16_t> glyphs = coverage(gsub, coverageAt);
    if (format == 1) {
        // The delta is added modulo 65536: glyph 10 with delta -2 becomes 8.
        const auto delta = static_cast<std::uint16_t>(r.s16());
        for (const std::uint16_t g : glyphs)
            map.emplace_back(g, static_cast<std::uint16_t>(g + delta));
    } else if (format == 2) {
        // The substitute array runs parallel to coverage order, so the i-th covered glyph becomes
        // the i-th substitute. Glyphs past the shorter of the two lists are left alone.
        const std::size_t count = std::min<std::size_t>(r.u16(), glyphs.size());
        for (std::size_t i = 0; i < count && !r.atEnd(); ++i)
            map.emplace_back(glyphs[i], r.u16());
    }
}

}  // namespace

TOpenTypeFace::TOpenTypeFace(std::string_view file, int faceIndex) {
    // Without a directory every member stays empty: Glyph answers 0 and VerticalForm returns its
    // argument.
    const auto directory = platform::sfnt::FaceDirectory(file, faceIndex);
    if (!directory)
        return;
    const auto table = [&](std::string_view tag) { return platform::sfnt::FindTable(file, tag, *directory); };
    // The sfnt version at the start of the face's directory is "OTTO" for CFF outlines.
    cff_ = file.substr(*directory, 4) == "OTTO";
    if (const auto cff = table("CFF "); cff_ && cff)
        cffTable_ = *cff;
    if (const auto cmap = table("cmap"))
        readCharacterMap(*cmap);
    if (const auto gsub = table("GSUB"))
        readVerticalForms(*gsub);
}

void TOpenTypeFace::readCharacterMap(std::string_view cmap) {
    // The full repertoire (format 12) when the face has one, else the basic plane's format 4.
    ByteReader header(cmap, 2);
    const std::size_t records = header.u16();
    // Stops at the first usable format 12 subtable: once characters_ holds anything, no further
    // record is read.
    for (std::size_t i = 0; i < records && !header.atEnd() && characters_.empty(); ++i) {
        const int platformID = header.u16(), encodingID = header.u16();
        const std::size_t offset = header.u32();
        if (!((platformID == 3 && encodingID == 10) || (platformID == 0 && (encodingID == 4 || encodingID == 6))))
            continue;
        ByteReader r(cmap, offset);
        if (r.u16() != 12)
            continue;
        // Format 12 has 2 reserved bytes, a 32-bit length and a 32-bit language after its format
        // word, which makes 10 bytes.
        r.skip(10);  // reserved, length, language
        const std::size_t groups = std::min<std::size_t>(r.u32(), r.remaining() / 12);
        for (std::size_t g = 0; g < groups; ++g) {
            const std::uint32_t first = r.u32(), last = r.u32(), glyph = r.u32();
            // c is 64-bit, so a group ending at 0xFFFFFFFF still ends. For example, the group
            // 0x4E00 to 0x4E02 starting at glyph 100 gives 100, 101 and 102, with each glyph cut
            // to 16 bits.
            for (std::uint64_t c = first; c <= last && c < kMaxCharacters && characters_.size() < kMaxCharacters; ++c)
                characters_.emplace_back(static_cast<std::uint32_t>(c), static_cast<std::uint16_t>(glyph + (c - first)));
        }
    }
    if (characters_.empty()) {
        platform::sfnt::TCmapFormat4 map;
        // A symbol map is skipped. Keeping c below 0xFFFF leaves out the closing 0xFFFF segment,
        // and a zero from GlyphInSegment adds no pair.
        if (platform::sfnt::ReadCmapFormat4(cmap, map) && !map.Symbol())
            for (std::size_t s = 0; s < map.SegCount(); ++s)
                for (std::uint32_t c = map.startCount[s]; c <= map.endCount[s] && c < 0xFFFF; ++c)
                    if (const std::uint16_t glyph = map.GlyphInSegment(c, s))
                        characters_.emplace_back(c, glyph);
    }
    // Sorted for find; where groups or segments overlap, the pair read first stays.
    sortUnique(characters_);
}

void TOpenTypeFace::readVerticalForms(std::string_view gsub) {
    // The 32-bit version comes first, then the offsets of the script, feature and lookup lists,
    // each relative to the GSUB table.
    ByteReader header(gsub, 4);
    const std::size_t scriptList = header.u16(), featureList = header.u16(), lookupList = header.u16();

    // The features of a language system, as indices into the feature list.
    const auto languageFeatures = [&](std::size_t langSys) {
        std::vector<std::uint16_t> features;
        // A language system starts with a reserved offset and the required feature index; these
        // four bytes are skipped to reach the count of feature indices.
        ByteReader r(gsub, langSys + 4);
        const std::size_t count = std::min<std::size_t>(r.u16(), r.remaining() / 2);
        for (std::size_t i = 0; i < count; ++i)
            features.push_back(r.u16());
        return features;
    };
    const auto featureTag = [&](std::uint16_t feature) {
        // A feature record is a four-byte tag and a two-byte offset after the list's two-byte
        // count, so feature 3 starts at featureList + 20. min keeps substr from throwing when an
        // index points past the table; the empty tag it gives matches nothing.
        return gsub.substr(std::min(gsub.size(), featureList + 2 + 6 * std::size_t{feature}), 4);
    };
    // The lookups of the 'vert' features among those.
    const auto verticalLookups = [&](const std::vector<std::uint16_t> &features) {
        std::vector<std::uint16_t> lookups;
        for (const std::uint16_t f : features) {
            if (featureTag(f) != "vert")
                continue;
            ByteReader record(gsub, featureList + 2 + 6 * std::size_t{f} + 4);
            // The record's offset is relative to the feature list. The feature table's first two
            // bytes are its params offset, followed by the lookup count and indices.
            ByteReader feature(gsub, featureList + record.u16() + 2);
            const std::size_t count = std::min<std::size_t>(feature.u16(), feature.remaining() / 2);
            for (std::size_t i = 0; i < count; ++i)
                lookups.push_back(feature.u16());
        }
        return lookups;
    };

    std::vector<std::uint16_t> lookups;
    ByteReader scripts(gsub, scriptList);
    const std::size_t scriptCount = std::min<std::size_t>(scripts.u16(), scripts.remaining() / 6);
    // Tags are tried in preference order. The first tag whose record has a default language system
    // yielding 'vert' lookups wins, and later tags are not looked at.
    for (const std::string_view wanted : kVerticalScripts) {
        for (std::size_t i = 0; i < scriptCount && lookups.empty(); ++i) {
            ByteReader record(gsub, scriptList + 2 + 6 * i);
            if (record.take(4) != wanted)
                continue;
            const std::size_t script = scriptList + record.u16();
            ByteReader s(gsub, script);
            const std::size_t defaultLangSys = s.u16();
            // An offset of 0 means the script has no default language system.
            if (defaultLangSys != 0)
                lookups = verticalLookups(languageFeatures(script + defaultLangSys));
        }
        if (!lookups.empty())
            break;
    }
    if (lookups.empty()) {
        // No script names it for its default language: every 'vert' feature of the face.
        ByteReader features(gsub, featureList);
        const std::size_t count = std::min<std::size_t>(features.u16(), features.remaining() / 6);
        std::vector<std::uint16_t> all(count);
        for (std::size_t i = 0; i < count; ++i)
            all[i] = static_cast<std::uint16_t>(i);
        lookups = verticalLookups(all);
    }
    // Each lookup is applied once, in lookup-list order, even when several features name it.
    std::sort(lookups.begin(), lookups.end());
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());

    ByteReader list(gsub, lookupList);
    const std::size_t lookupCount = list.u16();
    for (const std::uint16_t index : lookups) {
        if (index >= lookupCount)
            continue;
        ByteReader offset(gsub, lookupList + 2 + 2 * std::size_t{index});
        const std::size_t lookup = lookupList + offset.u16();
        ByteReader l(gsub, lookup);
        const int type = l.u16();
        l.u16();  // flags
        // A lookup holds its type, its flags and a count of subtable offsets, each offset relative
        // to the lookup.
        const std::size_t subtables = std::min<std::size_t>(l.u16(), l.remaining() / 2);
        TGlyphMap map;
        for (std::size_t k = 0; k < subtables; ++k) {
            std::size_t subtable = lookup + l.u16();
            int subtableType = type;
            if (type == 7) {
                // An extension subtable carries the real type and a 32-bit offset to it.
                ByteReader extension(gsub, subtable + 2);
                // The extension's format word is skipped; its 32-bit offset counts from the
                // extension subtable itself.
                subtableType = extension.u16();
                subtable += extension.u32();
            }
            if (subtableType == 1)
                singleSubstitutions(gsub, subtable, map);
        }
        // Within one lookup, the first subtable covering a glyph wins.
        sortUnique(map);
        // Lookups that gave no pairs are left out, so VerticalForm does not search them.
        if (!map.empty())
            vertical_.push_back(std::move(map));
    }
}

std::uint16_t TOpenTypeFace::Glyph(char32_t c) const { return find(characters_, c); }

// Each lookup's map applies to the result of the ones before it: if the first maps 20 to 30 and
// the second maps 30 to 31, glyph 20 gives 31.
std::uint16_t TOpenTypeFace::VerticalForm(std::uint16_t glyph) const {
    for (const TGlyphMap &map : vertical_)
        if (const std::uint16_t form = find(map, glyph))
            glyph = form;
    return glyph;
}

}  // namespace pdf
