#include "facts/fact_readers.h"
#include "facts/folded_words.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace facts {

namespace {

// What a number's label names: a document of a kind (its own number), a customer, a contract, a
// file reference, a tax number.
enum class TNumberOf { Document, Customer, Contract, Reference, TaxNumber, Account, Person, Other };

struct TStem {
    std::string_view stem;  // folded: "gutschrift" labels "Gutschrift-Nr.", "Gutschriftsnummer", "Gutschrift Nr."
    TNumberOf of;
    std::array<TKind, 2> kinds;  // the kinds whose own number it is (Document; unused places repeat the first)
};

constexpr std::array<TStem, 32> kStems = {{
    {"rechnung", TNumberOf::Document, {TKind::Rechnung, TKind::Mahnung}},
    {"re", TNumberOf::Document, {TKind::Rechnung, TKind::Mahnung}},
    {"gutschrift", TNumberOf::Document, {TKind::Gutschrift, TKind::Gutschrift}},
    {"mahnung", TNumberOf::Document, {TKind::Mahnung, TKind::Mahnung}},
    {"angebot", TNumberOf::Document, {TKind::Angebot, TKind::Angebot}},
    {"kv", TNumberOf::Document, {TKind::Angebot, TKind::Angebot}},
    {"kostenvoranschlag", TNumberOf::Document, {TKind::Angebot, TKind::Angebot}},
    {"auftrag", TNumberOf::Document, {TKind::Auftragsbestaetigung, TKind::Auftragsbestaetigung}},
    {"bestellung", TNumberOf::Document, {TKind::Auftragsbestaetigung, TKind::Auftragsbestaetigung}},
    {"lieferschein", TNumberOf::Document, {TKind::Lieferschein, TKind::Lieferschein}},
    {"beleg", TNumberOf::Document, {TKind::Rechnung, TKind::Gutschrift}},
    {"vertrag", TNumberOf::Contract, {TKind::Vertrag, TKind::Kuendigung}},
    {"versicherungsschein", TNumberOf::Contract, {TKind::Versicherungsschein, TKind::Versicherungsschein}},
    {"police", TNumberOf::Contract, {TKind::Versicherungsschein, TKind::Versicherungsschein}},
    {"policen", TNumberOf::Contract, {TKind::Versicherungsschein, TKind::Versicherungsschein}},
    {"versicherung", TNumberOf::Contract, {TKind::Versicherungsschein, TKind::Versicherungsschein}},
    {"vers", TNumberOf::Contract, {TKind::Versicherungsschein, TKind::Versicherungsschein}},
    {"konto", TNumberOf::Account, {TKind::Kontoauszug, TKind::Kontoauszug}},
    {"kto", TNumberOf::Account, {TKind::Kontoauszug, TKind::Kontoauszug}},
    {"personal", TNumberOf::Person, {TKind::Lohnabrechnung, TKind::Lohnabrechnung}},
    {"pers", TNumberOf::Person, {TKind::Lohnabrechnung, TKind::Lohnabrechnung}},
    {"steuer", TNumberOf::TaxNumber, {TKind::Steuerbescheid, TKind::Steuerbescheid}},
    {"st", TNumberOf::TaxNumber, {TKind::Steuerbescheid, TKind::Steuerbescheid}},
    {"kunde", TNumberOf::Customer, {TKind::Brief, TKind::Brief}},
    {"kunden", TNumberOf::Customer, {TKind::Brief, TKind::Brief}},
    {"kd", TNumberOf::Customer, {TKind::Brief, TKind::Brief}},
    {"mitglied", TNumberOf::Customer, {TKind::Brief, TKind::Brief}},
    {"mitglieds", TNumberOf::Customer, {TKind::Brief, TKind::Brief}},
    {"aktenzeichen", TNumberOf::Reference, {TKind::Bussgeldbescheid, TKind::Sonstiges}},
    {"az", TNumberOf::Reference, {TKind::Bussgeldbescheid, TKind::Sonstiges}},
    {"kassenzeichen", TNumberOf::Reference, {TKind::Bussgeldbescheid, TKind::Steuerbescheid}},
    {"geschaftszeichen", TNumberOf::Reference, {TKind::Rentenbescheid, TKind::Beitragsbescheid}},
}};

// Numbers that are no document's: a telephone's, a house's, a tax or VAT id, a register entry, an
// item's in a table.
const TFoldedWords kOtherNumbers{
    "telefonnummer", "telefon-nr", "faxnummer", "fax-nr", "mobilnummer", "handynummer", "hausnummer", "ust-idnr",
    "ustidnr", "ust-id-nr", "steuer-idnr", "identifikationsnummer", "ust-nr", "registernummer", "artikelnummer",
    "art-nr", "artnr", "seriennummer", "iban", "bic", "kennzeichen", "glaubiger-id", "mandatsreferenz",
};
const TFoldedWords kNrWords{"nr", "nummer", "no", "-nr", "nr.", "zeichen"};

// The stem a label word names, with the word itself a whole label ("Gutschriftsnummer",
// "Rechnungs-Nr.", "Az.") or one that needs "Nr." after it ("Rechnung Nr.").
struct TLabel {
    const TStem *stem = nullptr;  // none: another "...nummer" or "...-Nr."
    bool whole = false;
};

std::optional<TLabel> labelOf(std::string k, const std::string *next) {
    std::erase(k, '.');
    if (k.empty() || kOtherNumbers.Has(k))
        return std::nullopt;
    for (std::string_view other : {"telefon", "fax", "mobil", "iban", "ust-id", "steuer-id", "identifikation"})
        if (k.starts_with(other))
            return std::nullopt;
    const bool nrNext = next && kNrWords.Has(*next);
    for (const TStem &s : kStems) {
        if (!k.starts_with(s.stem))
            continue;
        const std::string_view rest = std::string_view(k).substr(s.stem.size());
        if (rest.empty() && (nrNext || s.of == TNumberOf::Reference))
            return TLabel{&s, false};
        for (std::string_view ending : {"nummer", "-nummer", "snummer", "nr", "-nr", "snr", "s-nr", "s-nummer", "-no"})
            if (rest == ending)
                return TLabel{&s, true};
    }
    if (k.size() > 6 && k.ends_with("nummer"))
        return TLabel{nullptr, true};
    if (k.size() > 3 && k.ends_with("-nr"))
        return TLabel{nullptr, true};
    if (k.ends_with("zeichen"))
        return TLabel{nullptr, true};  // "Unser Zeichen", "Geschäftszeichen"
    return std::nullopt;
}

// A document's kind named with a number right after it, one of letters, digits and dashes that is
// no year and no date ("Rechnung R-2026-0042").
std::optional<TLabel> referenceTo(const TFactLine &line, std::size_t w) {
    const std::string &next = line.words[w + 1]->text;
    const bool letters = std::any_of(next.begin(), next.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == '-'; });
    if (!letters || !std::any_of(next.begin(), next.end(), [](char c) { return c >= '0' && c <= '9'; }) || next.find('.') != std::string::npos)
        return std::nullopt;
    for (const TStem &s : kStems)
        if (s.of == TNumberOf::Document && line.keys[w] == s.stem)
            return TLabel{&s, false};
    return std::nullopt;
}

