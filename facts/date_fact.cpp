#include "facts/date_reading.h"
#include "facts/fact_readers.h"
#include "facts/folded_words.h"

#include <algorithm>
#include <string_view>

namespace facts {

namespace {

// What a word before a date says of it.
enum class TLabel { None, Own, Weak, Other };

// Dates of something else than the document: delivery, due date, birth, periods, a start, a letter
// answered.
const TFoldedWords kOtherDates{
    "lieferdatum",   "leistungsdatum", "fälligkeitsdatum", "fälligkeit", "fällig",       "zahlbar",     "geburtsdatum",
    "geboren",       "geb",            "buchungsdatum",    "valuta",     "wertstellung", "lieferung",   "leistungszeitraum",
    "zeitraum",      "bis",            "gültig",           "schreiben",  "bestelldatum", "auftragsdatum", "eingangsdatum",
    "zustelldatum",  "lastschrift",    "abbuchung",        "ab",         "beginnt",      "beginn",      "versicherungsbeginn",
    "mietbeginn",    "eintritt",       "eintrittsdatum",   "austritt",   "ende",         "endet",       "erklärung",
    "steuererklärung", "abschlagszahlung", "kontostand",   "tatzeit",    "tattag",       "um",
    "zeichen",       "vorgang",
};
// "vom": the date of the thing named before it, which may be the document or another one.
const TFoldedWords kWeakDates{"vom", "am"};
const TFoldedWords kOwnDates{"ausgestellt", "erstellt", "stand", "ausgabe", "druckdatum", "version", "fassung"};

TLabel labelOf(const std::string &key, std::optional<TKind> kind) {
    // A delivery note is dated by its delivery.
    if (kind == TKind::Lieferschein && key == "lieferdatum")
        return TLabel::Own;
    if (kOtherDates.Has(key))
        return TLabel::Other;
    if (kWeakDates.Has(key))
        return TLabel::Weak;
    if (key.ends_with("datum") || kOwnDates.Has(key))
        return TLabel::Own;
    return TLabel::None;
}

// The nearest label among the few words before the date; "vom" and "am" take what the word before
// them says ("Ihr Schreiben vom": another paper's date; "Erstellt am": the document's).
TLabel labelBefore(const TFactLine &line, std::size_t word, std::optional<TKind> kind) {
    for (std::size_t back = 1; back <= 4 && back <= word; ++back) {
        const TLabel l = labelOf(line.keys[word - back], kind);
        // "vom" and "am" speak of the date right after them only ("Frankfurt am Main, 18.01.2024").
        if (l == TLabel::None || (l == TLabel::Weak && back > 1))
            continue;
        if (l == TLabel::Weak && back < word)
            if (const TLabel before = labelOf(line.keys[word - back - 1], kind); before == TLabel::Own || before == TLabel::Other)
                return before;
        return l;
    }
    return TLabel::None;
}

// A label in the line above that stands over the date (a table's head), or that ends that line.
TLabel labelAbove(const std::vector<TFactLine> &lines, std::size_t at, const std::optional<TFactBox> &box, std::optional<TKind> kind) {
    if (at == 0 || lines[at - 1].page != lines[at].page)
        return TLabel::None;
    const TFactLine &above = lines[at - 1];
    for (std::size_t i = 0; i < above.keys.size(); ++i) {
        const TLabel l = labelOf(above.keys[i], kind);
        if (l == TLabel::None)
            continue;
        const bool over = box && above.words[i]->box ? SideBySide(*box, *above.words[i]->box) : i + 1 == above.keys.size();
        if (over)
            return l;
    }
    return TLabel::None;
}

// A label left of the date on its row in another line: the recogniser read the info block's
// labels and values as blocks of their own.
TLabel labelOnRow(const std::vector<TFactLine> &lines, std::size_t at, const std::optional<TFactBox> &box, std::optional<TKind> kind) {
    if (!box)
        return TLabel::None;
    const std::optional<TWordAt> left = NeighbourOnRow(lines, at, *box, false);
    return left ? labelOf(lines[left->line].keys[left->word], kind) : TLabel::None;
}

// "Berlin, 14.12.2026", "München, den 3. März 2026": a place and a comma before the date, which
// ends the line or is followed by the other party's place and date.
bool placeAndDate(const TFactLine &line, const TDateMatch &date) {
    const std::size_t word = line.WordAt(date.begin);
    if (word == 0)
        return false;
    std::size_t comma = word;
    if (line.keys[word - 1] == "den" || line.keys[word - 1] == "am")
        --comma;
    if (comma == 0 || !line.words[comma - 1]->text.ends_with(','))
        return false;
    for (const char c : line.keys[comma - 1])
        if (c >= '0' && c <= '9')
            return false;
    return true;
}

// A place and date opening the page's top lines (under the letterhead) or standing alone.
bool letterheadLine(const TFactLine &line, const TDateMatch &date) {
    if (date.end != line.lower.size() && line.lower.find_first_not_of(" .", date.end) != std::string::npos)
        return false;
    const std::size_t word = line.WordAt(date.begin);
    if (word == 0 || word > 4 || !placeAndDate(line, date))
        return false;
    for (std::size_t i = 0; i + 1 < word; ++i)
        for (const char c : line.keys[i])
            if (c >= '0' && c <= '9')
                return false;
    return true;
}

struct TCandidate {
    TFact fact;
    bool placed = false;  // a place-and-date pair
    std::size_t line = 0;
};

// A contract is dated when it is signed: the last place-and-date pair, the later of two on a line.
std::optional<TFact> signingDate(const std::vector<TCandidate> &candidates) {
    const TCandidate *last = nullptr;
    for (const TCandidate &c : candidates)
        if (c.placed && (!last || c.line > last->line || (c.line == last->line && c.fact.value > last->fact.value)))
            last = &c;
    if (!last)
        return std::nullopt;
    TFact fact = last->fact;
    fact.confidence = 0.9;
    return fact;
}

}  // namespace

std::optional<TFact> ReadDate(const std::vector<TFactLine> &lines, int latestYear, std::optional<TKind> kind) {
    std::vector<TCandidate> candidates;
    const int firstPage = lines.empty() ? 0 : lines.front().page;
    // A title page: a first page of a few lines before others (a manual, a report), dated on it.
    const std::size_t onFirst = static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const TFactLine &l) { return l.page == firstPage; }));
    const bool titlePage = onFirst <= 12 && onFirst < lines.size();
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const TFactLine &line = lines[at];
        for (const TDateMatch &date : DatesInLine(line.lower, latestYear)) {
            const std::optional<TFactBox> box = line.BoxOf(date.begin, date.end, true);
            const std::size_t word = line.WordAt(date.begin);
            TLabel label = labelBefore(line, word, kind);
            if (label == TLabel::None)
                label = labelAbove(lines, at, box, kind);
            if (label == TLabel::None && word == 0)
                label = labelOnRow(lines, at, box, kind);
            double confidence = 0.55;
            if (label == TLabel::Own)
                confidence = 0.95;
            else if (label == TLabel::Other)
                confidence = 0.25;
            else if (label == TLabel::Weak)
                confidence = 0.45;
            else if (letterheadLine(line, date))
                confidence = 0.9;
            else if (date.begin > 0 && line.lower[date.begin - 1] == '/')
                confidence = 0.45;  // the tail of a reference ("80101911/26.06.2025")
            else if (line.words.size() <= 4 && line.page == firstPage && !OpensLetter(line))
                confidence = titlePage ? 0.88 : 0.7;  // a short line of the first page: a title page's date, a form's head
            // A later page's date is rarely the document's own.
            if (line.page != firstPage)
                confidence *= 0.85;
            candidates.push_back({TFact{date.iso, "", line.page, box, "", confidence}, placeAndDate(line, date), at});
        }
    }
    if (kind == TKind::Vertrag)
        if (std::optional<TFact> signed_ = signingDate(candidates))
            return signed_;
    std::optional<TFact> best;
    std::size_t sure = 0;
    for (const TCandidate &c : candidates) {
        if (!best || c.fact.confidence > best->confidence)
            best = c.fact;
        sure += c.fact.confidence >= 0.5;
    }
    // Several dates and none labelled or placed as the document's: a guess among them.
    if (best && best->confidence < 0.6 && sure > 1)
        best->confidence = 0.4;
    return best;
}

}  // namespace facts
