// Whether the pages show the invoice the XML holds: the number and the amount due, found as
// whole tokens, so "1.439,90" is not found inside "11.439,90" nor "R-1" inside "R-12".
#include "einvoice/page_agreement.h"

#include "einvoice/invoice_text.h"
#include "einvoice/read_support.h"

#include <cctype>
#include <string>
#include <vector>

namespace einvoice {
namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80); }

// `needle` in `text` with no word character right before or after it. For a number, a separator
// followed by a digit continues it too ("1.439,90" is part of "1.439,905").
bool HasToken(const std::string &text, const std::string &needle, bool number) {
    if (needle.empty())
        return false;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        const size_t end = at + needle.size();
        const bool before = at > 0 && (IsWordChar(text[at - 1]) ||
                                       (number && at > 1 && (text[at - 1] == '.' || text[at - 1] == ',') && std::isdigit(static_cast<unsigned char>(text[at - 2]))));
        const bool after = end < text.size() && (IsWordChar(text[end]) ||
                                                 (number && end + 1 < text.size() && (text[end] == '.' || text[end] == ',') &&
                                                  std::isdigit(static_cast<unsigned char>(text[end + 1]))));
        if (!before && !after)
            return true;
    }
    return false;
}

// The ways a page writes the amount: German with and without grouping, plain, and as the XML wrote it.
std::vector<std::string> AmountForms(const Amount &amount) {
    const Decimal value = amount.value.Abs();
    std::vector<std::string> forms = {GermanNumber(value, 2), value.ToString(2)};
    std::string ungrouped = forms.front();
    std::erase(ungrouped, '.');
    forms.push_back(ungrouped);
    std::string written = NormalizeSpace(amount.text);
    if (!written.empty() && (written.front() == '-' || written.front() == '+'))
        written.erase(0, 1);
    forms.push_back(written);
    return forms;
}

bool IsDigitWord(const std::string &word) { return word.size() == 1 && std::isdigit(static_cast<unsigned char>(word[0])); }

// Whether a line shows the value: inside one word as a whole token, or spelled by neighbouring
// words of one or two characters each (glyphs placed one by one), with no such digit right before
// or after them (nor a separator and a digit after: "1.439,90" is not shown by "1.439,905").
bool LineShows(const std::vector<std::string> &words, const std::string &line, const std::string &value) {
    if (value.empty())
        return false;
    if (HasToken(line, value, true))
        return true;
    for (size_t first = 0; first < words.size(); ++first) {
        std::string joined;
        for (size_t last = first; last < words.size() && words[last].size() <= 2 && joined.size() < value.size(); ++last) {
            joined += words[last];
            if (joined != value || last == first)
                continue;
            const bool before = first > 0 && IsDigitWord(words[first - 1]);
            const bool after = last + 1 < words.size() &&
                               (IsDigitWord(words[last + 1]) ||
                                ((words[last + 1] == "." || words[last + 1] == ",") && last + 2 < words.size() && IsDigitWord(words[last + 2])));
            if (!before && !after)
                return true;
        }
    }
    return false;
}

}  // namespace

std::optional<Finding> CheckPageAgreement(const Invoice &invoice, const PageLines &lines) {
    const std::string number = Normalized(invoice.number);
    const OptAmount &due = invoice.totals ? invoice.totals->amountDue : OptAmount();
    const std::vector<std::string> amounts = due ? AmountForms(*due) : std::vector<std::string>();
    bool numberShown = false;
    bool amountShown = false;
    for (const std::vector<std::string> &words : lines) {
        std::string line;
        for (const std::string &word : words)
            line += (line.empty() ? "" : " ") + word;
        numberShown = numberShown || LineShows(words, line, number);
        for (const std::string &form : amounts)
            amountShown = amountShown || LineShows(words, line, form);
    }
    std::vector<std::string> missing;
    if (!numberShown)
        missing.push_back("Rechnungsnummer (BT-1)");
    if (!amountShown)
        missing.push_back("fälliger Betrag (BT-115)");
    if (missing.empty())
        return std::nullopt;
    std::string where = "auf der Seite fehlt: " + missing.front();
    if (missing.size() > 1)
        where += ", " + missing.back();
    return Finding{std::string(kPageDisagreementId), Flag::Warning, std::string(kPageDisagreementText), where};
}

}  // namespace einvoice
