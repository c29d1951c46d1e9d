/*
 * Fills in the interactive form of an existing PDF as an incremental update. The constructor opens
 * the file through TPDFIncrementalUpdate, and Read walks the AcroForm field tree into TFormField
 * records, which Fields exposes. Each record is paired by index with a TFieldPlace that holds the
 * field and widget dictionaries to rewrite. SetValue checks a new value against the field's kind
 * and choices, stores it, and marks the place changed. Finish runs once: it appends new versions
 * of every changed field and its widgets, with a fresh V and generated appearance streams, then
 * finishes the update. After that, SetValue and Finish both throw.
 */
#include "pdf/writer/form_filling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/objects/objects.h"
#include "pdf/writer/incremental_update.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"
#include "platform/utf8.h"

namespace pdfwriter {

namespace {

using pdf::pdf_cast;
using pdf::TPDFArray;
using pdf::TPDFDictionary;
using pdf::TPDFIndRef;
using pdf::TPDFName;
using pdf::TPDFNumeric;
using pdf::TPDFObject;
using pdf::TPDFString;

// Masks for the Ff field flags. Flag bit n of the PDF specification is 1u << (n - 1), so kReadOnly
// is bit 1, kRadio bit 16 and kPushButton bit 17.
constexpr std::uint32_t kReadOnly = 1;
constexpr std::uint32_t kMultiline = 1u << 12;
constexpr std::uint32_t kPassword = 1u << 13;
constexpr std::uint32_t kRadio = 1u << 15;
constexpr std::uint32_t kPushButton = 1u << 16;
constexpr std::uint32_t kCombo = 1u << 17;
constexpr std::uint32_t kEdit = 1u << 18;
constexpr std::uint32_t kMultiSelect = 1u << 21;

// The standard font the new appearances draw with, by its number in the width tables.
constexpr int kHelvetica = 5;
// Resource name under which every generated text appearance refers to the font object that Font
// writes.
constexpr const char *kFontName = "OrvikHelv";
// Room between the widget's edge and its text, in points.
constexpr double kPadding = 2;

// A field or widget object of the file, as it will be rewritten.
struct TObjectPlace {
    // Dict points into the document's parsed objects. WriteField copies the entries it keeps from
    // there when it writes the new version under the same number and generation.
    int Number = 0, Generation = 0;
    TPDFDictionary *Dict = nullptr;
};

// Per-widget state that AddField gathers from the widget's MK and AP entries, for the appearance
// builders.
struct TWidgetPlace : TObjectPlace {
    std::vector<double> Background, Border;  // MK's BG and BC colour components
    bool HasOnAppearance = false;            // the widget's N appearance has its on state
};

// places[i] belongs to fields[i]. Changed is set by SetValue only when the values really differ,
// and Finish rewrites only those fields.
struct TFieldPlace {
    TObjectPlace Field;
    std::vector<TWidgetPlace> Widgets;  // one for each of TFormField::Widgets
    bool WidgetIsField = false;         // the field's dictionary is its only widget
    std::string FontColour = "0 g";     // the default appearance's colour operator
    bool Changed = false;
};

// Indirect reference text, e.g. Ref(12) gives "12 0 R".
std::string Ref(int number, int generation = 0)
{
    return std::to_string(number) + " " + std::to_string(generation) + " R";
}

// Returns the dictionary's entries as "key value" lines ending in CR LF, skipping keys in leaveOut
// and entries lacking a key or value. A null dict gives an empty string. WriteField appends its
// new entries after these lines, so the rewritten object keeps everything else unchanged.
std::string EntriesWithout(const TPDFDictionary *dict, const std::set<std::string_view> &leaveOut)
{
    std::string text;
    for (int i = 0; dict && i < dict->GetCount(); ++i) {
        const TPDFDictionary::Entry entry = dict->GetEntry(i);
        if (!entry.key || !entry.value || leaveOut.count(entry.key->GetValue())) continue;
        text += entry.key->GetAsText() + " " + entry.value->GetAsText() + "\r\n";
    }
    return text;
}

// A name object's text: bytes outside the regular characters as #xx.
std::string NameText(std::string_view name)
{
    // Regular bytes are copied as they are. Anything else is written as '#' plus ByteToHex of the
    // byte: the blank 0x20 falls outside the open range (0x20, 0x7F), and '#' itself is in the
    // delimiter list.
    std::string out = "/";
    for (const unsigned char c : name) {
        if (c > 0x20 && c < 0x7F && std::string_view("()<>[]{}/%#").find(static_cast<char>(c)) == std::string_view::npos)
            out += static_cast<char>(c);
        else
            out += "#" + ByteToHex(c);
    }
    return out;
}

// A hex string carries any bytes without escaping, including the FE FF marker and the UTF-16 units
// that EncodePDFTextString may produce.
std::string HexString(std::string_view bytes)
{
    std::string out = "<";
    for (const unsigned char c : bytes) out += ByteToHex(c);
    return out + ">";
}

// The default appearance's font size and colour operator ("0 g", "1 0 0 rg", ...).
void ReadDefaultAppearance(std::string_view da, double &size, std::string &colour)
{
    // Splits the string at whitespace, then scans the tokens for operators. Example: "/Helv 10 Tf
    // 1 0 0 rg" sets size to 10 and colour to "1 0 0 rg". A later colour operator overrides an
    // earlier one. Size and colour stay unchanged when no valid operator is found.
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < da.size()) {
        while (i < da.size() && std::isspace(static_cast<unsigned char>(da[i]))) ++i;
        const std::size_t from = i;
        while (i < da.size() && !std::isspace(static_cast<unsigned char>(da[i]))) ++i;
        if (i > from) tokens.emplace_back(da.substr(from, i - from));
    }
    // Accepts a token only when strtod consumed all of it and the result is finite, so "10pt" or
    // "nan" fail.
    const auto number = [&](std::size_t at, double &value) {
        char *end = nullptr;
        value = std::strtod(tokens[at].c_str(), &end);
        return end && *end == '\0' && std::isfinite(value);
    };
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        double value = 0;
        // Size is clamped to 0..1000. "0 Tf" gives 0, which TextAppearance treats as a request to
        // size the text automatically.
        if (tokens[t] == "Tf" && t >= 1 && number(t - 1, value)) size = std::clamp(value, 0.0, 1000.0);
        // g takes one operand, rg three and k four. Other tokens, and operators too close to the
        // start to have their operands, are skipped. Each component is clamped to 0..1, and one
        // bad operand leaves the colour as it was.
        const std::size_t operands = tokens[t] == "g" ? 1 : tokens[t] == "rg" ? 3 : tokens[t] == "k" ? 4 : 0;
        if (operands == 0 || t < operands) continue;
        std::string op;
        bool ok = true;
        for (std::size_t k = t - operands; k < t && ok; ++k) {
            ok = number(k, value);
            op += FormatPDFFloat(std::clamp(value, 0.0, 1.0)) + " ";
        }
        if (ok) colour = op + tokens[t];
    }
}

