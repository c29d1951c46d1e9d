#pragma once

// The font decoders' entries for PDF objects: embedded font streams and /Differences arrays.

#include "pdf/fonts/cff_decoder.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/type1_decoder.h"
#include "pdf/objects/resolver.h"

namespace pdf {

// A FontFile stream: its decoded data split by Length1, Length2 and Length3 (references to them
// resolved through resolver, or through their owner when it is nullptr).
bool LoadFontFile(TPDFType1Decoder &decoder, const TPDFStream &stream, TPDFResolver *resolver = nullptr);
// Applies a /Differences array: a number sets the current code, a name fills it and moves on.
void ApplyDifferences(TGlyphNames &names, const TPDFArray *differences);

}  // namespace pdf
