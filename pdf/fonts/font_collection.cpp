#include "pdf/fonts/font_collection.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "pdf/base/warnings.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/type1_decoder.h"
#include "pdf/objects/objects.h"
#include "platform/cp1252.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

constexpr std::string_view kHeiseiKakuGo = "HeiseiKakuGo-W5";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Calls the after-decode event when the scope ends, also when decoding throws.
class DecodeScope {
public:
    DecodeScope(const TPDFStreamEvent &before, const TPDFStreamEvent &after, TPDFObject *object,
                const TPDFIndRef *reference)
        : after_(after), object_(object), reference_(reference) {
        if (reference_ && before)
            before(object_, *reference_);
    }
    ~DecodeScope() {
        if (reference_ && after_)
            after_(object_, *reference_);
    }
    DecodeScope(const DecodeScope &) = delete;
    DecodeScope &operator=(const DecodeScope &) = delete;

private:
    const TPDFStreamEvent &after_;
    TPDFObject *object_;
    const TPDFIndRef *reference_;
};

// True for font data that carry TrueType outlines (an sfnt of version 1.0 or "true").
bool isTrueTypeData(std::string_view data) {
    return data.size() >= 4 && (data.substr(0, 4) == std::string_view("\0\1\0\0", 4) || data.substr(0, 4) == "true");
}

// The text of each code from glyph names: WinAnsi characters as UTF-8.
void glyphNamesToText(const TGlyphNames &names, TGlyphNames &texts) {
    TGlyphNames chars;
    GlyphNamesToCharMap(names, chars);
    for (int i = 0; i < 256; ++i)
        texts[i] = platform::cp1252::toUtf8(chars[i]);
}

// The decoder of an installed Type 1 or CFF program; nullptr when there is none or it gives no
// glyphs.
std::unique_ptr<TPDFType1Decoder> installedProgram(const std::string &program) {
    if (program.empty())
        return nullptr;
    auto decoder = std::make_unique<TPDFType1Decoder>();
    try {
        if (program.starts_with("OTTO")) {
            decoder->LoadCFF(program);
        } else {
            decoder->LoadFontFile(program, 0, 0, 0);
            decoder->LoadType1Program();
            decoder->LoadPrivatePart();
        }
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        return nullptr;
    }
    return decoder->CharStringNames().empty() ? nullptr : std::move(decoder);
}

// The URW families whose installed programs stand in for the standard fonts' substitutes: the
// glyphs and metrics of the standard fonts themselves, where the substitutes' own faces
// (Liberation) differ in shape.
constexpr std::pair<std::string_view, std::string_view> kStandardPrograms[] = {
    {"CourierNew", "Nimbus Mono PS"}, {"Arial", "Nimbus Sans"}, {"TimesNewRoman", "Nimbus Roman"}};

// A standard font of rows 1 to 12 drawn by the program of its substitute's URW family in the
// substitute's style; nullptr for other rows or when no such program is installed.
std::unique_ptr<TPDFType1Decoder> standardProgram(TInstalledFontProvider &provider, int row) {
    if (row < 1 || row >= kSymbolFontRow)
        return nullptr;
    const std::string_view substitute = StandardFontSubstitutes[row - 1];
    const std::string_view base = substitute.substr(0, substitute.find(','));
    const std::string_view style = substitute.substr(base.size());
    const auto family = std::find_if(std::begin(kStandardPrograms), std::end(kStandardPrograms),
                                     [&](const auto &entry) { return entry.first == base; });
    if (family == std::end(kStandardPrograms))
        return nullptr;
    auto decoder = installedProgram(provider.FontProgram(std::string(family->second), style.find("Bold") != style.npos,
                                                         style.find("Italic") != style.npos));
    // Another family's program found in its place (no Latin ligature) is not taken.
    const auto &names = decoder ? decoder->CharStringNames() : std::vector<std::string>{};
    return std::find(names.begin(), names.end(), "fi") != names.end() ? std::move(decoder) : nullptr;
}

}  // namespace