// A colour array's first four items, clamped to 0..1. A non-array, an empty array, any non-numeric
// item or exactly two items all give an empty vector, which the appearance builders take as no
// colour to draw.
std::vector<double> Colour(TPDFObject *object)
{
    std::vector<double> components;
    if (const auto *array = pdf_cast<TPDFArray>(object)) {
        for (int i = 0; i < array->GetCount() && i < 4; ++i) {
            const auto *n = pdf_cast<TPDFNumeric>(array->GetItem(i));
            if (!n) return {};
            components.push_back(std::clamp(n->GetValue(), 0.0, 1.0));
        }
    }
    if (components.size() == 2) components.clear();
    return components;
}

// The size of c picks the operator: 1 is grey, 3 RGB, 4 CMYK. Both callers pass only non-empty
// vectors from Colour, which never holds two components. Example: {1, 0, 0} with stroke gives the
// three formatted components followed by "RG\n".
std::string ColourOperator(const std::vector<double> &c, bool stroke)
{
    std::string op;
    for (const double v : c) op += FormatPDFFloat(v) + " ";
    static constexpr std::array<const char *, 5> kFill = {"", "g", "", "rg", "k"};
    static constexpr std::array<const char *, 5> kStroke = {"", "G", "", "RG", "K"};
    return op + (stroke ? kStroke : kFill)[c.size()] + "\n";
}

// The text as the appearance's WinAnsiEncoding font shows it: characters it lacks as '?'.
std::string WinAnsiBytes(std::string_view utf8)
{
    std::string out;
    for (const char32_t c : Utf8CodePoints(utf8)) {
        // Line breaks are dropped, not replaced. WrapLines splits the text at '\n' before it calls
        // this function.
        if (c == '\r' || c == '\n') continue;
        out += IsWinAnsiChar(c) ? static_cast<char>(UnicodeToWinAnsi(c)) : '?';
    }
    return out;
}

struct THelveticaWidths {
    // Widths indexed by WinAnsi byte, in thousandths of the font size. Width sums them and scales:
    // bytes whose widths add up to 2000 give 20 points at size 10.
    pdf::TGlyphWidths widths{};
    THelveticaWidths()
    {
        pdf::TGlyphNames names;
        pdf::GetEncodingGlyphNames(pdf::WinAnsiEncoding, names);
        pdf::GetStandardFontWidths(kHelvetica, names, widths);
    }
    double Width(std::string_view bytes, double size) const
    {
        double total = 0;
        for (const unsigned char c : bytes) total += widths[c];
        return total * size / 1000;
    }
};

// Lines of at most width points: broken at blanks where one fits, else inside the word.
std::vector<std::string> WrapLines(const std::string &utf8, double width, double size, const THelveticaWidths &font)
{
    // Each '\n' starts a new paragraph. Because the loop runs while start <= size, an empty text
    // or a trailing newline still yields one empty line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        std::string paragraph = WinAnsiBytes(utf8.substr(start, end - start));
        // Stops once the rest fits, or when one byte is left, so a single character wider than the
        // room still gets a line of its own. Each pass removes at least one byte.
        while (font.Width(paragraph, size) > width && paragraph.size() > 1) {
            std::size_t cut = paragraph.size();
            while (cut > 1 && font.Width(paragraph.substr(0, cut), size) > width) --cut;
            // cut is the longest prefix that fits, or 1. The last blank at or before cut ends the
            // line and is dropped. With no such blank, or only one at position 0, the line breaks
            // inside the word at cut.
            const std::size_t blank = paragraph.rfind(' ', cut);
            const std::size_t at = blank != std::string::npos && blank > 0 ? blank : cut;
            lines.push_back(paragraph.substr(0, at));
            paragraph.erase(0, at == blank ? at + 1 : at);
        }
        lines.push_back(paragraph);
        start = end + 1;
    }
    return lines;
}

// A literal string whose content passes through EscapePDFString.
std::string Literal(std::string_view bytes) { return "(" + EscapePDFString(bytes) + ")"; }

}  // namespace

