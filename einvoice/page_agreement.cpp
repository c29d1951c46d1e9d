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

// Runs of white space made one space: the text funnel breaks lines and spaces words as the page lays them.
std::string Spaced(std::string_view text) { return NormalizeSpace(text); }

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

}  // namespace

std::optional<Finding> CheckPageAgreement(const Invoice &invoice, std::string_view pageText) {
    const std::string page = Spaced(pageText);
    std::vector<std::string> missing;
    const std::string number = Normalized(invoice.number);
    if (!HasToken(page, number, false))
        missing.push_back("Rechnungsnummer (BT-1)");
    const OptAmount &due = invoice.totals ? invoice.totals->amountDue : OptAmount();
    bool amountShown = false;
    if (due)
        for (const std::string &form : AmountForms(*due))
            amountShown = amountShown || HasToken(page, form, true);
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
