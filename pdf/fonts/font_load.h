#pragma once

// Reading one font dictionary into a record, by font kind: the state the steps of one load share,
// the loader of each kind and the steps every kind goes through (encoding, installed substitute,
// Differences, widths, text of each code). The font collection runs them in order; they see it
// only as its load settings.

#include <bitset>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/fonts/font_name_style.h"
#include "pdf/fonts/font_record.h"

namespace pdf {

class TPDFArray;
class TPDFCharStringFont;

// The Japanese gothic font that an installed face and built-in CID widths stand in for.
constexpr std::string_view kHeiseiKakuGo = "HeiseiKakuGo-W5";

// One font dictionary being read. The constructor takes the start values and the entries every
// kind reads: DW, BaseFont, Encoding, Subtype and FontDescriptor.
struct TFontLoad {
    TFontLoad(const TPDFFontLoadSettings &fonts, TPDFObject *fontObject);

    // The value of a key with references resolved; nullptr for a missing dictionary or key.
    TPDFObject *Value(const TPDFDictionary *d, std::string_view key) const;
    // A finite number under the key into out; false (out untouched) when there is none.
    bool Number(const TPDFDictionary *d, std::string_view key, double &out) const;
    // The decoded data of a stream value, with the decode events around it for a reference.
    std::string DecodedStream(TPDFObject *value, TPDFStream **stream = nullptr) const;
    // Ascent, Descent (rounded), Flags and what describes the face (FontWeight, StemV,
    // FontStretch) of the FontDescriptor.
    void ReadDescriptor();
    // A program that brings its own encoding: its codes serve when the dictionary names none; a
    // symbolic one is told the names the dictionary gives otherwise.
    void TakeProgramEncoding(TPDFCharStringFont &program);

    const TPDFFontLoadSettings &fonts;
    std::unique_ptr<TPDFFontRecord> record;
    TPDFFontRecord &r;
    const TPDFIndRef *fontRef;
    TPDFDictionary *dict;
    TPDFDictionary *descriptor = nullptr;
    std::string subtype;
    std::string encodingName;
    const TPDFArray *differences = nullptr;
    int flags = 0;
    TFontTraits traits;          // the descriptor's flags, weight and width
    int standardIndex = 0;       // the standard font row of a font without a descriptor
    int describedStandard = 0;   // the row of a standard font that a descriptor only describes
    bool holdBackDifferences = false;  // they feed the text of each code, not the glyph names
    bool markToUnicode = false;
    bool programEncoding = false;      // the codes are the embedded program's own
    bool installedFace = false;        // an installed TrueType face draws the font
    bool collectionFace = false;       // an installed CJK face draws the CIDs by their Unicode values
    // A Type0 font's CMap, read from its Encoding; its descendant's load gets it too.
    std::shared_ptr<const TPDFCMap> cmap;
    // Reads a Type0 font's descendant into its own record, with the Type0 font's CMap; unset
    // where a descendant may not have one of its own.
    std::function<std::size_t(TPDFObject *descendant, std::shared_ptr<const TPDFCMap> cmap)> loadDescendant;
    // The face that stands in is of another family, chosen by the flags alone: its glyphs are
    // widened to the font's widths too, not only narrowed.
    bool strangerFace = false;
    std::bitset<256> givenWidths;      // the codes whose widths the font dictionary gives
    std::optional<std::size_t> descendant;  // the record a Type0 font's descendant got
};

// A HeiseiKakuGo-W5 font whose codes are Unicode values (no CMap, or a Unicode one): the
// installed gothic face draws it, a CID font's glyphs and built-in widths going by code.
bool HeiseiByCode(const TFontLoad &load);

// The loaders of each kind of font.
void LoadEmbeddedType1Font(TFontLoad &load);  // Type 1 or CFF program, with a FontDescriptor
void LoadStandardFont(TFontLoad &load);       // Type 1 without a FontDescriptor
void LoadTrueTypeFont(TFontLoad &load);
void LoadType3Font(TFontLoad &load);
void LoadType0Font(TFontLoad &load);

// The steps after the kind's own.
// The standard Symbol and ZapfDingbats fonts read their codes by their own built-in encodings.
void UseStandardSymbolEncodings(TFontLoad &load);
// A CID font of a CJK collection that no program draws gets the installed CJK face of its
// collection, which finds each CID's glyph by its Unicode value.
void UseCollectionFace(TFontLoad &load);
// A font that no program draws gets the program of the standard font it describes, else an
// installed face.
void UseInstalledSubstitute(TFontLoad &load);
void ApplyEncodingDifferences(TFontLoad &load);
// An installed face standing in for Symbol gives way to the installed Symbol program (Type 1
// or CFF) when there is one, else to the installed face that holds more of the glyphs the
// record's names ask for.
void UseFaceHoldingSymbols(TFontLoad &load);
void ReadStandardWidths(TFontLoad &load);
void ReadSimpleWidths(TFontLoad &load);
// A substitute's glyphs that are wider than the widths the font gives (or, from another family,
// narrower) are scaled across to fit them, as other readers draw them, so that letters of a
// narrow font neither overlap nor stand apart.
void FitSubstituteGlyphs(TFontLoad &load);
// The W and DW widths (W2 and DW2 too with a vertical CMap), the CIDToGIDMap of an embedded
// font and the Unicode values of the collection's CIDs.
void ReadCIDWidths(TFontLoad &load);
// The text of each code of the record that stands for the font.
void SetUnicodeText(const TFontLoad &load, TPDFFontRecord &target, TGlyphNames ownNames);

// The decoder of an installed Type 1 or CFF program; nullptr when there is none or it gives no
// glyphs.
std::unique_ptr<TPDFCharStringFont> InstalledProgram(const std::string &program);
// A standard font of rows 1 to 12 drawn by the program of its substitute's URW family in the
// substitute's style; nullptr for other rows or when no such program is installed.
std::unique_ptr<TPDFCharStringFont> StandardProgram(TInstalledFontProvider &provider, int row);
// The installed Symbol program, when it is a Type 1 or CFF font that holds every glyph of Symbol
// by its name; nullptr otherwise.
std::unique_ptr<TPDFCharStringFont> SymbolProgram(TInstalledFontProvider &provider);

}  // namespace pdf