// How sure a number so labelled is the document's own, given the document's kind.
double confidenceOf(const TLabel &label, std::optional<TKind> kind) {
    if (!label.stem)
        return 0.5;
    const TStem &s = *label.stem;
    if (kind && s.kinds[0] == *kind)
        return 0.95;
    if (kind && s.kinds[1] == *kind)
        return 0.88;
    switch (s.of) {
    case TNumberOf::Document:
        return kind == TKind::Rechnung || kind == TKind::Gutschrift || kind == TKind::Mahnung ? 0.6 : 0.75;
    case TNumberOf::Contract:
        return 0.7;
    case TNumberOf::Customer:
        return 0.65;
    case TNumberOf::Reference:
        return 0.65;
    case TNumberOf::Account:
    case TNumberOf::Person:
        return 0.55;
    case TNumberOf::TaxNumber:
        return 0.4;  // the sender's own, in a letterhead or a footer
    case TNumberOf::Other:
        break;
    }
    return 0.5;
}

bool hasDigit(std::string_view s) { return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); }
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool capitals(std::string_view s) {
    return !s.empty() && s.size() <= 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string cleaned(std::string value) {
    while (!value.empty() && (value.back() == ',' || value.back() == ';' || value.back() == '.' || value.back() == ')'))
        value.pop_back();
    std::size_t b = 0;
    while (b < value.size() && (value[b] == ':' || value[b] == '('))
        ++b;
    return value.substr(b);
}

// The value starting at word `first` of line: the word, and the groups of digits that follow it
// with single blanks ("4711 0815 1126", "VS 45 123456"), kept whole; words [first, last].
// head: the value's start when it is glued to its label ("Nr.:VS" of words set too close).
std::optional<std::pair<std::string, std::size_t>> valueFrom(const TFactLine &line, std::size_t first, const std::string &head = {}) {
    std::string value = head.empty() ? cleaned(line.words[first]->text) : head;
    std::size_t last = first;
    if (!hasDigit(value) && !(capitals(value) && first + 1 < line.words.size() && allDigits(cleaned(line.words[first + 1]->text))))
        return std::nullopt;
    while (last + 1 < line.words.size() && ((value.back() >= '0' && value.back() <= '9') || (last == first && capitals(value)))) {
        const std::string next = cleaned(line.words[last + 1]->text);
        const std::string &raw = line.words[last]->text;
        if (!allDigits(next) || next.size() > 6 || raw.ends_with(',') || raw.ends_with(';') || raw.ends_with(')'))
            break;
        // A date or an amount is no group of a number.
        if (last + 2 < line.words.size() && (line.words[last + 2]->text == "€" || line.words[last + 2]->text == "EUR"))
            break;
        value += " " + next;
        ++last;
    }
    if (!hasDigit(value))
        return std::nullopt;
    return std::make_pair(value, last);
}

// The value after the label: the next word with a digit, past "Nr.", a colon or a dash.
std::optional<std::size_t> valueAfter(const TFactLine &line, std::size_t word) {
    for (std::size_t i = word + 1; i < line.words.size() && i <= word + 3; ++i) {
        const std::string &k = line.keys[i];
        if (k.empty() || kNrWords.Has(k) || k == "-")
            continue;
        if (hasDigit(k) || capitals(line.words[i]->text))
            return i;
        return std::nullopt;
    }
    return std::nullopt;
}

// A number in the document's title: "Kostenvoranschlag KV-189/26", "Rechnung Nr. 4711".
std::optional<TFact> titleNumber(const std::vector<TFactLine> &lines, std::optional<TWordAt> title) {
    if (!title)
        return std::nullopt;
    const TFactLine &line = lines[title->line];
    const std::optional<std::size_t> v = valueAfter(line, title->word);
    if (!v)
        return std::nullopt;
    const std::optional<std::pair<std::string, std::size_t>> value = valueFrom(line, *v);
    // A year names a period ("Bescheid für 2025"), not a number.
    if (!value || (allDigits(value->first) && value->first.size() == 4))
        return std::nullopt;
    return TFact{value->first, "", line.page, line.BoxOfWords(*v, value->second), "", 0.92};
}

}  // namespace