// Uses PDFDocEncoding when every code point has a byte in it. Otherwise it uses UTF-16BE after the
// FE FF marker, with surrogate pairs above U+FFFF. Example: U+1F600 less 0x10000 is 0xF600, which
// gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
std::string EncodePDFTextString(const std::string &utf8)
{
    // Built once, on first use, from the encoding's glyph names. Code 0 and names without a
    // Unicode value are skipped, and emplace keeps the lowest code when two codes share a
    // character. Tab, LF and CR are then mapped to themselves.
    static const std::map<char32_t, char> kPdfDoc = [] {
        std::map<char32_t, char> map;
        pdf::TGlyphNames names;
        pdf::GetEncodingGlyphNames(pdf::PDFDocEncoding, names);
        for (int code = 1; code < 256; ++code)
            if (const std::uint32_t u = pdf::GlyphNameToUnicode(names[static_cast<std::size_t>(code)]); u != 0)
                map.emplace(u, static_cast<char>(code));
        for (const char c : {'\t', '\n', '\r'}) map[static_cast<char32_t>(c)] = c;
        return map;
    }();
    const std::u32string points = Utf8CodePoints(utf8);
    std::string doc;
    for (const char32_t c : points) {
        const auto it = kPdfDoc.find(c);
        if (it == kPdfDoc.end()) {
            doc.clear();
            break;
        }
        doc += it->second;
    }
    // doc is cleared at the first unmapped code point, so equal sizes mean every point was mapped.
    // Empty input returns an empty string.
    if (doc.size() == points.size()) return doc;
    std::string utf16 = "\xFE\xFF";
    for (char32_t c : points) {
        const auto unit = [&](std::uint32_t u) {
            utf16 += static_cast<char>(u >> 8);
            utf16 += static_cast<char>(u & 0xFF);
        };
        if (c > 0xFFFF) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return utf16;
}

// All the filling's state. fields and places are filled together by AddField and stay parallel by
// index.
struct TPDFFormFilling::TState {
    std::unique_ptr<TPDFIncrementalUpdate> update;
    std::vector<TFormField> fields;
    std::vector<TFieldPlace> places;
    // Object numbers of the references in AcroForm's CO array. AddField marks the fields they name
    // as Computed.
    std::set<int> computed;  // the fields the form's calculation order names
    bool xfaOnly = false;
    bool finished = false;
    // Stays 0 until Font first appends the object.
    int font = 0;  // the appearances' font object, written once
    THelveticaWidths widths;

    pdf::TSmartPDFDocument &Document() const { return update->Document(); }
    TPDFObject *Resolve(TPDFObject *object) const { return Document().Resolve(object); }
    // The value of key in the dictionary or the nearest ancestor that has it, references followed.
    TPDFObject *Inherited(TPDFDictionary *dict, std::string_view key) const
    {
        std::set<const TPDFDictionary *> seen;
        for (int depth = 0; dict && depth < kMaxFormDepth && seen.insert(dict).second; ++depth) {
            if (TPDFObject *value = dict->GetValue(key)) return Resolve(value);
            dict = pdf_cast<TPDFDictionary>(Resolve(dict->GetValue("Parent")));
        }
        return nullptr;
    }

    void Read();
    void Walk(TPDFObject *item, const std::string &prefix, int depth, std::set<int> &seen,
              const std::map<int, int> &pageOfAnnot, TPDFDictionary &acroForm);
    void AddField(const TObjectPlace &field, const std::string &name, const std::vector<TObjectPlace> &widgets,
                  const std::map<int, int> &pageOfAnnot, TPDFDictionary &acroForm);

    std::string ValueText(const TFormField &field) const;
    int Font();
    int TextAppearance(const TFormField &field, const TFieldPlace &place, const TFormWidget &widget,
                       const TWidgetPlace &dict);
    std::string ButtonAppearances(const TFormField &field, const TFormWidget &widget, const TWidgetPlace &dict);
    void WriteField(const TFormField &field, TFieldPlace &place);
};

void TPDFFormFilling::TState::Read()
{
    // No AcroForm, or no Fields array, leaves the field list empty. xfaOnly is set when XFA is
    // present and Fields is missing or empty.
    pdf::TSmartPDFDocument &document = Document();
    auto *acroForm = pdf_cast<TPDFDictionary>(Resolve(document.Catalog()->GetValue("AcroForm")));
    if (!acroForm) return;
    auto *list = pdf_cast<TPDFArray>(Resolve(acroForm->GetValue("Fields")));
    xfaOnly = acroForm->GetValue("XFA") != nullptr && (!list || list->GetCount() == 0);
    if (!list) return;
    if (auto *co = pdf_cast<TPDFArray>(Resolve(acroForm->GetValue("CO"))))
        for (int i = 0; i < co->GetCount(); ++i)
            if (const auto *ref = pdf_cast<TPDFIndRef>(co->GetItem(i))) computed.insert(ref->ObjNum());
    // The page of each widget, by the pages' annotation lists.
    std::map<int, int> pageOfAnnot;
    // Maps each annotation's object number to its page, counting pages from 1. Only indirect
    // references in Annots count, and emplace keeps the first page when an annotation is listed
    // twice.
    const int pages = document.GetPageCount();
    for (int page = 1; page <= pages; ++page) {
        const TPDFIndRef *ref = document.GetPageRef(page);
        TPDFDictionary *dict = ref ? document.GetPageDict(*ref, document.LocalStructure()) : nullptr;
        const auto *annots = dict ? pdf_cast<TPDFArray>(Resolve(dict->GetValue("Annots"))) : nullptr;
        for (int i = 0; annots && i < annots->GetCount(); ++i)
            if (const auto *annot = pdf_cast<TPDFIndRef>(annots->GetItem(i))) pageOfAnnot.emplace(annot->ObjNum(), page);
    }
    std::set<int> seen;
    // One seen set is shared across all roots, so a field reached from two places is read only
    // once.
    for (int i = 0; i < list->GetCount(); ++i) Walk(list->GetItem(i), "", 0, seen, pageOfAnnot, *acroForm);
}

void TPDFFormFilling::TState::Walk(TPDFObject *item, const std::string &prefix, int depth, std::set<int> &seen,
                                   const std::map<int, int> &pageOfAnnot, TPDFDictionary &acroForm)
{
    // Only indirect references are walked, since rewriting needs object numbers. The walk stops at
    // kMaxFormDepth levels or kMaxFormFields fields, and seen skips objects already visited, which
    // also ends cycles.
    const auto *ref = pdf_cast<TPDFIndRef>(item);
    if (!ref || depth >= kMaxFormDepth || static_cast<int>(fields.size()) >= kMaxFormFields) return;
    if (!seen.insert(ref->ObjNum()).second) return;
    auto *dict = pdf_cast<TPDFDictionary>(Resolve(item));
    if (!dict) return;
    const TObjectPlace self{ref->ObjNum(), ref->Generation(), dict};
    // Partial names are joined with dots: a parent "a" with kid "b" gives "a.b". A node without T
    // keeps the prefix it received.
    std::string name = prefix;
    if (const auto *t = pdf_cast<TPDFString>(Resolve(dict->GetValue("T")))) {
        const std::string part = pdf::DecodePDFTextString(t->GetValue());
        name = prefix.empty() ? part : prefix + "." + part;
    }
    // Kids with names of their own are fields; kids without are this field's widgets.
    std::vector<TPDFObject *> fieldKids;
    std::vector<TObjectPlace> widgets;
    if (auto *kids = pdf_cast<TPDFArray>(Resolve(dict->GetValue("Kids")))) {
        for (int i = 0; i < kids->GetCount(); ++i) {
            const auto *kidRef = pdf_cast<TPDFIndRef>(kids->GetItem(i));
            auto *kid = kidRef ? pdf_cast<TPDFDictionary>(Resolve(kids->GetItem(i))) : nullptr;
            if (!kid) continue;
            if (kid->GetValue("T"))
                fieldKids.push_back(kids->GetItem(i));
            else if (seen.insert(kidRef->ObjNum()).second)
                widgets.push_back({kidRef->ObjNum(), kidRef->Generation(), kid});
        }
        // When any kid has a T entry, the titled kids are walked as fields and this node adds no
        // field of its own.
        if (!fieldKids.empty()) {
            for (TPDFObject *kid : fieldKids) Walk(kid, name, depth + 1, seen, pageOfAnnot, acroForm);
            return;
        }
    }
    // A terminal field without widget kids is taken as its own widget, a merged field and
    // annotation dictionary.
    if (widgets.empty()) widgets.push_back(self);
    AddField(self, name, widgets, pageOfAnnot, acroForm);
}

void TPDFFormFilling::TState::AddField(const TObjectPlace &fieldPlace, const std::string &name,
                                       const std::vector<TObjectPlace> &widgets, const std::map<int, int> &pageOfAnnot,
                                       TPDFDictionary &acroForm)
{
    TPDFDictionary *dict = fieldPlace.Dict;
    // FT and Ff may come from an ancestor. Kinds other than text, choice, check box and radio,
    // including push buttons, add no field, so they never appear in Fields.
    const auto *ft = pdf_cast<TPDFName>(Inherited(dict, "FT"));
    if (!ft) return;
    const auto *ffNumber = pdf_cast<TPDFNumeric>(Inherited(dict, "Ff"));
    const std::uint32_t ff = ffNumber ? static_cast<std::uint32_t>(ffNumber->AsInteger()) : 0;
    TFormField field;
    field.Name = name;
    if (ft->GetValue() == "Tx")
        field.Kind = TFormFieldKind::Text;
    else if (ft->GetValue() == "Ch")
        field.Kind = ff & kCombo ? TFormFieldKind::ComboBox : TFormFieldKind::ListBox;
    else if (ft->GetValue() == "Btn" && !(ff & kPushButton))
        field.Kind = ff & kRadio ? TFormFieldKind::Radio : TFormFieldKind::CheckBox;
    else
        return;
    const bool button = field.Kind == TFormFieldKind::CheckBox || field.Kind == TFormFieldKind::Radio;
    field.ReadOnly = ff & kReadOnly;
    field.Multiline = field.Kind == TFormFieldKind::Text && (ff & kMultiline);
    field.Password = field.Kind == TFormFieldKind::Text && (ff & kPassword);
    field.MultiSelect = field.Kind == TFormFieldKind::ListBox && (ff & kMultiSelect);
    field.Editable = field.Kind == TFormFieldKind::ComboBox && (ff & kEdit);
    // MaxLen is clamped to 0..1048576, and SetValue applies it only when it is positive.
    if (const auto *maxLen = pdf_cast<TPDFNumeric>(Inherited(dict, "MaxLen")))
        field.MaxLength = static_cast<int>(std::clamp<std::int64_t>(maxLen->AsInteger(), 0, 1 << 20));
    // Q and DA fall back to the AcroForm defaults when the field chain lacks them. For Q, 1 means
    // centred, 2 right-aligned, and anything else left.
    const auto *q = pdf_cast<TPDFNumeric>(Inherited(dict, "Q"));
    if (!q) q = pdf_cast<TPDFNumeric>(Resolve(acroForm.GetValue("Q")));
    if (q)
        field.Align = q->AsInteger() == 1 ? TFieldAlign::Center : q->AsInteger() == 2 ? TFieldAlign::Right : TFieldAlign::Left;
    TFieldPlace place;
    place.Field = fieldPlace;
    const auto *da = pdf_cast<TPDFString>(Inherited(dict, "DA"));
    if (!da) da = pdf_cast<TPDFString>(Resolve(acroForm.GetValue("DA")));
    if (da) ReadDefaultAppearance(da->GetValue(), field.FontSize, place.FontColour);
    // AA is read from the field's own dictionary only. A C or F action, or a listing in CO, marks
    // the field as computed.
    if (const auto *aa = pdf_cast<TPDFDictionary>(Resolve(dict->GetValue("AA"))))
        field.Computed = aa->GetValue("C") || aa->GetValue("F");
    field.Computed = field.Computed || computed.count(fieldPlace.Number) > 0;

    // A button's value is its V name, or "Off" without one. Text and combo fields end with exactly
    // one value (an empty string when V was missing or not a string), while a list may hold any
    // number.
    TPDFObject *value = Inherited(dict, "V");
    if (button) {
        const auto *state = pdf_cast<TPDFName>(value);
        field.Values = {state ? state->GetValue() : "Off"};
    } else if (const auto *text = pdf_cast<TPDFString>(value)) {
        field.Values = {pdf::DecodePDFTextString(text->GetValue())};
    } else if (const auto *many = pdf_cast<TPDFArray>(value)) {
        for (int i = 0; i < many->GetCount(); ++i)
            if (const auto *s = pdf_cast<TPDFString>(Resolve(many->GetItem(i))))
                field.Values.push_back(pdf::DecodePDFTextString(s->GetValue()));
    }
    if (field.Kind == TFormFieldKind::Text || field.Kind == TFormFieldKind::ComboBox) field.Values.resize(1);
    // Opt entries are either one string, used as both export and display text, or an [export
    // display] pair. Other items are skipped, and at most kMaxFormFields are read.
    if (const auto *opt = pdf_cast<TPDFArray>(Inherited(dict, "Opt")); opt && !button) {
        for (int i = 0; i < opt->GetCount() && i < kMaxFormFields; ++i) {
            TPDFObject *item = Resolve(opt->GetItem(i));
            if (const auto *s = pdf_cast<TPDFString>(item)) {
                const std::string text = pdf::DecodePDFTextString(s->GetValue());
                field.Choices.push_back({text, text});
            } else if (const auto *pair = pdf_cast<TPDFArray>(item); pair && pair->GetCount() >= 2) {
                const auto *e = pdf_cast<TPDFString>(Resolve(pair->GetItem(0)));
                const auto *d = pdf_cast<TPDFString>(Resolve(pair->GetItem(1)));
                if (e && d) field.Choices.push_back({pdf::DecodePDFTextString(e->GetValue()), pdf::DecodePDFTextString(d->GetValue())});
            }
        }
    }
    // Decided from the widgets passed in, before any are skipped below.
    place.WidgetIsField = widgets.size() == 1 && widgets.front().Number == fieldPlace.Number;
    // Widgets not listed in any page's Annots, or lacking a Rect of four finite numbers, are
    // dropped, so field.Widgets can be shorter than the kids or even empty. The Rect is
    // normalised: [100 50 20 30] gives X0 20, Y0 30, X1 100, Y1 50.
    for (const TObjectPlace &w : widgets) {
        const auto found = pageOfAnnot.find(w.Number);
        const auto *rect = pdf_cast<TPDFArray>(Resolve(w.Dict->GetValue("Rect")));
        if (found == pageOfAnnot.end() || !rect || rect->GetCount() != 4) continue;
        std::array<double, 4> r{};
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            const auto *n = pdf_cast<TPDFNumeric>(Resolve(rect->GetItem(i)));
            ok = ok && n && std::isfinite(n->GetValue());
            r[static_cast<std::size_t>(i)] = ok ? n->GetValue() : 0;
        }
        if (!ok) continue;
        TFormWidget widget{found->second, std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3]), {}};
        TWidgetPlace wp;
        static_cast<TObjectPlace &>(wp) = w;
        if (const auto *mk = pdf_cast<TPDFDictionary>(Resolve(w.Dict->GetValue("MK")))) {
            wp.Background = Colour(Resolve(mk->GetValue("BG")));
            wp.Border = Colour(Resolve(mk->GetValue("BC")));
        }
        if (button) {
            const auto *ap = pdf_cast<TPDFDictionary>(Resolve(w.Dict->GetValue("AP")));
            const auto *normal = ap ? pdf_cast<TPDFDictionary>(Resolve(ap->GetValue("N"))) : nullptr;
            // The on state is the first key of the normal appearance dictionary other than Off.
            // Without one it becomes "Yes", and HasOnAppearance stays false, so WriteField will
            // generate appearances for that widget.
            for (int i = 0; normal && i < normal->GetCount(); ++i)
                if (const auto entry = normal->GetEntry(i); entry.key && entry.key->GetValue() != "Off") {
                    widget.OnState = entry.key->GetValue();
                    wp.HasOnAppearance = true;
                    break;
                }
            if (widget.OnState.empty()) widget.OnState = "Yes";
        }
        field.Widgets.push_back(widget);
        place.Widgets.push_back(wp);
    }
    fields.push_back(std::move(field));
    places.push_back(std::move(place));
}

