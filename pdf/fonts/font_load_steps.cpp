// The steps every kind of font goes through after its own loader.

#include <algorithm>

#include "pdf/fonts/charstring_font.h"
#include "pdf/fonts/font_load.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/objects/objects.h"
#include "platform/cp1252.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// The text of each code from glyph names: WinAnsi characters as UTF-8.
void glyphNamesToText(const TGlyphNames &names, TGlyphNames &texts) {
    TGlyphNames chars;
    GlyphNamesToCharMap(names, chars);
    for (int i = 0; i < 256; ++i)
        texts[i] = platform::cp1252::toUtf8(chars[i]);
}

// A character that Symbol's glyph names ask for: printable and outside the private use area.
bool symbolCharacter(std::uint32_t c) { return c > 32 && (c < 0xE000 || c > 0xF8FF); }

}  // namespace

void UseStandardSymbolEncodings(TFontLoad &load) {
    // Only where no program brings its own codes and the dictionary names no encoding.
    if (!load.encodingName.empty() || load.programEncoding)
        return;
    const int row = load.standardIndex >= 1 ? load.standardIndex : StandardFontOfName(load.r.FontName);
    if (row == kSymbolFontRow)
        GetEncodingGlyphNames(SymbolEncoding, load.r.GlyphNames);
    else if (row == kStandardFontCount)
        GetEncodingGlyphNames(ZapfDingbatsEncoding, load.r.GlyphNames);
}

void UseInstalledSubstitute(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    const TPDFFontLoadSettings &fonts = load.fonts;
    if (!fonts.LoadRasterizers || r.Rasterizer)
        return;
    platform::TFont face;
    load.strangerFace = !MatchInstalledFont(face, r.FontName, load.traits, fonts.FontProvider->Families());
    // Courier, Helvetica and Times, also where they stand in for a family that is not installed,
    // are drawn by the standard fonts' own programs, with their widths. Symbol and ZapfDingbats
    // names, and symbol fonts of no known family, keep an installed face, which the symbol step
    // may replace. A CID font takes a program only under a standard font's own name: its glyphs
    // are addressed by index, which another family's program does not share.
    const bool symbols = StandardFontOfName(r.FontName) >= kSymbolFontRow ||
                         (load.strangerFace && (load.traits.flags & kFontSymbolic));
    const int row = load.subtype.starts_with("CIDFontType") ? StandardFontIndex(r.FontName)
                    : symbols                                ? 0
                                                             : StandardFontRow(face.Name, face.Bold, face.Italic);
    if (row && (r.Rasterizer = StandardProgram(*fonts.FontProvider, row))) {
        load.describedStandard = row;
        return;
    }
    auto installed = std::make_unique<TPDFTrueTypeRasterizer2>();
    installed->GetFont() = face;
    installed->LoadInstalledFont(*fonts.FontProvider);
    installed->GetWidths(r.GlyphNames, r.Widths);
    r.Rasterizer = std::move(installed);
    load.installedFace = true;
}

void ApplyEncodingDifferences(TFontLoad &load) {
    if (load.differences && !load.holdBackDifferences)
        ApplyDifferences(load.r.GlyphNames, load.differences);
}

void UseFaceHoldingSymbols(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    TInstalledFontProvider &provider = *load.fonts.FontProvider;
    if (!load.installedFace || (load.standardIndex != kSymbolFontRow && StandardFontOfName(r.FontName) != kSymbolFontRow))
        return;
    // The installed Symbol program itself, when it is a Type 1 or CFF font, holds every glyph by
    // its name.
    if (auto decoder = SymbolProgram(provider)) {
        r.Rasterizer = std::move(decoder);
        return;
    }
    auto *face = dynamic_cast<TPDFTrueTypeRasterizer2 *>(r.Rasterizer.get());
    // A symbol font's codes serve as they are; otherwise Symbol's glyphs are found by their
    // Unicode values, and few faces hold all of its mathematical signs.
    if (!face || face->Parser().FindCmap(3, 0) >= 0)
        return;
    std::vector<std::uint32_t> characters;
    for (const auto &name : r.GlyphNames)
        if (const std::uint32_t c = GlyphNameToUnicode(name);
            symbolCharacter(c) && std::find(characters.begin(), characters.end(), c) == characters.end())
            characters.push_back(c);
    const auto held = [&](const TPDFTrueTypeRasterizer2 &f) {
        return std::count_if(r.GlyphNames.begin(), r.GlyphNames.end(), [&](const std::string &name) {
            return symbolCharacter(GlyphNameToUnicode(name)) && f.GlyphIndexOf(name) > 0;
        });
    };
    const auto wanted = std::count_if(r.GlyphNames.begin(), r.GlyphNames.end(),
                                      [](const std::string &name) { return symbolCharacter(GlyphNameToUnicode(name)); });
    const auto own = held(*face);
    if (own >= wanted)
        return;
    const std::string family = provider.FamilyHolding(characters);
    if (family.empty() || family == face->GetFont().Name)
        return;
    auto other = std::make_unique<TPDFTrueTypeRasterizer2>();
    other->GetFont().Name = family;
    other->LoadInstalledFont(provider);
    if (held(*other) > own)
        r.Rasterizer = std::move(other);
}

