// Fonts drawn by Type 1 or CFF programs: embedded ones, the standard fonts and the installed
// programs that stand in for them.

#include <algorithm>
#include <exception>
#include <new>

#include "pdf/base/warnings.h"
#include "pdf/fonts/cff_decoder.h"
#include "pdf/fonts/font_load.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/type1_decoder.h"
#include "pdf/objects/objects.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// True for font data that carry TrueType outlines (an sfnt of version 1.0 or "true").
bool isTrueTypeData(std::string_view data) {
    return data.size() >= 4 && (data.substr(0, 4) == std::string_view("\0\1\0\0", 4) || data.substr(0, 4) == "true");
}

// The URW families whose installed programs stand in for the standard fonts' substitutes: the
// glyphs and metrics of the standard fonts themselves, where the substitutes' own faces
// (Liberation) differ in shape.
constexpr std::pair<std::string_view, std::string_view> kStandardPrograms[] = {
    {"CourierNew", "Nimbus Mono PS"}, {"Arial", "Nimbus Sans"}, {"TimesNewRoman", "Nimbus Roman"}};

// The style a HeiseiKakuGo-W5 name asks for: each longer match replaces the one before it.
constexpr struct {
    std::string_view suffix;
    bool bold, italic;
} kGothicStyles[] = {{",Bold", true, false}, {",Italic", false, true}, {",BoldItalic", true, true}};

// The FontFile program; nullptr when it gives no glyphs.
std::unique_ptr<TPDFCharStringFont> embeddedType1(TFontLoad &load) {
    TPDFStream *stream = nullptr;
    const std::string data = load.DecodedStream(load.descriptor->GetValue("FontFile"), &stream);
    auto decoder = std::make_unique<TPDFType1Decoder>();
    double l1 = 0, l2 = 0, l3 = 0;
    load.Number(&stream->Dictionary(), "Length1", l1);
    load.Number(&stream->Dictionary(), "Length2", l2);
    load.Number(&stream->Dictionary(), "Length3", l3);
    decoder->LoadFontFile(data, platform::SaturatingCast<std::int64_t>(l1), platform::SaturatingCast<std::int64_t>(l2),
                          platform::SaturatingCast<std::int64_t>(l3));
    decoder->LoadType1Program();
    decoder->LoadPrivatePart();
    return decoder->CharStringNames().empty() ? nullptr : std::move(decoder);
}

// The FontFile3 program, CFF or (under that key in some files) TrueType; nullptr when it gives
// no glyphs. A TrueType program is read only with the rasterizers.
std::unique_ptr<TPDFFontRasterizer> embeddedFontFile3(TFontLoad &load) {
    const std::string data = load.DecodedStream(load.descriptor->GetValue("FontFile3"));
    if (isTrueTypeData(data)) {
        if (!load.fonts.LoadRasterizers)
            return nullptr;
        auto trueType = std::make_unique<TPDFTrueTypeRasterizer2>();
        trueType->LoadFromData(data);
        trueType->SetFlags(load.flags);
        return trueType->Parser().GetGlyphCount() > 0 ? std::move(trueType) : nullptr;
    }
    auto decoder = std::make_unique<TPDFCFFDecoder>();
    decoder->LoadCFF(data);
    if (decoder->CharStringNames().empty())
        return nullptr;
    load.TakeProgramEncoding(*decoder);
    return decoder;
}

// The installed gothic face that stands in for HeiseiKakuGo-W5.
std::unique_ptr<TPDFFontRasterizer> heiseiSubstitute(const std::string &fontName, TInstalledFontProvider &provider) {
    auto gothic = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
    platform::TFont &font = gothic->GetFont();
    font.Name = "MS UI Gothic";
    const std::string_view style = std::string_view(fontName).substr(kHeiseiKakuGo.size());
    for (const auto &s : kGothicStyles)
        if (style.starts_with(s.suffix))
            font.Bold = s.bold, font.Italic = s.italic;
    gothic->LoadInstalledFont(provider);
    return gothic;
}

}  // namespace

std::unique_ptr<TPDFCharStringFont> InstalledProgram(const std::string &program) {
    if (program.empty())
        return nullptr;
    std::unique_ptr<TPDFCharStringFont> decoder;
    try {
        if (program.starts_with("OTTO")) {
            auto cff = std::make_unique<TPDFCFFDecoder>();
            cff->LoadCFF(program);
            decoder = std::move(cff);
        } else {
            auto type1 = std::make_unique<TPDFType1Decoder>();
            type1->LoadFontFile(program, 0, 0, 0);
            type1->LoadType1Program();
            type1->LoadPrivatePart();
            decoder = std::move(type1);
        }
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        return nullptr;
    }
    return decoder->CharStringNames().empty() ? nullptr : std::move(decoder);
}

