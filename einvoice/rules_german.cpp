// The German national rules of XRechnung (BR-DE-*), checked only on an invoice whose BT-24 names
// XRechnung, as the XRechnung validator applies them. Each follows the published rule's test, so a
// term that is absent and one that is only white space count alike where the rule says so.
#include "einvoice/invoice_reader.h"
#include "einvoice/rule_findings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string_view>

namespace einvoice {
namespace {

constexpr Flag F = Flag::Fatal;
constexpr Flag W = Flag::Warning;

constexpr RuleText kGermanRules[] = {
    {"BR-DE-1", F, "Eine XRechnung muss Zahlungsanweisungen (BG-16) enthalten."},
    {"BR-DE-2", F, "Eine XRechnung muss den Kontakt des Verkäufers (BG-6) enthalten."},
    {"BR-DE-3", F, "Die Anschrift des Verkäufers muss einen Ort (BT-37) enthalten."},
    {"BR-DE-4", F, "Die Anschrift des Verkäufers muss eine Postleitzahl (BT-38) enthalten."},
    {"BR-DE-5", F, "Der Kontakt des Verkäufers muss eine Kontaktstelle (BT-41) nennen."},
    {"BR-DE-6", F, "Der Kontakt des Verkäufers muss eine Telefonnummer (BT-42) nennen."},
    {"BR-DE-7", F, "Der Kontakt des Verkäufers muss eine E-Mail-Adresse (BT-43) nennen."},
    {"BR-DE-8", F, "Die Anschrift des Käufers muss einen Ort (BT-52) enthalten."},
    {"BR-DE-9", F, "Die Anschrift des Käufers muss eine Postleitzahl (BT-53) enthalten."},
    {"BR-DE-10", F, "Eine Lieferanschrift (BG-15) muss einen Ort (BT-77) enthalten."},
    {"BR-DE-11", F, "Eine Lieferanschrift (BG-15) muss eine Postleitzahl (BT-78) enthalten."},
    {"BR-DE-14", F, "Jede Umsatzsteueraufschlüsselung muss einen Steuersatz (BT-119) nennen."},
    {"BR-DE-15", F, "Eine XRechnung muss die Käuferreferenz (BT-10, z. B. die Leitweg-ID) enthalten."},
    {"BR-DE-16", F, "Bei den Steuerkategorien S, Z, E, AE, K, G, L oder M muss die Umsatzsteuer-Identifikationsnummer (BT-31) oder Steuernummer (BT-32) des Verkäufers oder ein Steuervertreter (BG-11) angegeben sein."},
    {"BR-DE-17", W, "Der Rechnungsartcode (BT-3) sollte 326, 380, 381, 384, 389, 875, 876 oder 877 sein."},
    {"BR-DE-18", F, "Skontoangaben in den Zahlungsbedingungen (BT-20) müssen je Zeile die Form #SKONTO#TAGE=n#PROZENT=n.nn# (wahlweise mit #BASISBETRAG=n.nn) haben und mit einem Zeilenumbruch enden."},
    {"BR-DE-19", W, "Bei SEPA-Überweisung (BT-81: 58) sollte die Kontokennung (BT-84) eine gültige IBAN sein."},
    {"BR-DE-20", W, "Bei SEPA-Lastschrift (BT-81: 59) sollte das belastete Konto (BT-91) eine gültige IBAN sein."},
    {"BR-DE-21", W, "Die Spezifikationskennung (BT-24) sollte der Kennung des Standards XRechnung 3.0 entsprechen."},
    {"BR-DE-22", F, "Die Dateinamen der eingebetteten Anhänge (BT-125) müssen verschieden sein."},
    {"BR-DE-23-a", F, "Bei Zahlung per Überweisung (BT-81: 30 oder 58) muss eine Überweisung (BG-17) angegeben sein."},
    {"BR-DE-23-b", F, "Bei Zahlung per Überweisung (BT-81: 30 oder 58) dürfen keine Kartenzahlung (BG-18) und keine Lastschrift (BG-19) angegeben sein."},
    {"BR-DE-24-a", F, "Bei Kartenzahlung (BT-81: 48, 54 oder 55) muss die Zahlungskarte (BG-18) angegeben sein."},
    {"BR-DE-24-b", F, "Bei Kartenzahlung (BT-81: 48, 54 oder 55) dürfen keine Überweisung (BG-17) und keine Lastschrift (BG-19) angegeben sein."},
    {"BR-DE-25-a", F, "Bei Lastschrift (BT-81: 59) muss die Lastschrift (BG-19) angegeben sein."},
    {"BR-DE-25-b", F, "Bei Lastschrift (BT-81: 59) dürfen keine Überweisung (BG-17) und keine Kartenzahlung (BG-18) angegeben sein."},
    {"BR-DE-26", W, "Eine korrigierte Rechnung (BT-3: 384) sollte auf die vorausgegangene Rechnung (BG-3) verweisen."},
    {"BR-DE-27", W, "Die Telefonnummer des Verkäufers (BT-42) sollte mindestens drei Ziffern enthalten."},
    {"BR-DE-28", W, "Die E-Mail-Adresse des Verkäufers (BT-43) sollte genau ein @ enthalten, mit einem Namen davor und einem Domänennamen mit Punkt danach."},
    {"BR-DE-29", F, "Eine Lastschrift (BG-19) muss die Mandatsreferenz (BT-89) nennen."},
    {"BR-DE-30", F, "Eine Lastschrift (BG-19) muss die Gläubiger-Identifikationsnummer (BT-90) nennen."},
    {"BR-DE-31", F, "Eine Lastschrift (BG-19) muss das belastete Konto (BT-91) nennen."},
};

// The specification identifiers of XRechnung 3.0 itself and of its extension.
constexpr std::string_view kXRechnungId = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
constexpr std::string_view kXRechnungExtensionId =
    "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0";

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlnum(char c) { return IsDigit(c) || IsUpper(c) || (c >= 'a' && c <= 'z'); }

// [0-9]+ from `at`, then `at` past it; false when no digit is there.
bool Digits(std::string_view s, size_t &at) {
    const size_t start = at;
    while (at < s.size() && IsDigit(s[at]))
        ++at;
    return at > start;
}
bool Literal(std::string_view s, size_t &at, std::string_view word) {
    if (s.substr(at, word.size()) != word)
        return false;
    at += word.size();
    return true;
}
// [0-9]+\.[0-9]{2}
bool TwoPlaces(std::string_view s, size_t &at) {
    if (!Digits(s, at) || !Literal(s, at, "."))
        return false;
    const size_t start = at;
    return Digits(s, at) && at - start == 2;
}

// One normalised line: #SKONTO#TAGE=n#PROZENT=n.nn[#BASISBETRAG=-n.nn]#
bool IsDiscountLine(std::string_view line) {
    size_t at = 0;
    if (!Literal(line, at, "#SKONTO#TAGE=") || !Digits(line, at) || !Literal(line, at, "#PROZENT=") || !TwoPlaces(line, at))
        return false;
    if (Literal(line, at, "#BASISBETRAG=")) {
        Literal(line, at, "-");
        if (!TwoPlaces(line, at))
            return false;
    }
    return Literal(line, at, "#") && at == line.size();
}

// The rule asks, besides each line, that the text after the last "#…#" on a line starts with white
// space holding a line break: the discount lines end with one. A line never spans '\n' or '\r'.
bool EndsDiscountWithBreak(std::string_view text) {
    size_t tail = std::string_view::npos;
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        const size_t first = line.find('#');
        const size_t last = line.rfind('#');
        if (first != std::string_view::npos && last >= first + 2)
            tail = lineStart + last + 1;
        lineStart = lineEnd + 1;
    }
    if (tail == std::string_view::npos)
        tail = 0;
    for (size_t at = tail; at < text.size() && IsXmlSpace(text[at]); ++at)
        if (text[at] == '\n')
            return true;
    return false;
}

bool PaymentTermsHold(const std::string &terms) {
    bool anyDiscount = false;
    size_t lineStart = 0;
    while (lineStart <= terms.size()) {
        size_t lineEnd = terms.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = terms.size();
        const std::string line = NormalizeSpace(std::string_view(terms).substr(lineStart, lineEnd - lineStart));
        if (line.starts_with('#')) {
            anyDiscount = true;
            if (!IsDiscountLine(line))
                return false;
        }
        lineStart = lineEnd + 1;
    }
    return !anyDiscount || EndsDiscountWithBreak(terms);
}

// White space taken out, two capitals, two digits, up to 30 letters or digits, and the ISO 7064
// check (mod 97 = 1) over the rearranged characters, each letter counted as its code minus 55.
bool IsIban(const Text &account) {
    std::string iban;
    for (char c : account.value_or(""))
        if (!IsXmlSpace(c))
            iban += c;
    if (iban.size() < 4 || iban.size() > 34 || !IsUpper(iban[0]) || !IsUpper(iban[1]) || !IsDigit(iban[2]) || !IsDigit(iban[3]) ||
        !std::all_of(iban.begin() + 4, iban.end(), IsAlnum))
        return false;
    const std::string rearranged = iban.substr(4) + iban.substr(0, 4);
    int rest = 0;
    for (char c : rearranged) {
        const int value = static_cast<unsigned char>(c) > 64 ? c - 55 : c - 48;
        rest = (value >= 10 ? rest * 100 : rest * 10) + value;
        rest %= 97;
    }
    return rest == 1;
}

bool HasThreeDigits(const Text &telephone) {
    const std::string number = telephone.value_or("");
    return std::count_if(number.begin(), number.end(), IsDigit) >= 3;
}

// One '@' with a name before it and a domain of at least two dot-separated parts after it, no
// white space anywhere.
bool IsEmailAddress(const Text &email) {
    const std::string address = Normalized(email);
    const size_t at = address.find('@');
    if (at == 0 || at == std::string::npos || address.find(' ') != std::string::npos ||
        address.find('@', at + 1) != std::string::npos)
        return false;
    const std::string_view domain = std::string_view(address).substr(at + 1);
    size_t parts = 0;
    size_t start = 0;
    while (start <= domain.size()) {
        size_t dot = domain.find('.', start);
        if (dot == std::string_view::npos)
            dot = domain.size();
        if (dot == start)
            return false;
        ++parts;
        start = dot + 1;
    }
    return parts >= 2;
}

bool IsOneOf(const Text &code, std::initializer_list<std::string_view> codes) {
    return code && std::find(codes.begin(), codes.end(), Normalized(code)) != codes.end();
}

class GermanRules {
public:
    GermanRules(const Invoice &inv, Findings &f) : inv_(inv), f_(f) {}