TPDFFontCollection::TPDFFontCollection() : FontProvider(&TSystemFontProvider::Process()) {}

void TPDFFontCollection::useFaceHoldingSymbols(TPDFFontRecord &r) const {
    // The installed Symbol program itself, when it is a Type 1 or CFF font, holds every glyph by
    // its name.
    if (auto decoder = installedProgram(FontProvider->FontProgram("Symbol"))) {
        const auto &names = decoder->CharStringNames();
        if (std::find(names.begin(), names.end(), "universal") != names.end()) {
            r.Rasterizer = std::move(decoder);
            return;
        }
    }
    auto *face = dynamic_cast<TPDFTrueTypeRasterizer2 *>(r.Rasterizer.get());
    // A symbol font's codes serve as they are; otherwise Symbol's glyphs are found by their
    // Unicode values, and few faces hold all of its mathematical signs.
    if (!face || face->Parser().FindCmap(3, 0) >= 0)
        return;
    std::vector<std::uint32_t> characters;
    for (const auto &name : r.GlyphNames)
        if (const std::uint32_t c = GlyphNameToUnicode(name); c > 32 && (c < 0xE000 || c > 0xF8FF) &&
                                                          std::find(characters.begin(), characters.end(), c) == characters.end())
            characters.push_back(c);
    const auto held = [&](const TPDFTrueTypeRasterizer2 &f) {
        return std::count_if(r.GlyphNames.begin(), r.GlyphNames.end(), [&](const std::string &name) {
            const std::uint32_t c = GlyphNameToUnicode(name);
            return c > 32 && (c < 0xE000 || c > 0xF8FF) && f.GlyphIndexOf(name) > 0;
        });
    };
    const auto wanted = std::count_if(r.GlyphNames.begin(), r.GlyphNames.end(), [](const std::string &name) {
        const std::uint32_t c = GlyphNameToUnicode(name);
        return c > 32 && (c < 0xE000 || c > 0xF8FF);
    });
    const auto own = held(*face);
    if (own >= wanted)
        return;
    const std::string family = FontProvider->FamilyHolding(characters);
    if (family.empty() || family == face->GetFont().Name)
        return;
    auto other = std::make_unique<TPDFTrueTypeRasterizer2>();
    other->GetFont().Name = family;
    other->LoadInstalledFont(*FontProvider);
    if (held(*other) > own)
        r.Rasterizer = std::move(other);
}
TPDFFontCollection::~TPDFFontCollection() = default;

void TPDFFontCollection::SelectFont(const TPDFIndRef &fontRef, TGlyphWidths &widths) {
    const std::int32_t number = fontRef.ObjNum();
    auto found = std::find_if(fonts_.begin(), fonts_.end(), [&](const auto &r) { return r->ObjectNumber == number; });
    TPDFFontRecord *record = nullptr;
    if (found != fonts_.end()) {
        record = found->get();
    } else {
        // What loading repairs or drops is reported against the font object.
        const TWarningObject warnAbout(number, -1);
        record = fonts_[LoadFont(const_cast<TPDFIndRef *>(&fontRef))].get();
        record->ObjectNumber = number;
    }
    widths = record->Widths;
    CurrentFont = record;
}

std::size_t TPDFFontCollection::LoadFont(TPDFObject *fontObject) { return loadFont(fontObject, 0); }

void TPDFFontCollection::Forget(const std::function<bool(const TPDFFontRecord &)> &drop) {
    std::erase_if(fonts_, [&](const auto &record) { return drop(*record); });
    CurrentFont = nullptr;
}

std::string TPDFFontCollection::decodedStream(TPDFObject *value, TPDFStream **streamOut) const {
    const auto *reference = pdf_cast<TPDFIndRef>(value);
    auto *stream = pdf_cast<TPDFStream>(ResolveObject(value, OnResolve));
    if (streamOut)
        *streamOut = stream;
    if (!stream)
        return {};
    DecodeScope scope(OnBeforeDecode, OnAfterDecode, stream, reference);
    return stream->GetDecodedData();
}

