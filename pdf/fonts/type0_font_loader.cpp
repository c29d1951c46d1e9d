// Composite (Type0) fonts and the CID widths of their descendants.

#include "pdf/fonts/font_load.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/objects/objects.h"
#include "platform/numeric.h"

namespace pdf {

void LoadType0Font(TFontLoad &load) {
    const auto *descendants = pdf_cast<TPDFArray>(load.Value(load.dict, "DescendantFonts"));
    // A descendant is never itself a Type0 font; one that claims to be gets no record.
    if (!descendants || descendants->GetCount() != 1 || !load.loadDescendant)
        return;
    auto *child = pdf_cast<TPDFDictionary>(ResolveObject(descendants->GetItem(0), load.fonts.OnResolve));
    const auto *childType = child ? pdf_cast<TPDFName>(load.Value(child, "Subtype")) : nullptr;
    if (child && !(childType && childType->GetValue() == "Type0"))
        load.descendant = load.loadDescendant(descendants->GetItem(0));
}

void ReadCIDWidths(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    double dw = 1000;
    load.Number(load.dict, "DW", dw);
    const int defaultWidth = platform::RoundToInt(dw);
    if (load.subtype == "CIDFontType0" && r.FontName.starts_with(kHeiseiKakuGo))
        r.CIDWidths = LoadBuiltinCIDWidths(GetHeiseiWidthTable(), defaultWidth);
    else if (const auto *w = pdf_cast<TPDFArray>(load.Value(load.dict, "W")))
        r.CIDWidths = ParseCIDWidths(*w, defaultWidth, load.fonts.OnResolve);
    else
        r.CIDWidths = std::make_unique<TPDFCIDWidths>(defaultWidth);
    if (pdf_cast<TPDFStream>(load.Value(load.dict, "CIDToGIDMap")))
        r.CIDToGIDMap = load.DecodedStream(load.dict->GetValue("CIDToGIDMap"));
}

}  // namespace pdf