    void Run() {
        f_.Expect(!inv_.payments.empty(), "BR-DE-1", inv_.where);
        f_.Expect(NonBlank(inv_.buyerReference), "BR-DE-15", inv_.where);
        Seller();
        if (inv_.buyer && inv_.buyer->address) {
            f_.Expect(NonBlank(inv_.buyer->address->city), "BR-DE-8", inv_.buyer->address->where);
            f_.Expect(NonBlank(inv_.buyer->address->postCode), "BR-DE-9", inv_.buyer->address->where);
        }
        if (inv_.delivery && inv_.delivery->address) {
            f_.Expect(NonBlank(inv_.delivery->address->city), "BR-DE-10", inv_.delivery->address->where);
            f_.Expect(NonBlank(inv_.delivery->address->postCode), "BR-DE-11", inv_.delivery->address->where);
        }
        for (const VatTotal &total : inv_.vatTotals)
            for (const VatBreakdown &entry : total.breakdown)
                f_.Expect(entry.category && NonBlank(entry.category->rateText), "BR-DE-14", entry.where);
        f_.Expect(!TaxedCategoryUsed() || SellerTaxIdentified(), "BR-DE-16", inv_.where);
        f_.Expect(inv_.typeCode && IsOneOf(inv_.typeCode, {"326", "380", "384", "389", "381", "875", "876", "877"}),
                  "BR-DE-17", inv_.where);
        if (inv_.paymentTerms)
            f_.Expect(PaymentTermsHold(*inv_.paymentTerms), "BR-DE-18", inv_.where);
        const std::string_view spec = inv_.specificationId ? std::string_view(*inv_.specificationId) : std::string_view();
        f_.Expect(spec == kXRechnungId || spec == kXRechnungExtensionId, "BR-DE-21", inv_.where);
        std::set<std::string> names;
        for (const AdditionalDocument &d : inv_.documents)
            if (d.attachmentFilename)
                f_.Expect(names.insert(*d.attachmentFilename).second, "BR-DE-22", d.where);
        f_.Expect(!IsOneOf(inv_.typeCode, {"384"}) || !inv_.precedingInvoices.empty(), "BR-DE-26", inv_.where);
        for (const PaymentInstructions &p : inv_.payments)
            Payment(p);
        DirectDebit();
    }

private:
    void Seller() {
        if (!inv_.seller)
            return;
        const Party &seller = *inv_.seller;
        f_.Expect(seller.contact.has_value(), "BR-DE-2", seller.where);
        if (seller.address) {
            f_.Expect(NonBlank(seller.address->city), "BR-DE-3", seller.address->where);
            f_.Expect(NonBlank(seller.address->postCode), "BR-DE-4", seller.address->where);
        }
        if (const auto &contact = seller.contact) {
            f_.Expect(NonBlank(contact->point), "BR-DE-5", seller.where);
            f_.Expect(NonBlank(contact->telephone), "BR-DE-6", seller.where);
            f_.Expect(NonBlank(contact->email), "BR-DE-7", seller.where);
            f_.Expect(HasThreeDigits(contact->telephone), "BR-DE-27", seller.where);
            f_.Expect(IsEmailAddress(contact->email), "BR-DE-28", seller.where);
        }
    }