// The document is read once here. Every later call works on the records built by Read.
TPDFFormFilling::TPDFFormFilling(const std::string &path) : state_(std::make_unique<TState>())
{
    state_->update = std::make_unique<TPDFIncrementalUpdate>(path);
    state_->Read();
}

TPDFFormFilling::~TPDFFormFilling() = default;

const std::vector<TFormField> &TPDFFormFilling::Fields() const { return state_->fields; }
bool TPDFFormFilling::XfaOnly() const { return state_->xfaOnly; }
std::string TPDFFormFilling::InPlaceRefusal() const { return state_->update->InPlaceRefusal(); }
std::size_t TPDFFormFilling::OriginalSize() const { return state_->update->OriginalSize(); }

void TPDFFormFilling::SetValue(int index, std::vector<std::string> values)
{
    // Nothing changes once Finish has run. Every check below throws before field.Values is
    // touched, so a rejected value leaves the field as it was.
    TState &s = *state_;
    if (s.finished) throw TPDFException("The update is finished");
    if (index < 0 || index >= static_cast<int>(s.fields.size())) throw TPDFException("Out of range");
    TFormField &field = s.fields[static_cast<std::size_t>(index)];
    if (field.ReadOnly) throw TPDFException("Das Feld „" + field.Name + "“ ist schreibgeschützt");
    switch (field.Kind) {
    case TFormFieldKind::Text:
        // A text field keeps one value, cut to MaxLength code points rather than bytes. With
        // MaxLength 3, "äbcd" becomes "äbc", which is four bytes.
        values.resize(1);
        if (field.MaxLength > 0 && platform::utf8::length(values[0]) > static_cast<std::size_t>(field.MaxLength))
            values[0].resize(platform::utf8::offsetOf(values[0], static_cast<std::size_t>(field.MaxLength)));
        break;
    case TFormFieldKind::CheckBox:
    case TFormFieldKind::Radio: {
        values.resize(1);
        // A button takes only "Off" or the on state of one of its kept widgets.
        const bool known = values[0] == "Off" || std::any_of(field.Widgets.begin(), field.Widgets.end(),
                                                             [&](const TFormWidget &w) { return w.OnState == values[0]; });
        if (!known) throw TPDFException("Das Feld „" + field.Name + "“ kennt den Zustand „" + values[0] + "“ nicht");
        break;
    }
    case TFormFieldKind::ComboBox:
    case TFormFieldKind::ListBox:
        // Combo boxes and single-select lists keep at most the first value. A combo box always
        // ends with one, empty when none was given.
        if (field.Kind == TFormFieldKind::ComboBox || !field.MultiSelect) values.resize(std::min<std::size_t>(values.size(), 1));
        if (field.Kind == TFormFieldKind::ComboBox && values.empty()) values.emplace_back();
        for (const std::string &value : values) {
            // Each value must be an export value from Choices, unless it is empty or the combo box
            // is editable.
            const bool known = (field.Editable || value.empty()) ||
                               std::any_of(field.Choices.begin(), field.Choices.end(),
                                           [&](const TFormChoice &c) { return c.Export == value; });
            if (!known) throw TPDFException("Das Feld „" + field.Name + "“ hat keine Wahl „" + value + "“");
        }
        // A list given one empty value means nothing chosen and is stored as no values.
        if (field.Kind == TFormFieldKind::ListBox && values.size() == 1 && values[0].empty()) values.clear();
        break;
    }
    if (values == field.Values) return;
    field.Values = std::move(values);
    s.places[static_cast<std::size_t>(index)].Changed = true;
}