std::optional<TFact> ReadNumber(const std::vector<TFactLine> &lines, std::optional<TKind> kind, std::optional<TWordAt> title) {
    std::optional<TFact> best = titleNumber(lines, title);
    const std::vector<bool> footer = FooterLines(lines);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const TFactLine &line = lines[at];
        for (std::size_t w = 0; w < line.keys.size(); ++w) {
            // A label and its value glued into one word by a tight layout ("Versicherungsschein-Nr.:VS").
            std::string key = line.keys[w], glued;
            if (const std::size_t colon = line.words[w]->text.find(':'); colon != std::string::npos && colon + 1 < line.words[w]->text.size()) {
                key = KeyOf(line.words[w]->text.substr(0, colon));
                glued = cleaned(line.words[w]->text.substr(colon + 1));
            }
            std::optional<TLabel> label = labelOf(key, w + 1 < line.keys.size() ? &line.keys[w + 1] : nullptr);
            double weight = 1;
            if (!label && w + 1 < line.keys.size()) {
                // "unsere Rechnung R-2026-0042 ist noch offen": a document named with its number.
                label = referenceTo(line, w);
                weight = 0.9;
            }
            if (!label)
                continue;
            // The footer holds the sender's own numbers (register, tax, bank): only a number of the
            // document's own kind counts there.
            if (footer[at] && (!label->stem || !kind || label->stem->kinds[0] != *kind))
                continue;
            double confidence = confidenceOf(*label, kind) * weight;
            if (footer[at])
                confidence *= 0.6;
            std::optional<TFact> fact;
            if (!glued.empty()) {
                if (const auto value = valueFrom(line, w, glued))
                    fact = TFact{value->first, "", line.page, line.BoxOfWords(w, value->second), "", confidence};
            } else if (const std::optional<std::size_t> v = valueAfter(line, w)) {
                if (const auto value = valueFrom(line, *v))
                    fact = TFact{value->first, "", line.page, line.BoxOfWords(*v, value->second), "", confidence};
            } else if (line.words[w]->box && (w + 1 == line.words.size() || (w + 2 == line.words.size() && kNrWords.Has(line.keys[w + 1])))) {
                // A value on the label's row in another line (a recogniser's block of values), or
                // under the label (a table's head).
                const TFactBox &box = *line.words[w + 1 == line.words.size() ? w : w + 1]->box;
                if (const std::optional<TWordAt> right = NeighbourOnRow(lines, at, box, true)) {
                    if (const auto value = valueFrom(lines[right->line], right->word))
                        fact = TFact{value->first, "", line.page, lines[right->line].BoxOfWords(right->word, value->second), "", confidence};
                } else if (at + 1 < lines.size() && lines[at + 1].page == line.page) {
                    const TFactLine &below = lines[at + 1];
                    for (std::size_t i = 0; i < below.words.size() && !fact; ++i)
                        if (below.words[i]->box && SideBySide(*below.words[i]->box, *line.words[w]->box) && hasDigit(below.keys[i]))
                            fact = TFact{cleaned(below.words[i]->text), "", below.page, below.BoxOfWords(i, i), "", confidence - 0.05};
                }
            }
            if (fact && !fact->value.empty() && (!best || fact->confidence > best->confidence))
                best = std::move(fact);
        }
    }
    return best;
}

}  // namespace facts