    bool TaxedCategoryUsed() const {
        const auto taxed = [](const std::optional<VatCategory> &category) {
            return category && category->vatScheme &&
                   IsOneOf(category->code, {"S", "Z", "E", "AE", "K", "G", "L", "M"});
        };
        for (const Line &line : inv_.lines)
            for (const VatCategory &category : line.vat)
                if (taxed(category))
                    return true;
        return std::any_of(inv_.allowancesCharges.begin(), inv_.allowancesCharges.end(),
                           [&](const AllowanceCharge &ac) { return taxed(ac.vat); });
    }

    bool SellerTaxIdentified() const {
        if (inv_.taxRepresentative)
            return true;
        if (!inv_.seller)
            return false;
        return NonBlank(inv_.seller->taxRegistrationId) ||
               std::any_of(inv_.seller->vatIds.begin(), inv_.seller->vatIds.end(),
                           [](const std::string &id) { return !NormalizeSpace(id).empty(); });
    }

    // UBL carries the creditor's id (BT-90) as the seller's or the payee's identifier of scheme SEPA.
    bool CreditorIdentified(const PaymentInstructions &p) const {
        if (NonBlank(p.creditorId))
            return true;
        const auto sepa = [](const std::vector<Identifier> &ids) {
            return std::any_of(ids.begin(), ids.end(), [](const Identifier &id) { return id.scheme == "SEPA"; });
        };
        return inv_.syntax != Syntax::Cii &&
               ((inv_.seller && sepa(inv_.seller->identifiers)) || (inv_.payee && sepa(inv_.payee->identifiers)));
    }
    static bool HasMandate(const PaymentInstructions &p) { return p.mandateReference || p.debitedAccountId; }
    static bool HasCard(const PaymentInstructions &p) { return p.cardAccountNumber || p.cardHolderName; }

