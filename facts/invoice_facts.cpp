/*
 * Turns a parsed e-invoice into document facts, each tagged with its business term and confidence
 * 1.0. It takes the issue date, the seller, the kind, the amount, the number and the first valid
 * IBAN from the invoice's fields, and passes the result to Tidy.
 */
#include "facts/invoice_facts.h"

#include "einvoice/invoice.h"
#include "facts/date_reading.h"
#include "facts/iban.h"

#include <string_view>

namespace facts {

namespace {

// These facts have page 0 and no box, since they come from the invoice's data rather than from a
// read page.
TFact fromTerm(std::string value, const char *term) { return TFact{std::move(value), "", 0, std::nullopt, term, 1.0}; }

bool isoDate(const std::string &d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9')
            return false;
    // The digit check above means stoi sees only digits. "2024-02-30" has the right shape but
    // fails IsCalendarDay.
    return IsCalendarDay(std::stoi(d.substr(0, 4)), std::stoi(d.substr(5, 2)), std::stoi(d.substr(8, 2)));
}

std::optional<TFact> amountOf(const einvoice::OptAmount &amount, const einvoice::Text &currency, const char *term) {
    if (!amount)
        return std::nullopt;
    TFact fact = fromTerm(amount->value.RoundCents().ToString(2), term);
    // The amount's own currency comes first, then the invoice's, and otherwise the currency is
    // left empty.
    fact.currency = amount->currency.value_or(currency.value_or(""));
    return fact;
}

}  // namespace

const char *KindOfTypeCode(const std::string &code) {
    for (std::string_view credit : {"381", "261", "262", "296", "308", "396", "420", "458", "532"})
        if (code == credit)
            return "Gutschrift";
    return "Rechnung";
}

TDocumentFacts InvoiceFacts(const einvoice::Invoice &invoice) {
    TDocumentFacts out;
    if (invoice.issueDate && isoDate(*invoice.issueDate))
        out.date = fromTerm(*invoice.issueDate, "BT-2");
    if (invoice.seller) {
        if (invoice.seller->name && !invoice.seller->name->empty())
            out.sender = fromTerm(*invoice.seller->name, "BT-27");
        else if (invoice.seller->tradingName && !invoice.seller->tradingName->empty())
            out.sender = fromTerm(*invoice.seller->tradingName, "BT-28");
    }
    const bool creditNote = invoice.syntax == einvoice::Syntax::UblCreditNote;
    // A UBL credit note is a Gutschrift whatever its type code says. A missing code counts as
    // "380", which is not in the credit list, so it gives Rechnung.
    out.kind = fromTerm(creditNote ? "Gutschrift" : KindOfTypeCode(invoice.typeCode.value_or("380")), "BT-3");
    if (invoice.totals) {
        // The amount due is preferred, and the total with VAT is used only when there is no amount
        // due.
        out.amount = amountOf(invoice.totals->amountDue, invoice.currency, "BT-115");
        if (!out.amount)
            out.amount = amountOf(invoice.totals->totalWithVat, invoice.currency, "BT-112");
    }
    if (invoice.number && !invoice.number->empty())
        out.number = fromTerm(*invoice.number, "BT-1");
    for (const einvoice::PaymentInstructions &p : invoice.payments)
        for (const einvoice::CreditTransfer &t : p.creditTransfers) {
            if (out.iban || !t.accountId)
                continue;
            // Blanks are removed so that a grouped IBAN such as "DE89 3704 …" is checked as one
            // string. Only the first account that passes is kept.
            std::string account;
            for (const char c : *t.accountId)
                if (c != ' ')
                    account += c;
            if (IsIban(account))
                out.iban = fromTerm(account, "BT-84");
        }
    Tidy(out);
    return out;
}

}  // namespace facts
