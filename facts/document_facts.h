#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a document says about itself: its own date, its sender, its kind, the amount it asks for,
// its number and the account to pay to. Each fact keeps where it was read, so a list can show it,
// a search can ask for it and the preview can mark it.
namespace facts {

// A place on a page in points from the lower-left corner of the box the page shows (its crop box,
// else its media box), y up, before the page's rotation.
struct TFactBox {
    double left = 0, bottom = 0, right = 0, top = 0;
    friend bool operator==(const TFactBox &, const TFactBox &) = default;
};

struct TFact {
    std::string value;       // the date as YYYY-MM-DD, the amount as digits with a point, the kind as its German word
    std::string currency;    // the amount's (ISO code); empty for the other facts
    int page = 0;            // 1-based; 0 for a file without pages or a fact from an e-invoice
    std::optional<TFactBox> box;  // where the text model gives one
    std::string term;        // the e-invoice's business term it came from ("BT-2"), else empty
    double confidence = 0;   // 0..1; a user's correction is 1
    friend bool operator==(const TFact &, const TFact &) = default;
};

// The facts by their field; a field the document does not say is nullopt.
enum class TField { Date, Sender, Kind, Amount, Number, Iban };
inline constexpr TField kFields[] = {TField::Date, TField::Sender, TField::Kind, TField::Amount, TField::Number, TField::Iban};

struct TDocumentFacts {
    std::optional<TFact> date, sender, kind, amount, number, iban;

    std::optional<TFact> &operator[](TField field);
    const std::optional<TFact> &operator[](TField field) const;
    bool Empty() const;
    friend bool operator==(const TDocumentFacts &, const TDocumentFacts &) = default;
};

// The field's key for scripts and storage ("date", "sender", "kind", "amount", "number", "iban").
const char *FieldKey(TField field);
std::optional<TField> FieldOfKey(const std::string &key);

// The kinds a document can be, one enumeration; kKinds holds each one's German name, as shown and
// stored, in the same order.
enum class TKind {
    Rechnung, Gutschrift, Mahnung, Angebot, Auftragsbestaetigung, Lieferschein, Vertrag, Kuendigung, Kontoauszug,
    Lohnabrechnung, Steuerbescheid, Bussgeldbescheid, Rentenbescheid, Beitragsbescheid, Versicherungsschein, Brief,
    Sonstiges,
};
inline constexpr const char *kKinds[] = {"Rechnung",      "Gutschrift",       "Mahnung",        "Angebot",
                                         "Auftragsbestätigung", "Lieferschein", "Vertrag",      "Kündigung",
                                         "Kontoauszug",   "Lohnabrechnung",   "Steuerbescheid", "Bußgeldbescheid",
                                         "Rentenbescheid", "Beitragsbescheid", "Versicherungsschein", "Brief",
                                         "Sonstiges"};
static_assert(std::size(kKinds) == static_cast<std::size_t>(TKind::Sonstiges) + 1);
inline const char *KindName(TKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }
std::optional<TKind> KindOfName(const std::string &name);

// The longest a fact's text is kept, in characters: a name, a number, a kind.
inline constexpr std::size_t kLongestFact = 200;
// The fact's text without control characters (line and page breaks become blanks), blanks
// collapsed, cut to kLongestFact characters at a word's end where one is near.
std::string TidyFactText(std::string_view text);
// Every fact of facts so tidied.
void Tidy(TDocumentFacts &facts);

// Fact by fact, `preferred`'s where it has one, else `other`'s.
TDocumentFacts Overlay(const TDocumentFacts &preferred, const TDocumentFacts &other);

}  // namespace facts