void ReadStandardWidths(TFontLoad &load) {
    if (load.standardIndex >= 1 || load.describedStandard >= 1)
        GetStandardFontWidths(load.standardIndex >= 1 ? load.standardIndex : load.describedStandard, load.r.GlyphNames,
                              load.r.Widths);
}

void ReadSimpleWidths(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    double first = 0, last = 0;
    const bool haveFirst = load.Number(load.dict, "FirstChar", first);
    const bool haveLast = load.Number(load.dict, "LastChar", last);
    r.FirstChar = platform::SaturatingCast<std::int32_t>(first);
    r.LastChar = platform::SaturatingCast<std::int32_t>(last);
    const auto *widths = pdf_cast<TPDFArray>(load.Value(load.dict, "Widths"));
    if (!haveFirst || !widths)
        return;
    // Without LastChar the array tells how far it goes.
    const std::int64_t lastCode =
        std::min<std::int64_t>(haveLast ? r.LastChar : std::int64_t{r.FirstChar} + widths->GetCount() - 1, 255);
    for (int i = 0; i < widths->GetCount() && std::int64_t{r.FirstChar} + i <= lastCode; ++i) {
        const std::int64_t code = std::int64_t{r.FirstChar} + i;
        if (code < 0)
            continue;
        const auto *w = pdf_cast<TPDFNumeric>(ResolveObject(widths->GetItem(i), load.fonts.OnResolve));
        r.Widths[static_cast<std::size_t>(code)] = w && std::isfinite(w->GetValue()) ? w->GetValue() : 0;
        load.givenWidths.set(static_cast<std::size_t>(code));
    }
}

void FitSubstituteGlyphs(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    const int row = load.standardIndex >= 1 ? load.standardIndex : load.describedStandard;
    const auto *face = load.installedFace ? dynamic_cast<const TPDFTrueTypeRasterizer2 *>(r.Rasterizer.get()) : nullptr;
    const bool program = !load.installedFace && row >= 1 && row < kSymbolFontRow;
    if (!r.Rasterizer || load.givenWidths.none() || (!face && !program))
        return;
    // The substitute's own advances: its font's, or the standard font's for its program.
    TGlyphWidths natural{};
    if (face)
        for (int code = 0; code < 256; ++code)
            natural[code] = face->AdvanceOf(r.GlyphNames[code]);
    else
        GetStandardFontWidths(row, r.GlyphNames, natural);
    // Advances within a hundredth of each other are the same font's, rounded.
    constexpr double kTolerance = 0.01;
    for (int code = 0; code < 256; ++code) {
        if (!load.givenWidths[code] || natural[code] <= 0 || r.Widths[code] <= 0)
            continue;
        const double scale = r.Widths[code] / natural[code];
        if (scale < 1 - kTolerance || (load.strangerFace && scale > 1 + kTolerance)) {
            r.GlyphStretch.resize(256, 1.0);
            r.GlyphStretch[code] = scale;
        }
    }
}

void SetUnicodeText(const TFontLoad &load, TPDFFontRecord &target, TGlyphNames ownNames) {
    if (load.markToUnicode && load.dict && pdf_cast<TPDFStream>(load.Value(load.dict, "ToUnicode"))) {
        ParseToUnicodeCMap(load.DecodedStream(load.dict->GetValue("ToUnicode")), target.UnicodeRanges);
        target.UnicodeText = MapUnicodeRanges(target.UnicodeRanges);
    } else if (load.markToUnicode) {
        // Held-back Differences tell the text of the codes they name.
        if (load.holdBackDifferences)
            ApplyDifferences(ownNames, load.differences);
        glyphNamesToText(ownNames, target.UnicodeText);
    } else {
        glyphNamesToText(target.GlyphNames, target.UnicodeText);
    }
    if (std::all_of(target.UnicodeText.begin(), target.UnicodeText.end(), [](const auto &t) { return t.empty(); }))
        for (int i = 0; i < 256; ++i)
            target.UnicodeText[i] = platform::cp1252::toUtf8(std::string(1, static_cast<char>(i)));
}

}  // namespace pdf
