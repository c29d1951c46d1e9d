// The core rules (BR-01 … BR-65) and the conditional ones (BR-CO-*), after the standard's artefacts.
#include "einvoice/rule_findings.h"

#include <string_view>

namespace einvoice {
namespace {

// ISO 3166-1 alpha-2 plus the prefixes the VAT systems use (EL for Greece, XI for Northern Ireland, 1A for Kosovo).
constexpr std::string_view kVatPrefixes =
    " 1A AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY BZ"
    " CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH EL ER ES ET FI FJ FK FM FO"
    " FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM"
    " JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ"
    " MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE"
    " RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT"
    " TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS XI YE YT ZA ZM ZW ";

// Compares the first two characters exactly as written, with no trimming or case change. For
// example, "DE123456789" finds " DE ", while "de123…" and " DE…" do not.
bool HasVatPrefix(const std::string &vatId) {
    if (vatId.size() < 2)
        return false;
    return kVatPrefixes.find(" " + vatId.substr(0, 2) + " ") != std::string_view::npos;
}

// Credit transfer means are codes 30 and 58, compared after Normalized.
bool IsCreditTransfer(const PaymentInstructions &payment) {
    const std::string code = Normalized(payment.meansCode);
    return code == "30" || code == "58";
}

// A category with the VAT scheme whose code element is present (it may be empty).
bool HasVatCode(const std::optional<VatCategory> &category) {
    // The code element only has to exist, so an empty code still counts as present here.
    return category && category->vatScheme && category->code.has_value();
}

// `order` fires when the end sorts before the start as normalized text. That is a plain string
// comparison, which orders dates of equal fixed-width form. `filled` needs a start or an end; only
// the invoice period (BR-CO-19) also accepts a description code alone.
void CheckPeriod(const Period &period, Findings &f, std::string_view order, std::string_view filled) {
    if (period.start && period.end)
        f.Expect(NormalizeSpace(*period.end) >= NormalizeSpace(*period.start), order, period.where);
    f.Expect(period.start || period.end || (filled == "BR-CO-19" && period.descriptionCode), filled, period.where);
}

// An entry whose kind is unknown is skipped, because the charge flag chooses every rule id. The
// reason may be a text or a code. Each missing reason fires two ids together (for example BR-44
// and BR-CO-24), and only document-level entries need a VAT category code.
void CheckAllowanceCharge(const AllowanceCharge &ac, bool lineLevel, Findings &f) {
    if (!ac.kindGiven)
        return;
    const bool reason = ac.reason || ac.reasonCode;
    if (lineLevel) {
        f.Expect(ac.amount.has_value(), ac.charge ? "BR-43" : "BR-41", ac.where);
        f.Expect(reason, ac.charge ? "BR-44" : "BR-42", ac.where);
        f.Expect(reason, ac.charge ? "BR-CO-24" : "BR-CO-23", ac.where);
        return;
    }
    f.Expect(ac.amount.has_value(), ac.charge ? "BR-36" : "BR-31", ac.where);
    f.Expect(HasVatCode(ac.vat), ac.charge ? "BR-37" : "BR-32", ac.where);
    f.Expect(reason, ac.charge ? "BR-38" : "BR-33", ac.where);
    f.Expect(reason, ac.charge ? "BR-CO-22" : "BR-CO-21", ac.where);
}

// On CII the seller's and buyer's countries are judged at the document, so a missing party fires
// BR-09/BR-11. On UBL they are judged only at an address that exists.
void CheckParties(const Invoice &inv, Findings &f) {
    // CII's artefact asks for the seller's and the buyer's country of the document: a party or
    // address that is missing lacks its country too.
    if (inv.syntax == Syntax::Cii) {
        const auto country = [](const std::optional<Party> &party) {
            return party && party->address && NonBlank(party->address->countryCode);
        };
        f.Expect(country(inv.seller), "BR-09", inv.where);
        f.Expect(country(inv.buyer), "BR-11", inv.where);
    }
    if (const auto &seller = inv.seller) {
        // The seller is identified by a VAT id, a legal registration, or an identifier whose
        // scheme is not "SEPA". An identifier with no scheme counts, since value_or("") differs
        // from "SEPA". A seller with only a SEPA-scheme identifier fails.
        bool identified = !seller->vatIds.empty() || seller->legalRegistrationId.has_value();
        for (const Identifier &id : seller->identifiers)
            identified = identified || id.scheme.value_or("") != "SEPA";
        f.Expect(identified, "BR-CO-26", seller->where);
        if (seller->electronicAddress)
            f.Expect(seller->electronicAddress->scheme.has_value(), "BR-62", seller->where);
        // A missing seller address is left to BR-08; here only an address with a blank country
        // fires.
        if (seller->address && inv.syntax != Syntax::Cii)
            f.Expect(NonBlank(seller->address->countryCode), "BR-09", seller->address->where);
    }
    if (const auto &buyer = inv.buyer) {
        if (buyer->electronicAddress)
            f.Expect(buyer->electronicAddress->scheme.has_value(), "BR-63", buyer->where);
        if (buyer->address && inv.syntax != Syntax::Cii)
            f.Expect(NonBlank(buyer->address->countryCode), "BR-11", buyer->address->where);
    }
    if (const auto &payee = inv.payee) {
        // Counts as the seller when its name equals the seller's name (CII) or trading name (UBL)
        // as written. It also counts when any identifier value matches any seller identifier
        // value, or, on CII, when the legal registration values match.
        bool same = false;
        if (payee->name && inv.seller) {
            const Text &sellerName = inv.syntax == Syntax::Cii ? inv.seller->name : inv.seller->tradingName;
            same = sellerName && *sellerName == *payee->name;
            for (const Identifier &id : payee->identifiers)
                for (const Identifier &other : inv.seller->identifiers)
                    same = same || id.value == other.value;
            if (inv.syntax == Syntax::Cii && payee->legalRegistrationId && inv.seller->legalRegistrationId)
                same = same || payee->legalRegistrationId->value == inv.seller->legalRegistrationId->value;
        }
        // Without a payee name or a seller, `same` stays false, and BR-17 turns on the name alone.
        f.Expect(payee->name.has_value() && !same, "BR-17", payee->where);
    }
    // A representative needs a non-blank name, an address, a VAT id and a non-blank country in any
    // address it gives.
    if (const auto &rep = inv.taxRepresentative) {
        f.Expect(NonBlank(rep->name), "BR-18", rep->where);
        f.Expect(rep->address.has_value(), "BR-19", rep->where);
        f.Expect(!rep->vatIds.empty(), "BR-56", rep->where);
        if (rep->address)
            f.Expect(NonBlank(rep->address->countryCode), "BR-20", rep->address->where);
    }
    // Every VAT identifier begins with its country's code.
    const auto prefixes = [&](const std::vector<std::string> &ids, const std::string &where) {
        for (const std::string &id : ids)
            f.Expect(HasVatPrefix(id), "BR-CO-09", where);
    };
    if (inv.seller)
        prefixes(inv.seller->vatIds, inv.seller->where);
    if (inv.buyer)
        prefixes(inv.buyer->vatIds, inv.buyer->where);
    if (inv.taxRepresentative)
        prefixes(inv.taxRepresentative->vatIds, inv.taxRepresentative->where);
    // Only the presence of the delivery country is required, so a blank one passes, unlike BR-20.
    if (inv.delivery && inv.delivery->address)
        f.Expect(inv.delivery->address->countryCode.has_value(), "BR-57", inv.delivery->address->where);
}

// BR-CO-17 as the artefacts write it: the rate counts only with the VAT scheme (its code in any
// case); a rate that rounds to zero asks for a tax that does, any other for the tax within one unit
// of base × rate / 100 rounded to cents (CII's artefact takes the bounds themselves, UBL's does
// not); without a rate the tax rounds to zero. A term that is absent makes its comparison false.
bool TaxAmountHolds(const VatBreakdown &b, bool cii) {
    // The scheme text is upper-cased after Normalized, so "vat" counts as "VAT" on CII. UBL uses
    // the vatScheme flag instead.
    std::string scheme = Normalized(b.category ? b.category->scheme : Text());
    for (char &c : scheme)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool vat = cii ? scheme == "VAT" : b.category && b.category->vatScheme;
    const std::optional<Decimal> rate = vat ? b.category->rate : std::nullopt;
    if (!b.taxAmount)
        return false;
    const Decimal tax = b.taxAmount->value;
    // Without a rate, whether from another scheme or an absent rate, the tax must round to zero
    // whole units.
    if (!rate)
        return tax.RoundWhole().IsZero();
    if (rate->RoundWhole().IsZero())
        return tax.RoundWhole().IsZero();
    if (!b.taxableAmount)
        return false;
    // For example, base 100.00 and rate 19 give an expected 19.00, and a tax of 19.00 gives bounds
    // 18.00 and 20.00. A tax of 20.00 gives a low of 19.00, equal to the expected value, so it
    // holds on CII but fails on UBL. Abs lets a base of -100.00 with a tax of -19.00 hold.
    const Decimal expected = (b.taxableAmount->value.Abs() * rate->Percent()).RoundCents();
    const Decimal low = tax.Abs() - Decimal::FromInt(1);
    const Decimal high = tax.Abs() + Decimal::FromInt(1);
    return cii ? low <= expected && high >= expected : low < expected && high > expected;
}

// Runs only when a totals group is present. Each comparison uses the written totals, and a missing
// term makes its rule fire.
void CheckTotals(const Invoice &inv, Findings &f) {
    if (!inv.totals)
        return;
    const Totals &t = *inv.totals;
    f.Expect(t.lineNetSum.has_value(), "BR-12", t.where);
    f.Expect(t.totalWithoutVat.has_value(), "BR-13", t.where);
    f.Expect(t.totalWithVat.has_value(), "BR-14", t.where);
    f.Expect(t.amountDue.has_value(), "BR-15", t.where);
    // The rounded sum of the line net amounts must equal the written line total exactly, and an
    // absent line total fails.
    const Decimal lines = SumOf(inv.lines, [](const Line &l) -> const OptAmount & { return l.netAmount; });
    f.Expect(t.lineNetSum && t.lineNetSum->value == lines.RoundCents(), "BR-CO-10", t.where);
    Decimal allowances;
    Decimal charges;
    bool anyAllowance = false;
    bool anyCharge = false;
    // Entries of unknown kind add nothing. A known allowance without an amount still sets
    // anyAllowance, so the allowance total must then be present and equal 0.00.
    for (const AllowanceCharge &ac : inv.allowancesCharges) {
        if (!ac.kindGiven)
            continue;
        (ac.charge ? anyCharge : anyAllowance) = true;
        if (ac.amount)
            (ac.charge ? charges : allowances) = (ac.charge ? charges : allowances) + ac.amount->value;
    }
    // Without a written sum, the rule holds only when there is no allowance (or, for BR-CO-12, no
    // charge) of known kind.
    f.Expect(t.allowancesSum ? t.allowancesSum->value == allowances.RoundCents() : !anyAllowance, "BR-CO-11", t.where);
    f.Expect(t.chargesSum ? t.chargesSum->value == charges.RoundCents() : !anyCharge, "BR-CO-12", t.where);
    bool co13 = false;
    if (t.totalWithoutVat && t.lineNetSum) {
        Decimal expected = t.lineNetSum->value;
        if (t.chargesSum)
            expected = expected + t.chargesSum->value;
        if (t.allowancesSum)
            expected = expected - t.allowancesSum->value;
        // The result is rounded only when a charge or allowance total is given. For example,
        // 100.00 + 10.00 − 5.00 gives 105.00. With neither total given, it must equal the line
        // total exactly.
        co13 = t.totalWithoutVat->value == (t.chargesSum || t.allowancesSum ? expected.RoundCents() : expected);
    }
    f.Expect(co13, "BR-CO-13", t.where);
    bool co16 = false;
    // The four cases depend on whether paid and rounding amounts are present. For example, with
    // 119.00 with VAT, 19.00 paid, 0.01 rounding and 100.01 due, 100.01 − 0.01 = 119.00 − 19.00
    // and the rule holds. An absent due or VAT-inclusive total leaves co16 false.
    if (t.amountDue && t.totalWithVat) {
        const Decimal due = t.amountDue->value;
        const Decimal withVat = t.totalWithVat->value;
        if (t.paidAmount && !t.roundingAmount)
            co16 = due == (withVat - t.paidAmount->value).RoundCents();
        else if (!t.paidAmount && !t.roundingAmount)
            co16 = due == withVat;
        else if (t.paidAmount && t.roundingAmount)
            co16 = (due - t.roundingAmount->value).RoundCents() == (withVat - t.paidAmount->value).RoundCents();
        else
            co16 = (due - t.roundingAmount->value).RoundCents() == withVat;
    }
    f.Expect(co16, "BR-CO-16", t.where);
}

void CheckVatTotals(const Invoice &inv, Findings &f) {
    // Currencies are compared after normalizing on both sides.
    const std::string currency = Normalized(inv.currency);
    // The VAT totals in the invoice's currency (BT-110).
    std::vector<const VatTotal *> inCurrency;
    for (const VatTotal &total : inv.vatTotals)
        if (total.amount && total.amount->currency && NormalizeSpace(*total.amount->currency) == currency)
            inCurrency.push_back(&total);
    if (inv.currency) {
        // Needs exactly one VAT total in the invoice currency, so two such totals fail. For
        // example, 100.00 without VAT plus a 19.00 VAT total must give 119.00.
        bool co15 = inCurrency.size() == 1 && inv.totals && inv.totals->totalWithVat && inv.totals->totalWithoutVat;
        if (co15)
            co15 = inv.totals->totalWithVat->value ==
                   (inv.totals->totalWithoutVat->value + inCurrency.front()->amount->value).RoundCents();
        // CII also takes an invoice without VAT total whose totals with and without VAT agree.
        if (!co15 && inv.syntax == Syntax::Cii && inv.totals && inv.totals->totalWithVat && inv.totals->totalWithoutVat)
            co15 = inv.totals->totalWithVat->value == inv.totals->totalWithoutVat->value;
        f.Expect(co15, "BR-CO-15", inv.where);
    }
    if (inv.vatCurrency) {
        bool found = false;
        for (const VatTotal &total : inv.vatTotals)
            found = found || (total.amount && total.amount->currency &&
                              NormalizeSpace(*total.amount->currency) == NormalizeSpace(*inv.vatCurrency));
        // On CII the VAT currency must also differ from the invoice currency.
        if (inv.syntax == Syntax::Cii)
            found = found && NormalizeSpace(*inv.vatCurrency) != currency;
        f.Expect(found, "BR-53", inv.syntax == Syntax::Cii && inv.totals ? inv.totals->where : inv.where);
    }
    bool anyBreakdown = false;
    Decimal allBreakdowns;
    // All breakdowns of all totals are summed; only CII's BR-CO-14 uses this sum.
    for (const VatTotal &total : inv.vatTotals)
        for (const VatBreakdown &b : total.breakdown) {
            anyBreakdown = true;
            if (b.taxAmount)
                allBreakdowns = allBreakdowns + b.taxAmount->value;
        }
    // CII's artefact asks it of each line: a document without lines is not judged.
    f.Expect(anyBreakdown || (inv.syntax == Syntax::Cii && inv.lines.empty()), "BR-CO-18", inv.where);
    for (const VatTotal &total : inv.vatTotals) {
        if (inv.syntax == Syntax::Cii) {
            // CII: the VAT total in the invoice's currency against every breakdown of the invoice.
            if (total.amount && total.amount->currency && NormalizeSpace(*total.amount->currency) == currency)
                f.Expect(total.amount->value == allBreakdowns.RoundCents(), "BR-CO-14", total.where);
        } else if (!total.breakdown.empty()) {
            // UBL compares each total with its own breakdowns. A total without breakdowns is not
            // judged, and one without an amount fires.
            const Decimal sum = SumOf(total.breakdown, [](const VatBreakdown &b) -> const OptAmount & { return b.taxAmount; });
            f.Expect(total.amount && total.amount->value == sum.RoundCents(), "BR-CO-14", total.where);
        }
        for (const VatBreakdown &b : total.breakdown) {
            f.Expect(b.taxableAmount.has_value(), "BR-45", b.where);
            f.Expect(b.taxAmount.has_value(), "BR-46", b.where);
            f.Expect(HasVatCode(b.category), "BR-47", b.where);
            const bool vat = b.category && b.category->vatScheme;
            // A rate is required unless the category code is "O".
            f.Expect((vat && b.category->rate) || CodeOf(b.category) == "O", "BR-48", b.where);
            const bool co17 = TaxAmountHolds(b, inv.syntax == Syntax::Cii);
            f.Expect(co17, "BR-CO-17", b.where);
        }
    }
}

// Each line needs its id, quantity, unit, net amount, item name and net price. A missing price
// fires both BR-26 and BR-27.
void CheckLine(const Line &line, Findings &f) {
    f.Expect(NonBlank(line.id), "BR-21", line.where);
    f.Expect(line.quantityText.has_value(), "BR-22", line.where);
    f.Expect(line.unitCode.has_value(), "BR-23", line.where);
    f.Expect(line.netAmount.has_value(), "BR-24", line.where);
    f.Expect(NonBlank(line.item.name), "BR-25", line.where);
    const bool price = line.price && line.price->netPrice;
    f.Expect(price, "BR-26", line.where);
    f.Expect(price && line.price->netPrice->value >= Decimal(), "BR-27", line.where);
    // A gross price is judged only when it is given.
    f.Expect(!(line.price && line.price->grossPrice) || line.price->grossPrice->value >= Decimal(), "BR-28", line.where);
    bool categorised = false;
    for (const VatCategory &category : line.vat)
        categorised = categorised || (category.vatScheme && category.code);
    f.Expect(categorised, "BR-CO-04", line.where);
    // Lines use BR-30/BR-CO-20, so a description code alone does not fill a line period.
    if (line.period)
        CheckPeriod(*line.period, f, "BR-30", "BR-CO-20");
    for (const AllowanceCharge &ac : line.allowancesCharges)
        CheckAllowanceCharge(ac, true, f);
    for (const Identifier &id : line.item.standardIds)
        f.Expect(id.scheme.has_value(), "BR-64", line.where);
    for (const Identifier &id : line.item.classifications)
        f.Expect(id.scheme.has_value(), "BR-65", line.where);
    for (const ItemAttribute &attribute : line.item.attributes)
        f.Expect(attribute.name && attribute.value, "BR-54", attribute.where);
}

}  // namespace

// Adds the findings to f in this order: header, parties, periods, allowances, totals, VAT, lines,
// payments, then references.
void CheckCoreRules(const Invoice &inv, Findings &f) {
    f.Expect(NonBlank(inv.specificationId), "BR-01", inv.where);
    f.Expect(NonBlank(inv.number), "BR-02", inv.where);
    f.Expect(NonBlank(inv.issueDate), "BR-03", inv.where);
    f.Expect(NonBlank(inv.typeCode), "BR-04", inv.where);
    f.Expect(NonBlank(inv.currency), "BR-05", inv.where);
    f.Expect(inv.seller && NonBlank(inv.seller->name), "BR-06", inv.where);
    f.Expect(inv.buyer && NonBlank(inv.buyer->name), "BR-07", inv.where);
    f.Expect(inv.seller && inv.seller->address, "BR-08", inv.where);
    f.Expect(inv.buyer && inv.buyer->address, "BR-10", inv.where);
    f.Expect(!inv.lines.empty(), "BR-16", inv.where);
    // A tax point date and a tax point date code must not both be given.
    f.Expect(!(inv.taxPointDate && inv.taxPointDateCode), "BR-CO-03", inv.where);
    CheckParties(inv, f);
    if (inv.period)
        CheckPeriod(*inv.period, f, "BR-29", "BR-CO-19");
    for (const AllowanceCharge &ac : inv.allowancesCharges)
        CheckAllowanceCharge(ac, false, f);
    CheckTotals(inv, f);
    CheckVatTotals(inv, f);
    for (const Line &line : inv.lines)
        CheckLine(line, f);
    for (const PaymentInstructions &payment : inv.payments) {
        f.Expect(payment.meansCode.has_value(), "BR-49", payment.where);
        if (inv.syntax == Syntax::Cii) {
            // CII's artefact judges the account that is written, of a means coded 30 or 58 as
            // written: a credit transfer without any account is left to the other rules.
            if (payment.meansCode == "30" || payment.meansCode == "58")
                for (const CreditTransfer &transfer : payment.creditTransfers) {
                    f.Expect(transfer.accountId.has_value(), "BR-61", transfer.where);
                    f.Expect(NonBlank(transfer.accountId), "BR-50", transfer.where);
                }
        } else {
            // UBL needs at least one transfer with an account for a credit transfer means. It also
            // needs each transfer's account to be non-blank.
            bool account = false;
            for (const CreditTransfer &transfer : payment.creditTransfers)
                account = account || transfer.accountId.has_value();
            f.Expect(account || !IsCreditTransfer(payment), "BR-61", payment.where);
            if (IsCreditTransfer(payment))
                for (const CreditTransfer &transfer : payment.creditTransfers)
                    f.Expect(NonBlank(transfer.accountId), "BR-50", transfer.where);
        }
        // The limit is counted in bytes after normalizing.
        if (payment.cardAccountNumber)
            f.Expect(NormalizeSpace(*payment.cardAccountNumber).size() <= 10, "BR-51", payment.where);
    }
    for (const PrecedingInvoice &preceding : inv.precedingInvoices)
        f.Expect(preceding.reference.has_value(), "BR-55", preceding.where);
    for (const AdditionalDocument &document : inv.documents)
        f.Expect(NonBlank(document.id), "BR-52", document.where);
    // Each recorded location fires BR-52 unconditionally, in addition to documents without an id.
    for (const std::string &where : inv.blankObjectReferences)
        f.Fire("BR-52", where);
}

}  // namespace einvoice