std::string TPDFFormFilling::TState::ValueText(const TFormField &field) const
{
    // Buttons are written as a name. A list with zero or several values is written as an array of
    // hex strings, so an empty selection gives "[]". Every other case is one hex text string.
    switch (field.Kind) {
    case TFormFieldKind::CheckBox:
    case TFormFieldKind::Radio: return NameText(field.Values.front());
    case TFormFieldKind::ListBox:
        if (field.Values.size() != 1) {
            std::string array = "[";
            for (const std::string &v : field.Values) array += HexString(EncodePDFTextString(v)) + " ";
            return array + "]";
        }
        [[fallthrough]];
    default: return HexString(EncodePDFTextString(field.Values.front()));
    }
}

int TPDFFormFilling::TState::Font()
{
    // The comma operator keeps both statements under the if. The font object is appended only once
    // and shared by all text appearances of this update.
    if (font == 0)
        font = update->NewObjectNumber(),
        update->AppendObject(font, 0, "/Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Helvetica\r\n/Encoding /WinAnsiEncoding\r\n");
    return font;
}

int TPDFFormFilling::TState::TextAppearance(const TFormField &field, const TFieldPlace &place, const TFormWidget &widget,
                                             const TWidgetPlace &dict)
{
    // Builds a form XObject in the widget's own coordinates, from (0, 0) to (w, h). It fills the
    // background, strokes the border half a point inside the edge, clips to one point inside, and
    // draws the lines. It returns the number of the appended stream.
    const double w = widget.X1 - widget.X0, h = widget.Y1 - widget.Y0;
    std::string content;
    if (!dict.Background.empty()) content += ColourOperator(dict.Background, false) + "0 0 " + FormatPDFFloat(w) + " " + FormatPDFFloat(h) + " re f\n";
    if (!dict.Border.empty())
        content += ColourOperator(dict.Border, true) + "1 w 0.5 0.5 " + FormatPDFFloat(std::max(w - 1, 0.0)) + " " +
                   FormatPDFFloat(std::max(h - 1, 0.0)) + " re S\n";
    content += "/Tx BMC\nq\n1 1 " + FormatPDFFloat(std::max(w - 2, 0.0)) + " " + FormatPDFFloat(std::max(h - 2, 0.0)) + " re W n\n";
    const double room = std::max(w - 2 * kPadding, 1.0);
    std::vector<std::string> lines;  // WinAnsi bytes
    std::set<std::size_t> marked;    // list box lines shown chosen
    std::string value = field.Values.empty() ? std::string() : field.Values.front();
    // A combo box shows the display text of the choice whose export value matches. A value with no
    // matching choice, allowed when the box is editable, is shown as it is.
    if (field.Kind == TFormFieldKind::ComboBox)
        for (const TFormChoice &c : field.Choices)
            if (c.Export == value) value = c.Display;
    // A password shows one '*' per code point of the value.
    if (field.Password) value = std::string(platform::utf8::length(value), '*');
    double size = field.FontSize;
    if (field.Kind == TFormFieldKind::ListBox) {
        // Lists and multiline fields use size 12 when the default appearance gave no positive
        // size.
        if (size <= 0) size = 12;
        for (const TFormChoice &c : field.Choices) {
            if (std::find(field.Values.begin(), field.Values.end(), c.Export) != field.Values.end()) marked.insert(lines.size());
            lines.push_back(WinAnsiBytes(c.Display));
        }
    } else if (field.Multiline) {
        if (size <= 0) size = 12;
        lines = WrapLines(value, room, size, widths);
    } else {
        lines = {WinAnsiBytes(value)};
        if (size <= 0) {
            // The automatic size is three quarters of the inner height, within 4..12, and then
            // shrinks to fit the width. With h 20 it starts at (20 - 4) * 0.75 = 12. If that text
            // is 150 points wide in a room of 96, the size becomes 12 * 96 / 150 = 7.68, never
            // below 4.
            size = std::clamp((h - 2 * kPadding) * 0.75, 4.0, 12.0);
            const double natural = widths.Width(lines.front(), size);
            if (natural > room) size = std::max(4.0, size * room / natural);
        }
    }
    const double leading = size * 1.15;
    content += "BT\n/" + std::string(kFontName) + " " + FormatPDFFloat(size) + " Tf\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines of lists and multiline fields step down from the top by the leading. A single line
        // is placed near the vertical centre. Once a baseline is more than one size below the box,
        // the rest would be invisible and the loop stops.
        const double baseline = field.Multiline || field.Kind == TFormFieldKind::ListBox
                                    ? h - kPadding - size * 0.9 - static_cast<double>(i) * leading
                                    : h / 2 - size * 0.35;
        if (baseline < -size) break;
        const double width = widths.Width(lines[i], size);
        // Centred text takes no padding, while right and left alignment keep kPadding from the
        // edge.
        const double x = field.Align == TFieldAlign::Center  ? (w - width) / 2
                         : field.Align == TFieldAlign::Right ? w - kPadding - width
                                                             : kPadding;
        // For a chosen list line, the text object is closed so a highlight band one leading high,
        // starting a quarter size below the baseline, can be filled behind the line. The text
        // object is then reopened with the font.
        if (marked.count(i))
            content += "ET\n0.6 0.75 0.87 rg\n1 " + FormatPDFFloat(baseline - size * 0.25) + " " + FormatPDFFloat(std::max(w - 2, 0.0)) +
                       " " + FormatPDFFloat(leading) + " re f\nBT\n/" + kFontName + " " + FormatPDFFloat(size) + " Tf\n";
        // The DA colour is set again before every line because the highlight changed the fill
        // colour. Tm places each line at an absolute position.
        content += place.FontColour + "\n1 0 0 1 " + FormatPDFFloat(x) + " " + FormatPDFFloat(baseline) + " Tm\n" + Literal(lines[i]) + " Tj\n";
    }
    content += "ET\nQ\nEMC\n";
    return update->AppendStream("/Type /XObject\r\n/Subtype /Form\r\n/BBox [0 0 " + FormatPDFFloat(w) + " " + FormatPDFFloat(h) +
                                    "]\r\n/Resources << /Font << /" + kFontName + " " + Ref(Font()) + " >> >>\r\n",
                                content);
}

