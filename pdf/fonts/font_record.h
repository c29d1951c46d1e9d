#pragma once

// One font as read for rendering, and what a font load reads besides the font dictionary: the
// narrow face of the font collection that the loaders see, so that they never include it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/cid_resources.h"
#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/encoding_cmap.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/fonts/font_streams.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/to_unicode_cmap.h"

namespace pdf {

class TPDFDictionary;
class TPDFIndRef;
class TPDFObject;
class TInstalledFontProvider;

// Called with a stream and the reference it was reached through, before and after its data are
// decoded (the document decrypts and re-encrypts there).
using TPDFStreamEvent = std::function<void(TPDFObject *object, const TPDFIndRef &reference)>;

struct TPDFFontRecord {
    std::int32_t ObjectNumber = 0;       // the cache key
    TGlyphWidths Widths{};               // thousandths of text space (glyph space for Type 3)
    // The horizontal scale of each code's glyph: a substitute's glyphs fitted to Widths. Empty
    // where every glyph is drawn as it is.
    std::vector<double> GlyphStretch;
    std::string FontName = "Arial";      // BaseFont or the substitute's name
    std::unique_ptr<TPDFFontRasterizer> Rasterizer;
    TGlyphNames GlyphNames;              // of each code; "CID:" and the code for a symbolic TrueType font
    std::string Subtype;                 // of the font dictionary (of the descendant for a Type0 font)
    bool Composite = false;              // a Type0 font: codes read through CMap
    // A Type0 font's CMap: how its strings split into codes, the CID of each and the writing
    // mode; nullptr: two-byte codes that are their own CIDs, written horizontally.
    std::shared_ptr<const TPDFCMap> CMap;
    // The codes themselves, not their CIDs, name the glyphs and key the widths (the
    // HeiseiKakuGo-W5 substitute, whose glyphs and built-in widths go by Unicode code).
    bool GlyphsByCode = false;
    std::unique_ptr<TPDFCIDWidths> CIDWidths;
    // Vertical writing: the W2 and DW2 metrics of the CIDs (set with a vertical CMap only).
    std::unique_ptr<TPDFCIDVerticalMetrics> VerticalMetrics;
    // The Unicode value of each CID of the font's character collection: the text of a CID that
    // the ToUnicode map does not give.
    std::shared_ptr<const TCIDUnicode> CIDUnicode;
    double Ascent = 0, Descent = 0;
    TGlyphNames UnicodeText;             // UTF-8 text of each code
    std::vector<TUnicodeRange> UnicodeRanges;
    std::int32_t FirstChar = 0, LastChar = 0;
    std::string CIDToGIDMap;             // two bytes per CID, high byte first; empty for Identity
};

// How fonts are read: what every load of a collection shares.
struct TPDFFontLoadSettings {
    // Where references lead (the document); nullptr: through the structure that owns them.
    TPDFResolver *OnResolve = nullptr;
    TPDFStreamEvent OnBeforeDecode, OnAfterDecode;
    // Off: fonts are read without their glyph programs (only CFF programs and the
    // HeiseiKakuGo-W5 substitute get a rasterizer).
    bool LoadRasterizers = false;
    // Installed fonts for fonts that are not embedded; the system's unless a test sets its own.
    TInstalledFontProvider *FontProvider = nullptr;
    // The predefined CMaps and the Unicode values of the CJK collections' CIDs; the process's
    // unless a test sets its own.
    TCIDResources *CIDResources = nullptr;
    // Makes the rasterizer of a Type 3 font dictionary (the renderer's glyph procedures).
    std::function<std::unique_ptr<TPDFFontRasterizer>(TPDFDictionary &font)> MakeType3Rasterizer;
};

}  // namespace pdf
