/*
 * Hands embedded Type 1 font streams to the decoder with their three section lengths, and lays
 * /Differences arrays over a table of glyph names by code.
 */
#include "pdf/fonts/font_streams.h"

#include <cmath>

#include "pdf/objects/objects.h"

namespace pdf {

bool LoadFontFile(TPDFType1Decoder &decoder, const TPDFStream &stream, TPDFResolver *resolver) {
    const auto length = [&](const char *key) -> std::int64_t {
        const auto *number = pdf_cast<TPDFNumeric>(ResolveObject(stream.Dictionary().GetValue(key), resolver));
        // A missing, non-numeric or non-finite length becomes 0, as does any of magnitude 1e15 or
        // more, so the cast to int64 cannot overflow; fractions are cut toward zero.
        return number && std::isfinite(number->GetValue()) && std::fabs(number->GetValue()) < 1e15
                   ? static_cast<std::int64_t>(number->GetValue())
                   : 0;
    };
    return decoder.LoadFontFile(stream.GetDecodedData(), length("Length1"), length("Length2"), length("Length3"));
}

void ApplyDifferences(TGlyphNames &names, const TPDFArray *differences) {
    if (!differences)
        return;
    double code = 0;
    for (int i = 0; i < differences->GetCount(); ++i) {
        const TPDFObject *item = differences->GetItem(i);
        if (const auto *number = pdf_cast<TPDFNumeric>(item)) {
            code = number->GetValue();
        } else if (const auto *name = pdf_cast<TPDFName>(item)) {
            // A name at a code outside 0 to 255 is dropped but still advances the code; a
            // fractional code such as 3.5 fills slot 3.
            if (code >= 0 && code <= 255)
                names[static_cast<int>(code)] = name->GetValue();
            ++code;
        }
    }
}

}  // namespace pdf