// The on and off appearances of a button widget that has none for its state: a check or a dot in
// ZapfDingbats on the widget's background.
std::string TPDFFormFilling::TState::ButtonAppearances(const TFormField &field, const TFormWidget &widget,
                                                       const TWidgetPlace &dict)
{
    // The frame is shared by both states, and the on state adds the glyph on top of it. The glyph
    // size is 80% of the shorter side, never below 1. Each call appends its own ZapfDingbats font
    // object and two streams, and returns the text of an AP dictionary keyed by the on state and
    // Off.
    const double w = widget.X1 - widget.X0, h = widget.Y1 - widget.Y0;
    std::string frame;
    if (!dict.Background.empty()) frame += ColourOperator(dict.Background, false) + "0 0 " + FormatPDFFloat(w) + " " + FormatPDFFloat(h) + " re f\n";
    if (!dict.Border.empty())
        frame += ColourOperator(dict.Border, true) + "1 w 0.5 0.5 " + FormatPDFFloat(std::max(w - 1, 0.0)) + " " +
                 FormatPDFFloat(std::max(h - 1, 0.0)) + " re S\n";
    const double size = std::max(1.0, std::min(w, h) * 0.8);
    const std::string glyph = field.Kind == TFormFieldKind::Radio ? "l" : "4";
    // The width factor is scaled by size only to centre the glyph horizontally.
    const double glyphWidth = (field.Kind == TFormFieldKind::Radio ? 0.791 : 0.846) * size;
    const std::string on = frame + "q\nBT\n0 g\n/ZaDb " + FormatPDFFloat(size) + " Tf\n1 0 0 1 " +
                           FormatPDFFloat((w - glyphWidth) / 2) + " " + FormatPDFFloat((h - size * 0.7) / 2) + " Tm\n(" +
                           glyph + ") Tj\nET\nQ\n";
    const std::string box = "/Type /XObject\r\n/Subtype /Form\r\n/BBox [0 0 " + FormatPDFFloat(w) + " " + FormatPDFFloat(h) + "]\r\n";
    const int dingbats = update->NewObjectNumber();
    update->AppendObject(dingbats, 0, "/Type /Font\r\n/Subtype /Type1\r\n/BaseFont /ZapfDingbats\r\n");
    const int onStream = update->AppendStream(box + "/Resources << /Font << /ZaDb " + Ref(dingbats) + " >> >>\r\n", on);
    const int offStream = update->AppendStream(box, frame);
    return "<< /N << " + NameText(widget.OnState) + " " + Ref(onStream) + " /Off " + Ref(offStream) + " >> >>";
}

