// Composite (Type0) fonts: their CMaps, and the CID widths and collection faces of their
// descendants.

#include "pdf/base/warnings.h"
#include "pdf/fonts/cid_substitute.h"
#include "pdf/fonts/font_load.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/objects/objects.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// A CMap stream of the file, over the CMap its UseCMap names (a predefined one or another stream).
std::shared_ptr<const TPDFCMap> embeddedCMap(TFontLoad &load, TPDFObject *value, int depth) {
    TPDFStream *stream = nullptr;
    const std::string text = load.DecodedStream(value, &stream);
    if (!stream)
        return nullptr;
    TCIDResources *resources = load.fonts.CIDResources;
    const auto find = [resources](std::string_view name, int) {
        return resources ? resources->PredefinedCMap(name) : nullptr;
    };
    std::shared_ptr<const TPDFCMap> used;
    TPDFObject *use = load.Value(&stream->Dictionary(), "UseCMap");
    if (const auto *name = pdf_cast<TPDFName>(use))
        used = find(name->GetValue(), depth + 1);
    else if (pdf_cast<TPDFStream>(use) && depth + 1 < TPDFCMap::kMaxUseDepth)
        used = embeddedCMap(load, stream->Dictionary().GetValue("UseCMap"), depth + 1);
    auto cmap = TPDFCMap::Parse(text, "", "", find, depth, std::move(used));
    double mode = 0;
    if (load.Number(&stream->Dictionary(), "WMode", mode))
        cmap->SetVertical(mode == 1);
    return cmap;
}

// The CMap the Type0 font's Encoding names or holds; nullptr without one. A predefined CMap that
// is not installed reads two-byte codes as CIDs, in the writing mode its name tells.
std::shared_ptr<const TPDFCMap> encodingCMap(TFontLoad &load) {
    TPDFObject *encoding = load.Value(load.dict, "Encoding");
    if (const auto *name = pdf_cast<TPDFName>(encoding)) {
        if (load.fonts.CIDResources)
            if (auto cmap = load.fonts.CIDResources->PredefinedCMap(name->GetValue()))
                return cmap;
        Warn("CMap " + name->GetValue() + " of font " + load.r.FontName + " is not installed; its codes are read as CIDs");
        return TPDFCMap::Identity(name->GetValue().ends_with("-V"));
    }
    if (pdf_cast<TPDFStream>(encoding))
        if (auto cmap = embeddedCMap(load, load.dict->GetValue("Encoding"), 0))
            return cmap;
    return nullptr;
}

// The character collection of a CID font: its CIDSystemInfo's ordering, or its CMap's when that
// one is no CJK collection.
std::string collectionOrdering(TFontLoad &load) {
    std::string ordering;
    if (const auto *info = pdf_cast<TPDFDictionary>(load.Value(load.dict, "CIDSystemInfo")))
        if (const auto *value = pdf_cast<TPDFString>(load.Value(info, "Ordering")))
            ordering = value->GetValue();
    if (!ChooseCJKFace(ordering, "", 0, 0) && load.cmap && ChooseCJKFace(load.cmap->Ordering(), "", 0, 0))
        ordering = load.cmap->Ordering();
    return ordering;
}

}  // namespace

void LoadType0Font(TFontLoad &load) {
    load.cmap = encodingCMap(load);
    const auto *descendants = pdf_cast<TPDFArray>(load.Value(load.dict, "DescendantFonts"));
    // A descendant is never itself a Type0 font; one that claims to be gets no record.
    if (!descendants || descendants->GetCount() != 1 || !load.loadDescendant)
        return;
    auto *child = pdf_cast<TPDFDictionary>(ResolveObject(descendants->GetItem(0), load.fonts.OnResolve));
    const auto *childType = child ? pdf_cast<TPDFName>(load.Value(child, "Subtype")) : nullptr;
    if (child && !(childType && childType->GetValue() == "Type0"))
        load.descendant = load.loadDescendant(descendants->GetItem(0), load.cmap);
}

bool HeiseiByCode(const TFontLoad &load) {
    return load.r.FontName.starts_with(kHeiseiKakuGo) && (!load.cmap || load.cmap->UnicodeCodes());
}

void UseCollectionFace(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    const TPDFFontLoadSettings &fonts = load.fonts;
    if (!fonts.LoadRasterizers || r.Rasterizer || !fonts.CIDResources)
        return;
    const std::string ordering = collectionOrdering(load);
    double weight = 0;
    load.Number(load.descriptor, "FontWeight", weight);
    const auto choice = ChooseCJKFace(ordering, r.FontName, load.flags, weight);
    if (!choice)
        return;
    auto unicode = fonts.CIDResources->CIDUnicode(ordering);
    const auto face = unicode ? fonts.FontProvider->LanguageFace(choice->family, choice->generic, choice->language, choice->bold)
                              : std::nullopt;
    if (!face) {
        Warn("no installed face for the " + ordering + " font " + r.FontName + (unicode ? "" : " (its CID table is not installed)"));
        return;
    }
    auto substitute = std::make_unique<TPDFCIDSubstitute>(std::move(unicode), *face);
    if (!substitute->HasOutlines())
        return;
    substitute->SetVertical(load.cmap && load.cmap->Vertical());
    r.Rasterizer = std::move(substitute);
    load.collectionFace = true;
}

void ReadCIDWidths(TFontLoad &load) {
    TPDFFontRecord &r = load.r;
    double dw = 1000;
    load.Number(load.dict, "DW", dw);
    const int defaultWidth = platform::RoundToInt(dw);
    r.GlyphsByCode = load.subtype == "CIDFontType0" && HeiseiByCode(load);
    if (r.GlyphsByCode)
        r.CIDWidths = LoadBuiltinCIDWidths(GetHeiseiWidthTable(), defaultWidth);
    else if (const auto *w = pdf_cast<TPDFArray>(load.Value(load.dict, "W")))
        r.CIDWidths = ParseCIDWidths(*w, defaultWidth, load.fonts.OnResolve);
    else
        r.CIDWidths = std::make_unique<TPDFCIDWidths>(defaultWidth);
    if (load.cmap && load.cmap->Vertical())
        r.VerticalMetrics = ParseCIDVerticalMetrics(pdf_cast<TPDFArray>(load.Value(load.dict, "W2")),
                                                    pdf_cast<TPDFArray>(load.Value(load.dict, "DW2")), load.fonts.OnResolve);
    // The map leads to glyphs of the embedded program; an installed face finds its own.
    if (!load.collectionFace && pdf_cast<TPDFStream>(load.Value(load.dict, "CIDToGIDMap")))
        r.CIDToGIDMap = load.DecodedStream(load.dict->GetValue("CIDToGIDMap"));
    if (load.fonts.CIDResources)
        if (const std::string ordering = collectionOrdering(load); ChooseCJKFace(ordering, "", 0, 0))
            r.CIDUnicode = load.fonts.CIDResources->CIDUnicode(ordering);
}

}  // namespace pdf
