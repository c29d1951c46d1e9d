#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The facts a query asks for by name: "absender:Telekom", "art:rechnung", "datum:2026-11",
// "datum:2026-01..2026-03", "betrag:>100", "nummer:4711", "iban:DE89...".
namespace search {

// A document's fact asked for by name ("absender:Telekom", "datum:2026-01..2026-03", "betrag:>100").
struct TFieldFilter {
    enum class TMatch {
        Contains,  // the fact's folded text holds text (sender, number, IBAN)
        Starts,    // the fact's folded text starts with text (kind)
        Range,     // from..to inclusive, either open when empty: ISO date prefixes, or amounts in cents
    };
    std::string field;  // the fact's key: date, sender, kind, amount, number, iban
    TMatch match = TMatch::Contains;
    std::string text;       // folded as the index folds words
    std::vector<std::string> also;  // Contains: other folded texts that match as well (a joined sender's names)
    std::string from, to;   // Range
    friend bool operator==(const TFieldFilter &, const TFieldFilter &) = default;
};

// The filter a typed name and value ask for; nullopt when the name is no field's or the value
// means nothing for it (then the text is searched as words).
std::optional<TFieldFilter> FieldFilterOf(std::string_view name, std::string_view value);

// A fact's text folded as the index folds words (case, accents, ß; words joined by one blank), so
// that a stored fact and a typed value meet.
std::string FoldedFact(std::string_view text);

// The senders the user joined (each name and the name it is shown as) asked for as one: a sender
// filter that one of a group's names matches matches every name of the group.
void JoinSenderFilters(std::vector<TFieldFilter> &fields, const std::map<std::string, std::string> &aliases);

// Takes the fields out of typed: each one found goes into fields, its text becomes blanks.
std::string TakeFields(std::string_view typed, std::vector<TFieldFilter> &fields);

}  // namespace search
