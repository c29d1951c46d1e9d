/*
 * Sets up the state that one font load starts from. The constructor resolves the font object to
 * its dictionary, fills every width with DW and reads BaseFont, Encoding (a name, or a dictionary
 * with BaseEncoding and Differences), Subtype and FontDescriptor. Value and Number resolve
 * references through the settings' OnResolve callback. DecodedStream decodes a font stream with
 * the settings' before- and after-decode events around it. ReadDescriptor and TakeProgramEncoding
 * fill in what the descriptor and an embedded program add.
 */
#include "pdf/fonts/font_load.h"

#include <cmath>

#include "pdf/fonts/charstring_font.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/objects/objects.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// Calls the after-decode event when the scope ends, also when decoding throws.
class DecodeScope {
public:
    DecodeScope(const TPDFStreamEvent &before, const TPDFStreamEvent &after, TPDFObject *object,
                const TPDFIndRef *reference)
        : after_(after), object_(object), reference_(reference) {
        // The events take the reference, so they fire only for a stream reached through one; a
        // direct stream decodes without them.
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
    // Held by reference, so the event must outlive the scope; in DecodedStream it belongs to the
    // settings.
    const TPDFStreamEvent &after_;
    TPDFObject *object_;
    const TPDFIndRef *reference_;
};

// Built-in encodings by the names a dictionary gives; any other name leaves the standard one.
constexpr std::pair<std::string_view, std::uint8_t> kEncodingNames[] = {
    {"WinAnsiEncoding", WinAnsiEncoding},
    {"MacRomanEncoding", MacRomanEncoding},
    {"PDFDocEncoding", PDFDocEncoding},
    {"MacExpertEncoding", MacExpertEncoding},
};

}  // namespace

TFontLoad::TFontLoad(const TPDFFontLoadSettings &collection, TPDFObject *fontObject)
    : fonts(collection), record(std::make_unique<TPDFFontRecord>()), r(*record),
      fontRef(pdf_cast<TPDFIndRef>(fontObject)),
      dict(pdf_cast<TPDFDictionary>(ResolveObject(fontObject, collection.OnResolve))) {
    // Filled before the early return, so an object that is no dictionary still gets the standard
    // glyph names.
    GetEncodingGlyphNames(StandardEncoding, r.GlyphNames);
    if (!dict)
        return;
    // Every code starts at DW, or 750 without it; a Widths array read later overwrites the codes
    // it covers.
    double dw = 750;
    Number(dict, "DW", dw);
    r.Widths.fill(dw);
    if (const auto *base = pdf_cast<TPDFName>(Value(dict, "BaseFont")))
        r.FontName = base->GetValue();

    TPDFObject *encoding = Value(dict, "Encoding");
    if (const auto *name = pdf_cast<TPDFName>(encoding)) {
        encodingName = name->GetValue();
    } else if (const auto *encodingDict = pdf_cast<TPDFDictionary>(encoding)) {
        if (const auto *base = pdf_cast<TPDFName>(Value(encodingDict, "BaseEncoding")))
            encodingName = base->GetValue();
        differences = pdf_cast<TPDFArray>(Value(encodingDict, "Differences"));
    }
    // Any name outside the table, such as a CMap name like Identity-H, keeps StandardEncoding.
    std::uint8_t encodingNumber = StandardEncoding;
    for (const auto &[name, number] : kEncodingNames)
        if (encodingName == name)
            encodingNumber = number;
    GetEncodingGlyphNames(encodingNumber, r.GlyphNames);

    if (const auto *name = pdf_cast<TPDFName>(Value(dict, "Subtype")))
        subtype = name->GetValue();
    r.Subtype = subtype;
    descriptor = pdf_cast<TPDFDictionary>(Value(dict, "FontDescriptor"));
}

TPDFObject *TFontLoad::Value(const TPDFDictionary *d, std::string_view key) const {
    return d ? ResolveObject(d->GetValue(key), fonts.OnResolve) : nullptr;
}

bool TFontLoad::Number(const TPDFDictionary *d, std::string_view key, double &out) const {
    const auto *n = pdf_cast<TPDFNumeric>(Value(d, key));
    // A NaN or infinite value counts as absent, so out keeps the caller's default.
    if (n && std::isfinite(n->GetValue()))
        out = n->GetValue();
    return n && std::isfinite(n->GetValue());
}

std::string TFontLoad::DecodedStream(TPDFObject *value, TPDFStream **streamOut) const {
    const auto *reference = pdf_cast<TPDFIndRef>(value);
    auto *stream = pdf_cast<TPDFStream>(ResolveObject(value, fonts.OnResolve));
    if (streamOut)
        *streamOut = stream;
    if (!stream)
        return {};
    DecodeScope scope(fonts.OnBeforeDecode, fonts.OnAfterDecode, stream, reference);
    return stream->GetDecodedData();
}

void TFontLoad::ReadDescriptor() {
    double v = 0;
    if (Number(descriptor, "Ascent", v))
        r.Ascent = platform::RoundHalfEven(v);
    if (Number(descriptor, "Descent", v))
        r.Descent = platform::RoundHalfEven(v);
    if (Number(descriptor, "Flags", v))
        flags = platform::SaturatingCast<int>(v);
    // Copied even without a Flags entry, in which case it stays 0.
    traits.flags = flags;
    Number(descriptor, "FontWeight", traits.fontWeight);
    Number(descriptor, "StemV", traits.stemV);
    if (const auto *stretch = pdf_cast<TPDFName>(Value(descriptor, "FontStretch")))
        traits.widthClass = WidthClassOfStretch(stretch->GetValue());
}

void TFontLoad::TakeProgramEncoding(TPDFCharStringFont &program) {
    // True only when the dictionary names no encoding, either directly or as BaseEncoding. The
    // program's own codes then replace the glyph names.
    programEncoding = encodingName.empty();
    if (encodingName.empty())
        r.GlyphNames = program.GetEncoding();
    else if (flags & kFontSymbolic)
        program.SetEncoding(r.GlyphNames);
}

}  // namespace pdf
