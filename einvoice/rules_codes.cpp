// The code list rules (BR-CL-*): codes, currencies, countries, units and schemes from their lists.
#include "einvoice/code_lists.h"
#include "einvoice/rule_findings.h"

#include <algorithm>

namespace einvoice {
namespace {

// Returns an upper-cased copy for the BR-CL-22 lookup on CII. The cast to unsigned char keeps
// bytes above 127 from reaching std::toupper as negative values, which it does not accept.
std::string Upper(std::string text) {
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// UBL writes a note's subject code into its text as "#AAI#…". The artefact judges only the text
// between the first two '#' when it is three characters long, and looks it up as a substring of
// the list (XPath's contains()), so that is what agrees with it.
bool UblNoteSubjectHolds(std::string_view text) {
    // A text with no '#', or with only one, carries no subject code, so it holds. For
    // "#AAI#Lieferung" the code judged is "AAI".
    const size_t open = text.find('#');
    if (open == std::string_view::npos)
        return true;
    const size_t close = text.find('#', open + 1);
    if (close == std::string_view::npos)
        return true;
    const std::string_view code = text.substr(open + 1, close - open - 1);
    // string-length() counts characters: UTF-8 continuation bytes do not.
    const auto characters = std::count_if(code.begin(), code.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    // Any other length holds without a lookup. Unlike InList, the search is a bare substring
    // search with no spaces around the code.
    return characters != 3 || CodeListOf("ubl:BR-CL-08").find(code) != std::string_view::npos;
}

// Checks coded values against the list that CodeListOf keeps under the syntax prefix, the rule id
// and an optional part. Each result goes to Findings::Expect, and an absent value is never judged.
// It holds references, so the invoice and the findings must outlive it.
class CodeRules {
public:
    // The prefix points to a string literal, so the view stays valid. Every syntax other than CII
    // shares "ubl:".
    CodeRules(const Invoice &inv, Findings &f) : inv_(inv), f_(f), syntax_(inv.syntax == Syntax::Cii ? "cii:" : "ubl:") {}

    // The value (normalized, one word) is in the rule's list.
    bool InList(std::string_view rule, const std::string &value, std::string_view part = {}) const {
        // The key is built from its pieces, for example "ubl:" + "BR-CL-01" + "/1" gives
        // "ubl:BR-CL-01/1". The part picks one of several lists that a rule has within one syntax.
        const std::string_view list = CodeListOf(std::string(syntax_) + std::string(rule) + std::string(part));
        const std::string normal = NormalizeSpace(value);
        // The list is read as words with spaces around them. The normalized value must be a single
        // word, and the spaces on each side keep "EU" from matching inside "EUR".
        return normal.find(' ') == std::string::npos && list.find(" " + normal + " ") != std::string_view::npos;
    }
    // An absent value adds no finding, and a present one must be in the list.
    void Code(std::string_view rule, const Text &value, const std::string &where) {
        if (value)
            f_.Expect(InList(rule, *value), rule, where);
    }
    // Only the identifier's scheme is judged, so an identifier without a scheme passes.
    void Scheme(std::string_view rule, const std::optional<Identifier> &id, const std::string &where) {
        if (id && id->scheme)
            f_.Expect(InList(rule, *id->scheme), rule, where);
    }
    // UBL names a currency on every amount; CII on the VAT totals only.
    void Currency(const OptAmount &amount, const std::string &where) {
        // On UBL, an amount written without a currency fires BR-CL-03 through the short-circuit.
        // On CII nothing is judged here; Run handles the VAT totals itself.
        if (amount && inv_.syntax != Syntax::Cii)
            f_.Expect(amount->currency && InList("BR-CL-03", *amount->currency), "BR-CL-03", where);
    }
    void Address(const std::optional<einvoice::Address> &address) {
        if (address)
            Code("BR-CL-14", address->countryCode, address->where);
    }
    // Amount currencies are judged whatever the kind. The reason code needs the kind, because the
    // charge flag chooses between BR-CL-20 and BR-CL-19.
    void AllowanceCharge(const einvoice::AllowanceCharge &ac, bool documentLevel) {
        Currency(ac.amount, ac.where);
        Currency(ac.baseAmount, ac.where);
        if (ac.kindGiven)
            Code(ac.charge ? "BR-CL-20" : "BR-CL-19", ac.reasonCode, ac.where);
        // CII names an allowance's category CategoryTradeTax, UBL a TaxCategory like the breakdown's.
        if (documentLevel && ac.vat)
            Code("BR-CL-17", ac.vat->code, ac.where);
    }
    // Each scheme must be in BR-CL-10's list. On UBL the buyer uses list "/1" only, while the
    // seller side may also use "/2". CII has a single list.
    void Party(const std::optional<einvoice::Party> &party, bool sellerSide) {
        if (!party)
            return;
        for (const Identifier &id : party->identifiers)
            if (id.scheme)
                f_.Expect(InList("BR-CL-10", *id.scheme, inv_.syntax == Syntax::Cii ? "" : "/1") ||
                              (sellerSide && inv_.syntax != Syntax::Cii && InList("BR-CL-10", *id.scheme, "/2")),
                          "BR-CL-10", party->where);
        Scheme("BR-CL-11", party->legalRegistrationId, party->where);
        Scheme("BR-CL-25", party->electronicAddress, party->where);
        Address(party->address);
    }

    // Walks the document from the header through the parties, payments, allowances, VAT totals,
    // totals, documents, lines and notes. The findings come out in this order.
    void Run() {
        const bool cii = inv_.syntax == Syntax::Cii;
        // The type code list depends on the syntax: none for CII, "/1" for UblInvoice and "/2" for
        // any other UBL syntax.
        if (inv_.typeCode)
            f_.Expect(InList("BR-CL-01", *inv_.typeCode, cii ? "" : inv_.syntax == Syntax::UblInvoice ? "/1" : "/2"),
                      "BR-CL-01", inv_.where);
        Code("BR-CL-04", inv_.currency, inv_.where);
        Code("BR-CL-05", inv_.vatCurrency, inv_.where);
        Code("BR-CL-06", inv_.taxPointDateCode, inv_.where);
        Scheme("BR-CL-07", inv_.invoicedObjectId, inv_.where);
        Party(inv_.seller, true);
        Party(inv_.buyer, false);
        // Payee identifiers take either UBL list, as the seller's do. Only the payee's identifiers
        // and legal registration scheme are judged.
        if (inv_.payee) {
            for (const Identifier &id : inv_.payee->identifiers)
                if (id.scheme)
                    f_.Expect(InList("BR-CL-10", *id.scheme, cii ? "" : "/1") || (!cii && InList("BR-CL-10", *id.scheme, "/2")),
                              "BR-CL-10", inv_.payee->where);
            Scheme("BR-CL-11", inv_.payee->legalRegistrationId, inv_.payee->where);
        }
        if (inv_.taxRepresentative)
            Address(inv_.taxRepresentative->address);
        if (inv_.delivery) {
            Address(inv_.delivery->address);
            Scheme("BR-CL-26", inv_.delivery->locationId, inv_.delivery->where);
        }
        for (const PaymentInstructions &p : inv_.payments)
            Code("BR-CL-16", p.meansCode, p.where);
        for (const einvoice::AllowanceCharge &ac : inv_.allowancesCharges)
            AllowanceCharge(ac, true);
        for (const VatTotal &total : inv_.vatTotals) {
            // On CII a VAT total without a currency is skipped. On UBL a missing currency fires
            // BR-CL-03, as in Currency.
            if (total.amount && (!cii || total.amount->currency))
                f_.Expect(total.amount->currency && InList("BR-CL-03", *total.amount->currency), "BR-CL-03", total.where);
            for (const VatBreakdown &b : total.breakdown) {
                Currency(b.taxableAmount, b.where);
                Currency(b.taxAmount, b.where);
                if (b.category)
                    Code(cii ? "BR-CL-18" : "BR-CL-17", b.category->code, b.where);
                // CII's artefact takes the code in any case, UBL's in capitals only.
                if (b.exemptionReasonCode)
                    f_.Expect(InList("BR-CL-22", cii ? Upper(*b.exemptionReasonCode) : *b.exemptionReasonCode), "BR-CL-22", b.where);
            }
        }
        if (inv_.totals) {
            const Totals &t = *inv_.totals;
            // Every amount goes through Currency, so on CII none of these totals is judged.
            for (const OptAmount *amount : {&t.lineNetSum, &t.allowancesSum, &t.chargesSum, &t.totalWithoutVat,
                                            &t.totalWithVat, &t.paidAmount, &t.roundingAmount, &t.amountDue})
                Currency(*amount, t.where);
        }
        for (const AdditionalDocument &d : inv_.documents)
            if (d.attachmentMimeCode)
                f_.Expect(InList("BR-CL-24", *d.attachmentMimeCode), "BR-CL-24", d.where);
        for (const Line &line : inv_.lines) {
            Currency(line.netAmount, line.where);
            if (line.unitCode)
                Code("BR-CL-23", line.unitCode, line.where);
            if (line.price) {
                Currency(line.price->netPrice, line.price->where);
                Currency(line.price->discount, line.price->where);
                Currency(line.price->grossPrice, line.price->where);
                // The price's base quantity unit is judged against the same unit list as the
                // line's own unit.
                Code("BR-CL-23", line.price->baseQuantityUnit, line.price->where);
            }
            for (const einvoice::AllowanceCharge &ac : line.allowancesCharges)
                AllowanceCharge(ac, false);
            // Line categories use BR-CL-18 on both syntaxes, unlike the breakdown.
            for (const VatCategory &category : line.vat)
                Code("BR-CL-18", category.code, line.where);
            for (const Identifier &id : line.item.standardIds)
                if (id.scheme)
                    f_.Expect(InList("BR-CL-21", *id.scheme), "BR-CL-21", line.where);
            for (const Identifier &id : line.item.classifications)
                if (id.scheme)
                    f_.Expect(InList("BR-CL-13", *id.scheme), "BR-CL-13", line.where);
            Code("BR-CL-15", line.item.originCountry, line.where);
            Scheme("BR-CL-07", line.objectId, line.where);
        }
        // CII writes the subject code as its own value; UBL embeds it in the text. Every note
        // finding is placed at the invoice's location.
        for (const Note &note : inv_.notes)
            if (cii)
                Code("BR-CL-08", note.subjectCode, inv_.where);
            else if (note.text)
                f_.Expect(UblNoteSubjectHolds(*note.text), "BR-CL-08", inv_.where);
    }

private:
    // Not owned; see the class comment.
    const Invoice &inv_;
    Findings &f_;
    std::string_view syntax_;
};

}  // namespace

// Builds a temporary checker, which adds its findings to f and is then discarded.
void CheckCodeRules(const Invoice &inv, Findings &f) { CodeRules(inv, f).Run(); }

}  // namespace einvoice
