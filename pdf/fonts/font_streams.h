#pragma once

// The font decoders' entries for PDF objects: embedded font streams and /Differences arrays.

#include <functional>

#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/type1_decoder.h"

namespace pdf {

class TPDFArray;
class TPDFObject;
class TPDFStream;

// Resolves an indirect object (the document's resolver); unset, references resolve through their owner.
using TPDFResolveEvent = std::function<TPDFObject *(TPDFObject *)>;

TPDFObject *ResolveObject(TPDFObject *object, const TPDFResolveEvent &onResolve);

// A FontFile stream: its decoded data split by Length1, Length2 and Length3.
bool LoadFontFile(TPDFType1Decoder &decoder, const TPDFStream &stream, const TPDFResolveEvent &onResolve = {});
// A FontFile3 stream: its decoded data read as CFF.
bool LoadCFFStream(TPDFType1Decoder &decoder, const TPDFStream &stream);
// Applies a /Differences array: a number sets the current code, a name fills it and moves on.
void ApplyDifferences(TGlyphNames &names, const TPDFArray *differences);

}  // namespace pdf