std::unique_ptr<TPDFCharStringFont> StandardProgram(TInstalledFontProvider &provider, int row) {
    if (row < 1 || row >= kSymbolFontRow)
        return nullptr;
    const std::string_view substitute = StandardFontSubstitutes[row - 1];
    const std::string_view base = substitute.substr(0, substitute.find(','));
    const std::string_view style = substitute.substr(base.size());
    const auto family = std::find_if(std::begin(kStandardPrograms), std::end(kStandardPrograms),
                                     [&](const auto &entry) { return entry.first == base; });
    if (family == std::end(kStandardPrograms))
        return nullptr;
    auto decoder = InstalledProgram(provider.FontProgram(std::string(family->second), style.find("Bold") != style.npos,
                                                         style.find("Italic") != style.npos));
    // Another family's program found in its place (no Latin ligature) is not taken.
    const auto &names = decoder ? decoder->CharStringNames() : std::vector<std::string>{};
    return std::find(names.begin(), names.end(), "fi") != names.end() ? std::move(decoder) : nullptr;
}

std::unique_ptr<TPDFCharStringFont> SymbolProgram(TInstalledFontProvider &provider) {
    auto decoder = InstalledProgram(provider.FontProgram("Symbol"));
    const auto &names = decoder ? decoder->CharStringNames() : std::vector<std::string>{};
    return std::find(names.begin(), names.end(), "universal") != names.end() ? std::move(decoder) : nullptr;
}

void LoadEmbeddedType1Font(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    load.ReadDescriptor();
    const auto holds = [&](std::string_view key) { return pdf_cast<TPDFStream>(load.Value(load.descriptor, key)) != nullptr; };
    // An embedded program that cannot be read leaves the font to the installed substitute.
    try {
        if (load.fonts.LoadRasterizers && holds("FontFile")) {
            if (auto decoder = embeddedType1(load)) {
                load.TakeProgramEncoding(*decoder);
                r.Rasterizer = std::move(decoder);
            }
        }
        // Without the rasterizers a CFF program is still read: its encoding names the codes.
        if (holds("FontFile3"))
            if (auto program = embeddedFontFile3(load))
                r.Rasterizer = std::move(program);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        Warn("embedded font program of " + r.FontName + " unreadable (" + e.what() + ")");
        r.Rasterizer.reset();
    }
    const bool embedded = (load.fonts.LoadRasterizers && holds("FontFile")) || holds("FontFile3");
    if (embedded && !r.Rasterizer)
        Warn("embedded font program of " + r.FontName + " gives no glyphs; a substitute draws its text");
    if (!r.Rasterizer && HeiseiByCode(load))
        r.Rasterizer = heiseiSubstitute(r.FontName, *load.fonts.FontProvider);
}

void LoadStandardFont(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    const int row = load.standardIndex = StandardFontIndex(r.FontName);
    if (row >= 1) {
        r.Ascent = StandardFontMetrics[row - 1].Ascent;
        r.Descent = StandardFontMetrics[row - 1].Descent;
    }
    if (!load.fonts.LoadRasterizers || row < 1)
        return;
    TInstalledFontProvider &provider = *load.fonts.FontProvider;
    if (row == kStandardFontCount) {
        r.FontName = "KVRDingbats";
        auto dingbats = std::make_unique<TPDFTrueTypeRasterizer2>();
        dingbats->SetFont(DingbatsFont());
        r.Rasterizer = std::move(dingbats);
        return;
    }
    r.FontName = StandardFontSubstitutes[row - 1];
    // Symbol's own program, where it is installed, draws it without a search of the installed
    // faces (which would start fontconfig).
    r.Rasterizer = row == kSymbolFontRow ? SymbolProgram(provider) : StandardProgram(provider, row);
    if (!r.Rasterizer) {
        auto installed = std::make_unique<TPDFTrueTypeRasterizer2>();
        MatchInstalledFont(installed->GetFont(), r.FontName, TFontTraits{}, provider.Families());
        installed->LoadInstalledFont(provider);
        r.Rasterizer = std::move(installed);
        load.installedFace = true;
    }
}

}  // namespace pdf
