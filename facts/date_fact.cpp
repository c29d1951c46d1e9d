#include "facts/date_reading.h"
#include "facts/fact_readers.h"

#include <array>
#include <string_view>

namespace facts {

namespace {

// What a word before a date says of it.
enum class TLabel { None, Own, Other };

// Dates of something else than the document: delivery, due date, birth, periods, a letter answered.
constexpr std::array<std::string_view, 24> kOtherDates = {
    "lieferdatum",  "leistungsdatum", "fälligkeitsdatum", "fälligkeit", "fällig",      "zahlbar",
    "geburtsdatum", "geboren",        "buchungsdatum",    "valuta",     "wertstellung", "lieferung",
    "leistungszeitraum", "zeitraum",  "bis",              "gültig",     "schreiben",   "bestelldatum",
    "auftragsdatum", "eingangsdatum", "zustelldatum",     "lastschrift", "abbuchung",  "ab",
};

TLabel labelOf(const std::string &key) {
    for (std::string_view other : kOtherDates)
        if (key == other)
            return TLabel::Other;
    if (key.ends_with("datum") || key == "ausgestellt" || key == "erstellt")
        return TLabel::Own;
    return TLabel::None;
}

// The nearest label among the few words before the date.
TLabel labelBefore(const TFactLine &line, std::size_t word) {
    for (std::size_t back = 1; back <= 4 && back <= word; ++back)
        if (const TLabel l = labelOf(line.keys[word - back]); l != TLabel::None)
            return l;
    return TLabel::None;
}

// A label in the line above that stands over the date (a table's head), or that ends that line.
TLabel labelAbove(const std::vector<TFactLine> &lines, std::size_t at, const std::optional<TFactBox> &box) {
    if (at == 0 || lines[at - 1].page != lines[at].page)
        return TLabel::None;
    const TFactLine &above = lines[at - 1];
    for (std::size_t i = 0; i < above.keys.size(); ++i) {
        const TLabel l = labelOf(above.keys[i]);
        if (l == TLabel::None)
            continue;
        const bool over = box && above.words[i]->box ? SideBySide(*box, *above.words[i]->box) : i + 1 == above.keys.size();
        if (over)
            return l;
    }
    return TLabel::None;
}

// "Berlin, 14.12.2026", "München, den 3. März 2026": a place and a comma, the date ending the line.
bool letterheadLine(const TFactLine &line, const TDateMatch &date) {
    if (date.end != line.lower.size() && line.lower.find_first_not_of(" .", date.end) != std::string::npos)
        return false;
    const std::size_t word = line.WordAt(date.begin);
    if (word == 0 || word > 4)
        return false;
    std::size_t comma = word;
    if (line.keys[word - 1] == "den" || line.keys[word - 1] == "am")
        --comma;
    if (comma == 0 || !line.words[comma - 1]->text.ends_with(','))
        return false;
    for (std::size_t i = 0; i < comma; ++i)
        for (const char c : line.keys[i])
            if (c >= '0' && c <= '9')
                return false;
    return true;
}

}  // namespace

std::optional<TFact> ReadDate(const std::vector<TFactLine> &lines, int latestYear) {
    std::optional<TFact> best;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const TFactLine &line = lines[at];
        for (const TDateMatch &date : DatesInLine(line.lower, latestYear)) {
            const std::optional<TFactBox> box = line.BoxOf(date.begin, date.end, true);
            const std::size_t word = line.WordAt(date.begin);
            TLabel label = labelBefore(line, word);
            if (label == TLabel::None)
                label = labelAbove(lines, at, box);
            double confidence = 0.6;
            if (label == TLabel::Own)
                confidence = 0.95;
            else if (label == TLabel::Other)
                confidence = 0.3;
            else if (letterheadLine(line, date))
                confidence = 0.85;
            if (!best || confidence > best->confidence)
                best = TFact{date.iso, "", line.page, box, "", confidence};
        }
    }
    return best;
}

}  // namespace facts
