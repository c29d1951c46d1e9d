#include "pdf/fonts/font_collection.h"

#include <algorithm>
#include <iterator>

#include "pdf/base/warnings.h"
#include "pdf/fonts/font_load.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/objects/objects.h"

namespace pdf {

namespace {

enum class TWidthSource { Simple, CID, None };

// What each kind of font dictionary goes through: its own loader, then the shared steps that
// apply to it.
struct TFontKind {
    std::string_view subtype;
    bool withDescriptor;         // the row is for fonts with a FontDescriptor only
    void (*load)(TFontLoad &);   // nullptr: the shared steps alone
    bool substitute;             // an installed substitute when nothing else draws it
    bool standardSymbols;        // the standard Symbol and ZapfDingbats encodings and faces
    TWidthSource widths;
};

// The first row of the subtype that fits the dictionary applies.
constexpr TFontKind kFontKinds[] = {
    {"Type1", true, LoadEmbeddedType1Font, true, true, TWidthSource::Simple},
    {"Type1", false, LoadStandardFont, true, true, TWidthSource::Simple},
    {"CIDFontType0", true, LoadEmbeddedType1Font, true, false, TWidthSource::CID},
    {"CIDFontType0", false, LoadStandardFont, true, false, TWidthSource::CID},
    {"TrueType", true, LoadTrueTypeFont, true, true, TWidthSource::Simple},
    {"TrueType", false, nullptr, true, true, TWidthSource::Simple},
    {"CIDFontType2", true, LoadTrueTypeFont, true, false, TWidthSource::CID},
    {"CIDFontType2", false, nullptr, true, false, TWidthSource::CID},
    {"Type3", false, LoadType3Font, false, false, TWidthSource::Simple},
    {"Type0", false, LoadType0Font, false, false, TWidthSource::None},
};
// Any other subtype (MMType1 among them) or none.
constexpr TFontKind kOtherFont = {"", false, nullptr, true, false, TWidthSource::Simple};

const TFontKind &fontKind(const TFontLoad &load) {
    const auto row = std::find_if(std::begin(kFontKinds), std::end(kFontKinds), [&](const TFontKind &kind) {
        return kind.subtype == load.subtype && (!kind.withDescriptor || load.descriptor);
    });
    return row != std::end(kFontKinds) ? *row : kOtherFont;
}

// The kind's loader and the shared steps, in their order.
void readFont(TFontLoad &load) {
    const TFontKind &kind = fontKind(load);
    if (kind.load)
        kind.load(load);
    if (kind.standardSymbols)
        UseStandardSymbolEncodings(load);
    if (kind.widths == TWidthSource::CID)
        UseCollectionFace(load);
    if (kind.substitute)
        UseInstalledSubstitute(load);
    ApplyEncodingDifferences(load);
    if (kind.standardSymbols)
        UseFaceHoldingSymbols(load);
    ReadStandardWidths(load);
    if (kind.widths == TWidthSource::CID)
        ReadCIDWidths(load);
    else if (kind.widths == TWidthSource::Simple) {
        ReadSimpleWidths(load);
        FitSubstituteGlyphs(load);
    }
}

// A font resource that is no font dictionary (a number, a missing object, a name no resource
// holds) draws its text in this standard font, as other readers do, rather than not at all.
constexpr std::string_view kFallbackFont = "Times-Roman";

void readFallbackFont(TFontLoad &load) {
    load.r.FontName = kFallbackFont;
    LoadStandardFont(load);
    ReadStandardWidths(load);
}

}  // namespace

TPDFFontCollection::TPDFFontCollection() {
    FontProvider = &TSystemFontProvider::Process();
    CIDResources = &TCIDResources::Process();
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

std::size_t TPDFFontCollection::LoadFont(TPDFObject *fontObject) { return loadFont(fontObject, 0, nullptr); }

std::size_t TPDFFontCollection::LoadDirectFont(TPDFObject *fontObject) {
    // The text names everything the font is made of: its entries, and the objects its references
    // point to, which are the same objects for the document's life. (Text that is no object's,
    // as GetAsText never gives, stands for a missing entry.)
    std::string text = fontObject ? fontObject->GetAsText() : std::string();
    const auto index = [this](const TPDFFontRecord *record) {
        const auto at = std::find_if(fonts_.begin(), fonts_.end(), [&](const auto &r) { return r.get() == record; });
        return static_cast<std::size_t>(at - fonts_.begin());
    };
    for (const auto &[key, record] : direct_)
        if (key == text)
            return index(record);
    const std::size_t loaded = LoadFont(fontObject);
    const TPDFFontRecord *record = fonts_[loaded].get();
    // A Type 3 font's glyph procedures are read from its dictionary, which lives no longer than
    // the render: read again each time.
    if (record->Subtype != "Type3")
        direct_.emplace_back(std::move(text), record);
    return loaded;
}

void TPDFFontCollection::ForgetDirectFonts() {
    if (direct_.size() > kKeptDirectFonts)
        direct_.clear();
    Forget([this](const TPDFFontRecord &font) {
        return font.ObjectNumber == 0 && std::none_of(direct_.begin(), direct_.end(),
                                                      [&](const auto &kept) { return kept.second == &font; });
    });
}

void TPDFFontCollection::Forget(const std::function<bool(const TPDFFontRecord &)> &drop) {
    std::erase_if(direct_, [&](const auto &kept) { return drop(*kept.second); });
    std::erase_if(fonts_, [&](const auto &record) { return drop(*record); });
    CurrentFont = nullptr;
}

std::size_t TPDFFontCollection::loadFont(TPDFObject *fontObject, int depth, std::shared_ptr<const TPDFCMap> cmap) {
    TFontLoad load(*this, fontObject);
    load.cmap = std::move(cmap);
    if (depth == 0)
        load.loadDescendant = [this](TPDFObject *descendant, std::shared_ptr<const TPDFCMap> descendantCMap) {
            return loadFont(descendant, 1, std::move(descendantCMap));
        };
    if (load.dict)
        readFont(load);
    else
        readFallbackFont(load);

    // The record that stands for this font.
    const TGlyphNames ownNames = load.r.GlyphNames;
    std::size_t index = 0;
    if (load.subtype == "Type0") {
        if (!load.descendant) {
            // A Type0 font without its one descendant: a record of its own that draws nothing,
            // so no other font's record is touched.
            load.r.Rasterizer.reset();
            load.r.Widths.fill(0);
            load.r.CMap = load.cmap;
            fonts_.push_back(std::move(load.record));
        }
        index = load.descendant.value_or(fonts_.size() - 1);
        fonts_[index]->Composite = true;
        load.markToUnicode = true;
    } else {
        load.r.ObjectNumber = load.fontRef ? load.fontRef->ObjNum() : 0;
        load.r.CMap = load.cmap;
        fonts_.push_back(std::move(load.record));
        index = fonts_.size() - 1;
    }
    SetUnicodeText(load, *fonts_[index], ownNames);
    return index;
}

}  // namespace pdf