std::size_t TPDFFontCollection::loadFont(TPDFObject *fontObject, int depth) {
    auto record = std::make_unique<TPDFFontRecord>();
    TPDFFontRecord &r = *record;
    GetEncodingGlyphNames(StandardEncoding, r.GlyphNames);
    int flags = 0;
    int standardIndex = 0;
    const TPDFArray *differences = nullptr;
    bool holdBackDifferences = false, markToUnicode = false;
    std::string subtype;
    std::size_t descendant = 0;
    bool haveDescendant = false;

    const auto *fontRef = pdf_cast<TPDFIndRef>(fontObject);
    auto *dict = pdf_cast<TPDFDictionary>(ResolveObject(fontObject, OnResolve));
    const auto value = [&](const TPDFDictionary *d, std::string_view key) {
        return d ? ResolveObject(d->GetValue(key), OnResolve) : nullptr;
    };
    const auto number = [&](const TPDFDictionary *d, std::string_view key, double &out) {
        const auto *n = pdf_cast<TPDFNumeric>(value(d, key));
        if (n && std::isfinite(n->GetValue()))
            out = n->GetValue();
        return n && std::isfinite(n->GetValue());
    };

    if (dict) {
        double dw = 750;
        number(dict, "DW", dw);
        r.Widths.fill(dw);
        if (const auto *base = pdf_cast<TPDFName>(value(dict, "BaseFont")))
            r.FontName = base->GetValue();

        std::string encodingName;
        TPDFObject *encoding = value(dict, "Encoding");
        if (const auto *name = pdf_cast<TPDFName>(encoding)) {
            encodingName = name->GetValue();
        } else if (const auto *encodingDict = pdf_cast<TPDFDictionary>(encoding)) {
            if (const auto *base = pdf_cast<TPDFName>(value(encodingDict, "BaseEncoding")))
                encodingName = base->GetValue();
            differences = pdf_cast<TPDFArray>(value(encodingDict, "Differences"));
        }
        std::uint8_t encodingNumber = StandardEncoding;
        if (encodingName == "WinAnsiEncoding")
            encodingNumber = WinAnsiEncoding;
        else if (encodingName == "MacRomanEncoding")
            encodingNumber = MacRomanEncoding;
        else if (encodingName == "PDFDocEncoding")
            encodingNumber = PDFDocEncoding;
        else if (encodingName == "MacExpertEncoding")
            encodingNumber = MacExpertEncoding;
        GetEncodingGlyphNames(encodingNumber, r.GlyphNames);

        if (const auto *name = pdf_cast<TPDFName>(value(dict, "Subtype")))
            subtype = name->GetValue();
        r.Subtype = subtype;
        auto *descriptor = pdf_cast<TPDFDictionary>(value(dict, "FontDescriptor"));
        const auto readDescriptor = [&] {
            double v = 0;
            if (number(descriptor, "Ascent", v))
                r.Ascent = platform::RoundHalfEven(v);
            if (number(descriptor, "Descent", v))
                r.Descent = platform::RoundHalfEven(v);
            if (number(descriptor, "Flags", v))
                flags = platform::SaturatingCast<int>(v);
        };

        // A font dictionary without an encoding name leaves the codes to the program's own
        // encoding (Differences go on top of it); with a name, a symbolic program is told the
        // names the dictionary gives.
        bool programEncoding = false, installedFace = false;
        int describedStandard = 0;
        const auto takeProgramEncoding = [&](TPDFType1Decoder &decoder) {
            programEncoding = encodingName.empty();
            if (encodingName.empty())
                r.GlyphNames = decoder.GetEncoding();
            else if (flags & kFontSymbolic)
                decoder.SetEncoding(r.GlyphNames);
        };
        if ((subtype == "Type1" || subtype == "CIDFontType0") && descriptor) {
            readDescriptor();
            // An embedded program that cannot be read leaves the font to the installed substitute.
            try {
                TPDFStream *stream = nullptr;
                if (LoadRasterizers && pdf_cast<TPDFStream>(value(descriptor, "FontFile"))) {
                    const std::string data = decodedStream(descriptor->GetValue("FontFile"), &stream);
                    auto decoder = std::make_unique<TPDFType1Decoder>();
                    double l1 = 0, l2 = 0, l3 = 0;
                    number(&stream->Dictionary(), "Length1", l1);
                    number(&stream->Dictionary(), "Length2", l2);
                    number(&stream->Dictionary(), "Length3", l3);
                    decoder->LoadFontFile(data, platform::SaturatingCast<std::int64_t>(l1),
                                          platform::SaturatingCast<std::int64_t>(l2),
                                          platform::SaturatingCast<std::int64_t>(l3));
                    decoder->LoadType1Program();
                    decoder->LoadPrivatePart();
                    if (!decoder->CharStringNames().empty()) {
                        takeProgramEncoding(*decoder);
                        r.Rasterizer = std::move(decoder);
                    }
                }
                if (pdf_cast<TPDFStream>(value(descriptor, "FontFile3"))) {
                    const std::string data = decodedStream(descriptor->GetValue("FontFile3"));
                    if (isTrueTypeData(data)) {
                        if (LoadRasterizers) {
                            auto trueType = std::make_unique<TPDFTrueTypeRasterizer2>();
                            trueType->LoadFromData(data);
                            trueType->SetFlags(flags);
                            if (trueType->Parser().GetGlyphCount() > 0)
                                r.Rasterizer = std::move(trueType);
                        }
                    } else {
                        auto decoder = std::make_unique<TPDFType1Decoder>();
                        decoder->LoadCFF(data);
                        if (!decoder->CharStringNames().empty()) {
                            takeProgramEncoding(*decoder);
                            r.Rasterizer = std::move(decoder);
                        }
                    }
                }
            } catch (const std::bad_alloc &) {
                throw;
            } catch (const std::exception &e) {
                Warn("embedded font program of " + r.FontName + " unreadable (" + e.what() + ")");
                r.Rasterizer.reset();
            }
            const bool embedded = (LoadRasterizers && pdf_cast<TPDFStream>(value(descriptor, "FontFile"))) ||
                                  pdf_cast<TPDFStream>(value(descriptor, "FontFile3"));
            if (embedded && !r.Rasterizer)
                Warn("embedded font program of " + r.FontName + " gives no glyphs; a substitute draws its text");
            if (!r.Rasterizer && startsWith(r.FontName, kHeiseiKakuGo)) {
                auto gothic = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
                platform::TFont &font = gothic->GetFont();
                font.Name = "MS UI Gothic";
                const std::string_view style = std::string_view(r.FontName).substr(kHeiseiKakuGo.size());
                if (startsWith(style, ",Bold"))
                    font.Bold = true, font.Italic = false;
                if (startsWith(style, ",Italic"))
                    font.Bold = false, font.Italic = true;
                if (startsWith(style, ",BoldItalic"))
                    font.Bold = true, font.Italic = true;
                gothic->LoadInstalledFont(*FontProvider);
                r.Rasterizer = std::move(gothic);
            }
        } else if (subtype == "Type1" || subtype == "CIDFontType0") {
            standardIndex = StandardFontIndex(r.FontName);
            if (standardIndex >= 1) {
                r.Ascent = StandardFontMetrics[standardIndex - 1].Ascent;
                r.Descent = StandardFontMetrics[standardIndex - 1].Descent;
            }
            if (LoadRasterizers && standardIndex == kStandardFontCount) {
                r.FontName = "KVRDingbats";
                auto dingbats = std::make_unique<TPDFTrueTypeRasterizer2>();
                dingbats->SetFont(DingbatsFont());
                r.Rasterizer = std::move(dingbats);
            } else if (LoadRasterizers && standardIndex >= 1) {
                r.FontName = StandardFontSubstitutes[standardIndex - 1];
                r.Rasterizer = standardProgram(*FontProvider, standardIndex);
                if (!r.Rasterizer) {
                    auto installed = std::make_unique<TPDFTrueTypeRasterizer2>();
                    MatchInstalledFont(installed->GetFont(), r.FontName, 0, FontProvider->Families());
                    installed->LoadInstalledFont(*FontProvider);
                    r.Rasterizer = std::move(installed);
                    installedFace = true;
                }
            }
        } else if ((subtype == "TrueType" || subtype == "CIDFontType2") && descriptor) {
            readDescriptor();
            if (LoadRasterizers && pdf_cast<TPDFStream>(value(descriptor, "FontFile2"))) {
                const std::string data = decodedStream(descriptor->GetValue("FontFile2"));
                if (!data.empty()) {
                    auto trueType = std::make_unique<TPDFTrueTypeRasterizer2>();
                    trueType->LoadFromData(data);
                    trueType->SetFlags(flags);
                    if (trueType->Symbolic) {
                        markToUnicode = true;
                        for (int i = 0; i < 256; ++i)
                            r.GlyphNames[i] = "CID:" + std::to_string(i);
                        holdBackDifferences = true;
                    }
                    // A program without glyphs leaves the font to the installed substitute.
                    if (trueType->Parser().GetGlyphCount() > 0)
                        r.Rasterizer = std::move(trueType);
                    else
                        Warn("embedded TrueType program of " + r.FontName + " gives no glyphs; a substitute draws its text");
                }
            }
        } else if (subtype == "Type3") {
            if (LoadRasterizers && MakeType3Rasterizer)
                r.Rasterizer = MakeType3Rasterizer(*dict);
        } else if (subtype == "Type0") {
            const auto *descendants = pdf_cast<TPDFArray>(value(dict, "DescendantFonts"));
            // A descendant is never itself a Type0 font; one that claims to be gets no record.
            if (descendants && descendants->GetCount() == 1 && depth == 0) {
                auto *child = pdf_cast<TPDFDictionary>(ResolveObject(descendants->GetItem(0), OnResolve));
                const auto *childType = child ? pdf_cast<TPDFName>(value(child, "Subtype")) : nullptr;
                if (child && !(childType && childType->GetValue() == "Type0")) {
                    descendant = loadFont(descendants->GetItem(0), depth + 1);
                    haveDescendant = true;
                }
            }
        }

        // The standard Symbol and ZapfDingbats fonts, where no program brings its own codes and
        // the dictionary names no encoding, read their codes by their own built-in encodings.
        if (encodingName.empty() && !programEncoding && (subtype == "Type1" || subtype == "TrueType")) {
            const int row = standardIndex >= 1 ? standardIndex : StandardFontIndex(r.FontName);
            if (row == kSymbolFontRow)
                GetEncodingGlyphNames(SymbolEncoding, r.GlyphNames);
            else if (row == kStandardFontCount)
                GetEncodingGlyphNames(ZapfDingbatsEncoding, r.GlyphNames);
        }
        // A font that only describes a standard font takes that font's program and widths too.
        if (LoadRasterizers && !r.Rasterizer && subtype != "Type0" && subtype != "Type3")
            if ((r.Rasterizer = standardProgram(*FontProvider, StandardFontIndex(r.FontName))))
                describedStandard = StandardFontIndex(r.FontName);
        if (LoadRasterizers && !r.Rasterizer && subtype != "Type0" && subtype != "Type3") {
            auto installed = std::make_unique<TPDFTrueTypeRasterizer2>();
            MatchInstalledFont(installed->GetFont(), r.FontName, flags, FontProvider->Families());
            installed->LoadInstalledFont(*FontProvider);
            installed->GetWidths(r.GlyphNames, r.Widths);
            r.Rasterizer = std::move(installed);
            installedFace = true;
        }
        if (differences && !holdBackDifferences)
            ApplyDifferences(r.GlyphNames, differences);
        if (installedFace && (subtype == "Type1" || subtype == "TrueType") &&
            (standardIndex == kSymbolFontRow || StandardFontIndex(r.FontName) == kSymbolFontRow))
            useFaceHoldingSymbols(r);
        if (standardIndex >= 1 || describedStandard >= 1)
            GetStandardFontWidths(standardIndex >= 1 ? standardIndex : describedStandard, r.GlyphNames, r.Widths);

        if (subtype == "CIDFontType0" || subtype == "CIDFontType2") {
            double dw = 1000;
            number(dict, "DW", dw);
            const int defaultWidth = platform::RoundToInt(dw);
            if (subtype == "CIDFontType0" && startsWith(r.FontName, kHeiseiKakuGo))
                r.CIDWidths = LoadBuiltinCIDWidths(GetHeiseiWidthTable(), defaultWidth);
            else if (const auto *w = pdf_cast<TPDFArray>(value(dict, "W")))
                r.CIDWidths = ParseCIDWidths(*w, defaultWidth, OnResolve);
            else
                r.CIDWidths = std::make_unique<TPDFCIDWidths>(defaultWidth);
            if (pdf_cast<TPDFStream>(value(dict, "CIDToGIDMap")))
                r.CIDToGIDMap = decodedStream(dict->GetValue("CIDToGIDMap"));
        } else if (subtype != "Type0") {
            double first = 0, last = 0;
            const bool haveFirst = number(dict, "FirstChar", first);
            const bool haveLast = number(dict, "LastChar", last);
            r.FirstChar = platform::SaturatingCast<std::int32_t>(first);
            r.LastChar = platform::SaturatingCast<std::int32_t>(last);
            const auto *widths = pdf_cast<TPDFArray>(value(dict, "Widths"));
            if (haveFirst && widths) {
                // Without LastChar the array tells how far it goes.
                const std::int64_t lastCode =
                    std::min<std::int64_t>(haveLast ? r.LastChar : std::int64_t{r.FirstChar} + widths->GetCount() - 1, 255);
                for (int i = 0; i < widths->GetCount() && std::int64_t{r.FirstChar} + i <= lastCode; ++i) {
                    const std::int64_t code = std::int64_t{r.FirstChar} + i;
                    if (code < 0)
                        continue;
                    const auto *w = pdf_cast<TPDFNumeric>(ResolveObject(widths->GetItem(i), OnResolve));
                    r.Widths[static_cast<std::size_t>(code)] = w && std::isfinite(w->GetValue()) ? w->GetValue() : 0;
                }
            }
        }
    }

    // The record that stands for this font.
    TPDFFontRecord *target = &r;
    std::size_t index = 0;
    TGlyphNames ownNames = r.GlyphNames;
    if (subtype == "Type0") {
        if (haveDescendant) {
            index = descendant;
        } else {
            // A Type0 font without its one descendant: a record of its own that draws nothing,
            // so no other font's record is touched.
            record->Rasterizer.reset();
            record->Widths.fill(0);
            fonts_.push_back(std::move(record));
            index = fonts_.size() - 1;
        }
        target = fonts_[index].get();
        target->Composite = true;
        markToUnicode = true;
    } else {
        r.ObjectNumber = fontRef ? fontRef->ObjNum() : 0;
        fonts_.push_back(std::move(record));
        index = fonts_.size() - 1;
    }

    if (markToUnicode && dict && pdf_cast<TPDFStream>(value(dict, "ToUnicode"))) {
        ParseToUnicodeCMap(decodedStream(dict->GetValue("ToUnicode")), target->UnicodeRanges);
        target->UnicodeText = MapUnicodeRanges(target->UnicodeRanges);
    } else if (markToUnicode) {
        if (holdBackDifferences)
            ApplyDifferences(ownNames, differences);
        glyphNamesToText(ownNames, target->UnicodeText);
    } else {
        glyphNamesToText(target->GlyphNames, target->UnicodeText);
    }
    if (std::all_of(target->UnicodeText.begin(), target->UnicodeText.end(), [](const auto &t) { return t.empty(); }))
        for (int i = 0; i < 256; ++i)
            target->UnicodeText[i] = platform::cp1252::toUtf8(std::string(1, static_cast<char>(i)));
    return index;
}

}  // namespace pdf