// Appends new versions of the field and its widgets under their existing numbers and generations.
// Each version keeps every old entry except those being replaced.
void TPDFFormFilling::TState::WriteField(const TFormField &field, TFieldPlace &place)
{
    const bool button = field.Kind == TFormFieldKind::CheckBox || field.Kind == TFormFieldKind::Radio;
    // The chosen entries of a list, by index, which readers prefer over V when both are there.
    std::string chosen;
    if (field.Kind == TFormFieldKind::ListBox) {
        // Example: choices a, b and c with values {c, a} give "/I [0 2 ]".
        for (std::size_t i = 0; i < field.Choices.size(); ++i)
            if (std::find(field.Values.begin(), field.Values.end(), field.Choices[i].Export) != field.Values.end())
                chosen += std::to_string(i) + " ";
        chosen = chosen.empty() ? std::string() : "/I [" + chosen + "]\r\n";
    }
    // What each widget's dictionary gets: AP for text and choices, AS (and AP when it lacks the state) for buttons.
    std::vector<std::string> widgetEntries;
    // AP is always replaced, and for buttons AS is too. The generated entries carry the new ones.
    std::set<std::string_view> widgetLeaveOut = {"AP"};
    for (std::size_t i = 0; i < field.Widgets.size(); ++i) {
        const TFormWidget &widget = field.Widgets[i];
        const TWidgetPlace &dict = place.Widgets[i];
        if (!button) {
            widgetEntries.push_back("/AP << /N " + Ref(TextAppearance(field, place, widget, dict)) + " >>\r\n");
            continue;
        }
        // A widget is on only when its own on state equals the field's value, so in a radio group
        // only the widgets with the chosen state show as on.
        const bool on = widget.OnState == field.Values.front();
        std::string entries = "/AS " + NameText(on ? widget.OnState : "Off") + "\r\n";
        // The widget's existing AP is left out of the copied entries, so it is written back from
        // its text here.
        if (dict.HasOnAppearance) {
            if (TPDFObject *ap = dict.Dict->GetValue("AP")) entries += "/AP " + ap->GetAsText() + "\r\n";
        } else {
            entries += "/AP " + ButtonAppearances(field, widget, dict) + "\r\n";
        }
        widgetEntries.push_back(entries);
    }
    if (button) widgetLeaveOut.insert("AS");
    std::set<std::string_view> fieldLeaveOut = {"V", "I"};
    std::string fieldEntries = "/V " + ValueText(field) + "\r\n" + chosen;
    // A merged dictionary carries its widget entries in the same object. When the widget was
    // dropped for lacking a page or Rect, the field gets only its new value.
    if (place.WidgetIsField && !widgetEntries.empty()) {
        fieldLeaveOut.insert(widgetLeaveOut.begin(), widgetLeaveOut.end());
        fieldEntries += widgetEntries.front();
    }
    update->AppendObject(place.Field.Number, place.Field.Generation, EntriesWithout(place.Field.Dict, fieldLeaveOut) + fieldEntries);
    // In a merged dictionary the field is also the widget, so it must not be appended a second
    // time.
    if (place.WidgetIsField) return;
    for (std::size_t i = 0; i < place.Widgets.size(); ++i)
        update->AppendObject(place.Widgets[i].Number, place.Widgets[i].Generation,
                             EntriesWithout(place.Widgets[i].Dict, widgetLeaveOut) + widgetEntries[i]);
}

std::string TPDFFormFilling::Finish()
{
    TState &s = *state_;
    // finished is set before anything is written, so if writing throws, later calls still refuse
    // to run.
    if (s.finished) throw TPDFException("The update is finished");
    s.finished = true;
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (s.places[i].Changed) s.WriteField(s.fields[i], s.places[i]);
    return s.update->Finish();
}

}  // namespace pdfwriter