    void Payment(const PaymentInstructions &p) {
        // CII's creditor id stands beside the mandate: either marks a direct debit there.
        const bool debit = HasMandate(p) || (inv_.syntax == Syntax::Cii && p.creditorId);
        if (IsOneOf(p.meansCode, {"30", "58"})) {
            if (IsOneOf(p.meansCode, {"58"}))
                f_.Expect(IsIban(p.creditTransfers.empty() ? Text() : p.creditTransfers.front().accountId), "BR-DE-19", p.where);
            f_.Expect(!p.creditTransfers.empty(), "BR-DE-23-a", p.where);
            f_.Expect(!HasCard(p) && !debit, "BR-DE-23-b", p.where);
        }
        if (IsOneOf(p.meansCode, {"48", "54", "55"})) {
            f_.Expect(HasCard(p), "BR-DE-24-a", p.where);
            f_.Expect(p.creditTransfers.empty() && !debit, "BR-DE-24-b", p.where);
        }
        if (IsOneOf(p.meansCode, {"59"})) {
            f_.Expect(IsIban(p.debitedAccountId), "BR-DE-20", p.where);
            f_.Expect(debit, "BR-DE-25-a", p.where);
            f_.Expect(p.creditTransfers.empty() && !HasCard(p), "BR-DE-25-b", p.where);
        }
    }

    // A direct debit (BG-19) present in part must be whole: mandate, creditor and debited account.
    // Both artefacts judge the document, not each payment means (CII keeps the mandate and the
    // creditor once for all).
    void DirectDebit() {
        const auto any = [&](auto has) { return std::any_of(inv_.payments.begin(), inv_.payments.end(), has); };
        const bool debit = any([&](const PaymentInstructions &p) { return HasMandate(p) || (inv_.syntax == Syntax::Cii && p.creditorId); });
        if (!debit)
            return;
        f_.Expect(any([](const PaymentInstructions &p) { return p.mandateReference.has_value(); }), "BR-DE-29", inv_.where);
        f_.Expect(any([&](const PaymentInstructions &p) { return CreditorIdentified(p); }), "BR-DE-30", inv_.where);
        f_.Expect(any([](const PaymentInstructions &p) { return p.debitedAccountId.has_value(); }), "BR-DE-31", inv_.where);
    }

    const Invoice &inv_;
    Findings &f_;
};

}  // namespace

const RuleText *FindGermanRule(std::string_view id) {
    for (const RuleText &rule : kGermanRules)
        if (rule.id == id)
            return &rule;
    return nullptr;
}

void CheckGermanRules(const Invoice &invoice, Findings &findings) {
    if (ProfileOf(invoice.specificationId.value_or("")).profile != "XRechnung")
        return;
    GermanRules(invoice, findings).Run();
}

}  // namespace einvoice
