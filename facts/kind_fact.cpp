#include "facts/fact_readers.h"

#include <array>
#include <string_view>

namespace facts {

namespace {

struct TKindWords {
    std::string_view kind;
    std::array<std::string_view, 5> words;  // whole words
    std::string_view ending;                // or a compound's last part ("Stromrechnung")
};

// In the order a document mentioning several is taken: a reminder names the invoice it reminds
// of, an invoice the contract it bills.
constexpr std::array<TKindWords, 12> kKindWords = {{
    {"Mahnung", {"mahnung", "zahlungserinnerung", "mahnbescheid", "", ""}, "mahnung"},
    {"Gutschrift", {"gutschrift", "gutschriftsanzeige", "", "", ""}, ""},
    {"Kündigung", {"kündigung", "kündigungsbestätigung", "kündigungsschreiben", "", ""}, ""},
    {"Auftragsbestätigung", {"auftragsbestätigung", "bestellbestätigung", "", "", ""}, ""},
    {"Lieferschein", {"lieferschein", "", "", "", ""}, ""},
    {"Angebot", {"angebot", "kostenvoranschlag", "", "", ""}, ""},
    {"Lohnabrechnung", {"lohnabrechnung", "gehaltsabrechnung", "entgeltabrechnung", "verdienstabrechnung", "bezügeabrechnung"}, ""},
    {"Kontoauszug", {"kontoauszug", "", "", "", ""}, ""},
    {"Steuerbescheid", {"steuerbescheid", "", "", "", ""}, "steuerbescheid"},
    {"Versicherungsschein", {"versicherungsschein", "police", "versicherungspolice", "", ""}, ""},
    {"Rechnung", {"rechnung", "", "", "", ""}, "rechnung"},
    {"Vertrag", {"vertrag", "", "", "", ""}, "vertrag"},
}};

bool names(const TKindWords &kind, const std::string &key) {
    for (std::string_view w : kind.words)
        if (!w.empty() && key == w)
            return true;
    return !kind.ending.empty() && key.size() > kind.ending.size() && key.ends_with(kind.ending);
}

// A title: the kind's word opens a short line ("Rechnung", "Rechnung Nr. 4711", "Mahnung").
bool title(const TFactLine &line, std::size_t word) { return word == 0 && line.words.size() <= 5; }

}  // namespace

std::optional<TFact> ReadKind(const std::vector<TFactLine> &lines) {
    if (lines.empty())
        return std::nullopt;
    const int firstPage = lines.front().page;
    // The first title on the first page decides; else the first kind in the order above that the
    // first page names.
    std::optional<TFact> named;
    std::size_t namedRank = kKindWords.size();
    bool letter = false;
    for (const TFactLine &line : lines) {
        if (line.page != firstPage)
            break;
        letter = letter || line.lower.find("sehr geehrte") != std::string::npos;
        for (std::size_t w = 0; w < line.keys.size(); ++w)
            for (std::size_t k = 0; k < kKindWords.size(); ++k) {
                if (!names(kKindWords[k], line.keys[w]))
                    continue;
                TFact fact{std::string(kKindWords[k].kind), "", line.page, line.BoxOfWords(w, w), "", 0.9};
                if (title(line, w))
                    return fact;
                if (k < namedRank) {
                    fact.confidence = 0.6;
                    named = fact;
                    namedRank = k;
                }
            }
    }
    if (named)
        return named;
    if (letter)
        return TFact{"Brief", "", firstPage, std::nullopt, "", 0.5};
    return TFact{"Sonstiges", "", firstPage, std::nullopt, "", 0.2};
}

}  // namespace facts
