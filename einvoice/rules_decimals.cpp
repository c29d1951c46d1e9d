// The rules on decimal places (BR-DEC-*): amounts carry at most two places as written.
#include "einvoice/rule_findings.h"

namespace einvoice {
namespace {

// string-length(substring-after(x, '.')) <= 2, on the text as written; an absent amount holds.
bool TwoPlaces(const OptAmount &amount) {
    if (!amount)
        return true;
    const size_t point = amount->text.find('.');
    return point == std::string::npos || amount->text.size() - point - 1 <= 2;
}

void CheckAllowanceCharge(const AllowanceCharge &ac, bool lineLevel, Findings &f) {
    if (!ac.kindGiven)
        return;
    if (lineLevel) {
        f.Expect(TwoPlaces(ac.amount), ac.charge ? "BR-DEC-27" : "BR-DEC-24", ac.where);
        f.Expect(TwoPlaces(ac.baseAmount), ac.charge ? "BR-DEC-28" : "BR-DEC-25", ac.where);
    } else {
        f.Expect(TwoPlaces(ac.amount), ac.charge ? "BR-DEC-05" : "BR-DEC-01", ac.where);
        f.Expect(TwoPlaces(ac.baseAmount), ac.charge ? "BR-DEC-06" : "BR-DEC-02", ac.where);
    }
}

// CII: some VAT total in the given currency with at most two places, or one in another currency.
// (UBL's artefact compares the currency with a child of the amount itself, so there the two rules
// always hold; they are left to agree with it.)
bool CiiVatTotalPlaces(const Invoice &inv, const Text &currency) {
    bool any = false;
    for (const VatTotal &total : inv.vatTotals) {
        if (!total.amount)
            continue;
        any = true;
        const bool inCurrency = currency && total.amount->currency && *total.amount->currency == *currency;
        if (!inCurrency || total.amount->value == total.amount->value.RoundCents())
            return true;
    }
    return !any;
}

}  // namespace

void CheckDecimalRules(const Invoice &inv, Findings &f) {
    for (const AllowanceCharge &ac : inv.allowancesCharges)
        CheckAllowanceCharge(ac, false, f);
    if (inv.totals) {
        const Totals &t = *inv.totals;
        f.Expect(TwoPlaces(t.lineNetSum), "BR-DEC-09", t.where);
        f.Expect(TwoPlaces(t.allowancesSum), "BR-DEC-10", t.where);
        f.Expect(TwoPlaces(t.chargesSum), "BR-DEC-11", t.where);
        f.Expect(TwoPlaces(t.totalWithoutVat), "BR-DEC-12", t.where);
        f.Expect(TwoPlaces(t.totalWithVat), "BR-DEC-14", t.where);
        f.Expect(TwoPlaces(t.paidAmount), "BR-DEC-16", t.where);
        f.Expect(TwoPlaces(t.roundingAmount), "BR-DEC-17", t.where);
        f.Expect(TwoPlaces(t.amountDue), "BR-DEC-18", t.where);
        if (inv.syntax == Syntax::Cii) {
            f.Expect(CiiVatTotalPlaces(inv, inv.currency), "BR-DEC-13", t.where);
            f.Expect(!inv.vatCurrency || CiiVatTotalPlaces(inv, inv.vatCurrency), "BR-DEC-15", t.where);
        }
    }
    for (const VatTotal &total : inv.vatTotals)
        for (const VatBreakdown &b : total.breakdown) {
            f.Expect(TwoPlaces(b.taxableAmount), "BR-DEC-19", b.where);
            f.Expect(TwoPlaces(b.taxAmount), "BR-DEC-20", b.where);
        }
    for (const Line &line : inv.lines) {
        f.Expect(TwoPlaces(line.netAmount), "BR-DEC-23", line.where);
        for (const AllowanceCharge &ac : line.allowancesCharges)
            CheckAllowanceCharge(ac, true, f);
    }
}

}  // namespace einvoice
