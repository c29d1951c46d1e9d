#include "facts/fact_readers.h"

#include <array>
#include <string_view>

namespace facts {

namespace {

struct TKindWords {
    std::string_view kind;
    std::array<std::string_view, 5> words;    // whole words
    std::array<std::string_view, 2> endings;  // or a compound's last part ("Stromrechnung")
    bool namesLetter;  // a letter whose body says the word is of this kind ("unsere zweite Mahnung")
};

// In the order a document mentioning several is taken: a reminder names the invoice it reminds
// of, an invoice the contract it bills.
constexpr std::array<TKindWords, 12> kKindWords = {{
    {"Mahnung", {"mahnung", "zahlungserinnerung", "mahnbescheid", "", ""}, {"mahnung", ""}, true},
    {"Gutschrift", {"gutschrift", "gutschriftsanzeige", "", "", ""}, {"", ""}, false},
    {"Kündigung", {"kündigung", "kündigungsbestätigung", "kündigungsschreiben", "", ""}, {"kündigung", ""}, true},
    {"Auftragsbestätigung", {"auftragsbestätigung", "bestellbestätigung", "", "", ""}, {"", ""}, false},
    {"Lieferschein", {"lieferschein", "", "", "", ""}, {"", ""}, false},
    {"Angebot", {"angebot", "kostenvoranschlag", "", "", ""}, {"", ""}, false},
    {"Lohnabrechnung",
     {"lohnabrechnung", "gehaltsabrechnung", "entgeltabrechnung", "verdienstabrechnung", "bezügeabrechnung"},
     {"", ""},
     false},
    {"Kontoauszug", {"kontoauszug", "depotauszug", "", "", ""}, {"", ""}, false},
    {"Steuerbescheid", {"steuerbescheid", "", "", "", ""}, {"steuerbescheid", ""}, false},
    {"Versicherungsschein", {"versicherungsschein", "police", "versicherungspolice", "", ""}, {"", ""}, false},
    {"Rechnung", {"rechnung", "", "", "", ""}, {"rechnung", ""}, false},
    {"Vertrag", {"vertrag", "", "", "", ""}, {"vertrag", ""}, false},
}};
constexpr std::size_t kTaxNotice = 8;
static_assert(kKindWords[kTaxNotice].kind == "Steuerbescheid");

// A title of its own naming a kind of paper none of the kinds above is ("Mitteilung", "Hinweis"):
// a letter so titled is something else than a letter.
constexpr std::array<std::string_view, 12> kOtherPapers = {
    "mitteilung",  "hinweis",      "hinweise",    "information", "informationsblatt", "merkblatt",
    "bescheinigung", "benachrichtigung", "nachweis", "protokoll",  "aufstellung",       "übersicht"};
// Words before a kind's word that make it a reference to another document, not a title.
constexpr std::array<std::string_view, 16> kReferring = {"zu",    "zur",    "zum",   "für",    "aus",     "von",
                                                         "vom",   "laut",   "gemäß", "ihre",   "ihrer",   "ihres",
                                                         "unser", "unsere", "unserer", "unseres"};

template <std::size_t N>
bool among(const std::array<std::string_view, N> &set, std::string_view key) {
    for (std::string_view w : set)
        if (key == w)
            return true;
    return false;
}

bool names(const TKindWords &kind, const std::string &key) {
    // A mark alone (a dash, a colon the recognition read as a word) has no key, and names
    // nothing: the tables' unused places are empty too.
    if (key.empty())
        return false;
    if (among(kind.words, key))
        return true;
    for (std::string_view ending : kind.endings)
        if (!ending.empty() && key.size() > ending.size() && key.ends_with(ending))
            return true;
    return false;
}

// A title: a short line the kind's word opens, or follows a word or two that are no reference to
// another document, and no sentence ("Rechnung Nr. 4711", "2. Mahnung", "Unverbindliches Angebot", "Betreff: Kündigung").
bool title(const TFactLine &line, std::size_t word, std::size_t maxWords = 6) {
    if (word > 2 || line.words.size() > maxWords)
        return false;
    // A kind's word with a colon and a value after it labels a field ("Rechnung: RE-2026-0042" in a
    // reminder), as "Datum:" does; the document's title is elsewhere.
    if (word + 1 < line.words.size() && line.words[word]->text.ends_with(':'))
        return false;
    // A sentence is no title.
    if (const char last = line.text.empty() ? ' ' : line.text.back(); last == '.' || last == ',' || last == '!' || last == '?')
        return false;
    for (std::size_t i = 0; i < word; ++i)
        if (among(kReferring, line.keys[i]))
            return false;
    return true;
}

// "Bescheid für 2025 über Einkommensteuer": a notice's title naming a tax.
bool taxNoticeTitle(const TFactLine &line) {
    if (line.keys.empty() || line.keys[0] != "bescheid" || !title(line, 0, 10))
        return false;
    for (const std::string &k : line.keys)
        if (k.ends_with("steuer") || k.ends_with("steuern"))
            return true;
    return false;
}

}  // namespace

std::optional<TFact> ReadKind(const std::vector<TFactLine> &lines, bool totals) {
    if (lines.empty())
        return std::nullopt;
    const int firstPage = lines.front().page;
    // The first title on the first page decides; then a letter is a letter unless it has a totals
    // table (invoices are written as letters too) or its body says it is a reminder or a notice
    // of termination; else the first kind in the order above that the first page names.
    std::optional<TFact> named, letterNamed;
    std::size_t namedRank = kKindWords.size();
    bool letter = false, otherPaper = false;
    for (const TFactLine &line : lines) {
        letter = letter || OpensLetter(line) || ClosesLetter(line);
        if (line.page != firstPage)
            continue;
        otherPaper = otherPaper || (line.keys.size() == 1 && among(kOtherPapers, line.keys[0]) && title(line, 0));
        if (taxNoticeTitle(line))
            return TFact{std::string(kKindWords[kTaxNotice].kind), "", line.page, line.BoxOfWords(0, line.words.size() - 1), "", 0.85};
        for (std::size_t w = 0; w < line.keys.size(); ++w)
            for (std::size_t k = 0; k < kKindWords.size(); ++k) {
                if (!names(kKindWords[k], line.keys[w]))
                    continue;
                TFact fact{std::string(kKindWords[k].kind), "", line.page, line.BoxOfWords(w, w), "", 0.9};
                if (title(line, w))
                    return fact;
                fact.confidence = 0.6;
                if (kKindWords[k].namesLetter && !letterNamed)
                    letterNamed = fact;
                if (k < namedRank) {
                    named = fact;
                    namedRank = k;
                }
            }
    }
    if (letter && !totals) {
        if (letterNamed)
            return letterNamed;
        return TFact{otherPaper ? "Sonstiges" : "Brief", "", firstPage, std::nullopt, "", otherPaper ? 0.5 : 0.6};
    }
    if (named)
        return named;
    if (letter)
        return TFact{"Brief", "", firstPage, std::nullopt, "", 0.5};
    return TFact{"Sonstiges", "", firstPage, std::nullopt, "", 0.2};
}

}  // namespace facts
