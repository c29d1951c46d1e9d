#include "facts/fact_readers.h"
#include "facts/folded_words.h"

#include <array>
#include <string_view>

namespace facts {

namespace {

struct TKindWords {
    TKind kind;
    TFoldedWords words;    // whole words
    TFoldedWords endings;  // or a compound's last part ("Stromrechnung")
    bool namesLetter;      // a letter whose body says the word is of this kind ("unsere zweite Mahnung")
};

// In the order a document mentioning several is taken: a reminder names the invoice it reminds
// of, a payslip its "Abrechnung", an invoice the contract it bills.
const TKindWords kKindWords[] = {
    {TKind::Mahnung, {"mahnung", "zahlungserinnerung", "mahnbescheid"}, {"mahnung"}, true},
    {TKind::Gutschrift, {"gutschrift", "gutschriftsanzeige"}, {}, false},
    {TKind::Kuendigung, {"kündigung", "kündigungsbestätigung", "kündigungsschreiben"}, {"kündigung"}, true},
    {TKind::Auftragsbestaetigung, {"auftragsbestätigung", "bestellbestätigung"}, {}, false},
    {TKind::Lieferschein, {"lieferschein"}, {}, false},
    {TKind::Angebot, {"angebot", "kostenvoranschlag", "kostenangebot"}, {}, false},
    {TKind::Lohnabrechnung,
     {"lohnabrechnung", "gehaltsabrechnung", "entgeltabrechnung", "verdienstabrechnung", "bezügeabrechnung", "bezügemitteilung"},
     {"bezüge", "lohnabrechnung", "gehaltsabrechnung"},
     false},
    {TKind::Kontoauszug, {"kontoauszug", "depotauszug", "kontoabschluss"}, {}, false},
    {TKind::Steuerbescheid, {}, {"steuerbescheid"}, false},
    {TKind::Bussgeldbescheid, {"bußgeldbescheid"}, {"bußgeldbescheid"}, false},
    {TKind::Rentenbescheid, {"rentenbescheid"}, {"rentenbescheid"}, false},
    {TKind::Beitragsbescheid, {"beitragsbescheid"}, {"beitragsbescheid"}, false},
    {TKind::Versicherungsschein, {"versicherungsschein", "police", "versicherungspolice"}, {"versicherungsschein", "police"}, false},
    {TKind::Rechnung, {"rechnung", "liquidation"}, {"rechnung", "liquidation"}, false},
    {TKind::Vertrag, {"vertrag"}, {"vertrag"}, false},
};

// What a notice ("Bescheid für 2025 über Einkommensteuer") is about, by the words of its title.
struct TNoticeWords {
    TKind kind;
    TFoldedWords endings;
};
const TNoticeWords kNotices[] = {
    {TKind::Steuerbescheid, {"steuer", "steuern"}},
    {TKind::Bussgeldbescheid, {"bußgeld", "geldbuße", "verwarnungsgeld"}},
    {TKind::Rentenbescheid, {"rente", "renten"}},
    {TKind::Beitragsbescheid, {"beitrag", "beiträge", "beiträgen", "beitrags"}},
};

// A title of its own naming a kind of paper none of the kinds above is ("Mitteilung", "Hinweis"):
// a letter so titled is something else than a letter.
const TFoldedWords kOtherPapers{"mitteilung",   "hinweis",          "hinweise", "information", "informationsblatt", "merkblatt",
                                "bescheinigung", "benachrichtigung", "nachweis", "protokoll",   "aufstellung",       "übersicht"};
// Words before a kind's word that make it a reference to another document, not a title.
const TFoldedWords kReferring{"zu",  "zur",  "zum",   "für",    "aus",     "von",    "vom",   "laut",
                              "gemäß", "ihre", "ihrer", "ihres", "unser", "unsere", "unserer", "unseres"};
// Words a title's second line starts with ("Bescheid für 2025" / "über Einkommensteuer").
const TFoldedWords kTitleGoesOn{"über", "für", "zur", "zum", "der", "des", "vom"};

bool names(const TKindWords &kind, const std::string &key) {
    // A mark alone (a dash, a colon the recognition read as a word) has no key, and names nothing.
    if (key.empty())
        return false;
    return kind.words.Has(key) || kind.endings.Ends(key);
}

// A title: a short line the kind's word opens, or follows a word or two that are no reference to
// another document, and no sentence ("Rechnung Nr. 4711", "2. Mahnung", "Unverbindliches Angebot", "Betreff: Kündigung").
bool titleLine(const TFactLine &line, std::size_t word, std::size_t maxWords = 6) {
    if (word > 2 || line.words.size() > maxWords)
        return false;
    // A kind's word in a label ending in a colon, with a value after it, labels a field
    // ("Rechnung: RE-2026-0042", "Rechnung vom: 08.10.2024" in a reminder), as "Datum:" does; the
    // document's title is elsewhere.
    for (std::size_t j = word; j + 1 < line.words.size(); ++j)
        if (line.words[j]->text.ends_with(':'))
            return false;
    // A sentence is no title, nor a label ending in a colon ("Rechnung vom:").
    if (const char last = line.text.empty() ? ' ' : line.text.back(); last == '.' || last == ',' || last == '!' || last == '?' || last == ':')
        return false;
    for (std::size_t i = 0; i < word; ++i)
        if (kReferring.Has(line.keys[i]))
            return false;
    return true;
}

// "Bescheid für 2025 über Einkommensteuer", also over two lines: a notice's title naming what it
// is about; none when it names nothing known.
std::optional<TKind> noticeTitle(const TFactLine &line, const TFactLine *next) {
    if (line.keys.empty() || line.keys[0] != "bescheid" || line.words.size() > 12)
        return std::nullopt;
    const auto about = [](const TFactLine &l) -> std::optional<TKind> {
        for (const std::string &k : l.keys)
            for (const TNoticeWords &n : kNotices)
                if (n.endings.Ends(k))
                    return n.kind;
        return std::nullopt;
    };
    if (std::optional<TKind> kind = about(line))
        return kind;
    if (next && next->page == line.page && !next->keys.empty() && kTitleGoesOn.Has(next->keys[0]) && next->words.size() <= 12)
        return about(*next);
    return std::nullopt;
}

TFact kindFact(TKind kind, const TFactLine &line, std::optional<TFactBox> box, double confidence) {
    return TFact{KindName(kind), "", line.page, box, "", confidence};
}

}  // namespace

std::optional<TFact> ReadKind(const std::vector<TFactLine> &lines, bool totals, std::optional<TWordAt> *title) {
    if (lines.empty())
        return std::nullopt;
    const int firstPage = lines.front().page;
    // The first title on the first page decides; then a letter is a letter unless it has a totals
    // table (invoices are written as letters too) or its body says it is a reminder or a notice
    // of termination; else the first kind in the order above that the first page names.
    std::optional<TFact> named, letterNamed;
    std::size_t namedRank = std::size(kKindWords);
    bool letter = false, otherPaper = false;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const TFactLine &line = lines[at];
        letter = letter || OpensLetter(line) || ClosesLetter(line);
        if (line.page != firstPage)
            continue;
        otherPaper = otherPaper || (line.keys.size() == 1 && kOtherPapers.Has(line.keys[0]) && titleLine(line, 0));
        if (const std::optional<TKind> notice = noticeTitle(line, at + 1 < lines.size() ? &lines[at + 1] : nullptr))
            return kindFact(*notice, line, line.BoxOfWords(0, line.words.size() - 1), 0.9);
        // The title names the kind ranked first among those its words name ("Abrechnung der
        // Brutto/Netto-Bezüge" is a payslip, not an invoice).
        std::optional<TFact> inTitle;
        std::size_t titleRank = std::size(kKindWords), titleWord = 0;
        for (std::size_t w = 0; w < line.keys.size(); ++w)
            for (std::size_t k = 0; k < std::size(kKindWords); ++k) {
                if (!names(kKindWords[k], line.keys[w]))
                    continue;
                if (titleLine(line, w) && k < titleRank) {
                    inTitle = kindFact(kKindWords[k].kind, line, line.BoxOfWords(w, w), 0.92);
                    titleRank = k;
                    titleWord = w;
                }
                const TFact fact = kindFact(kKindWords[k].kind, line, line.BoxOfWords(w, w), 0.6);
                if (kKindWords[k].namesLetter && !letterNamed)
                    letterNamed = fact;
                if (k < namedRank) {
                    named = fact;
                    namedRank = k;
                }
            }
        if (inTitle) {
            if (title)
                *title = TWordAt{at, titleWord};
            return inTitle;
        }
    }
    if (letter && !totals) {
        if (letterNamed)
            return letterNamed;
        return TFact{KindName(otherPaper ? TKind::Sonstiges : TKind::Brief), "", firstPage, std::nullopt, "", otherPaper ? 0.5 : 0.6};
    }
    if (named)
        return named;
    if (letter)
        return TFact{KindName(TKind::Brief), "", firstPage, std::nullopt, "", 0.5};
    return TFact{KindName(TKind::Sonstiges), "", firstPage, std::nullopt, "", 0.2};
}

}  // namespace facts
