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
    {"BR-DE-21", W, "Die Spezifikationskennung (BT-24) sollte der Kennung des Standards XRechnung 3.0 (auch Erweiterung oder CVD) entsprechen."},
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
    {"BR-DE-30", F, "Eine Lastschrift (BG-19) muss die Gläubiger-Identifikationsnummer (BT-90) nennen."},
    {"BR-DE-31", F, "Eine Lastschrift (BG-19) muss das belastete Konto (BT-91) nennen."},
    {"BR-DE-CVD-01", F, "Eine XRechnung CVD muss die Vertragsnummer (BT-12) nennen."},
    {"BR-DE-CVD-02", F, "Eine XRechnung CVD muss die Vergabe- oder Losnummer (BT-17) nennen."},
    {"BR-DE-CVD-03", F, "Eine XRechnung CVD muss eine Position enthalten, deren Artikel nach dem Schema CVD klassifiziert ist (BT-158) und die Eigenschaft „cva“ (BT-160) hat."},
    {"BR-DE-CVD-04", F, "Eine Klassifizierung nach dem Schema CVD (BT-158) muss eine Fahrzeugklasse M1, M2, M3, N1, N2 oder N3 nennen."},
    {"BR-DE-CVD-05", F, "Die Eigenschaft „cva“ (BT-161) muss „clean“, „zero-emission“ oder „other“ sein."},
    {"BR-DE-CVD-06-a", F, "Eine Position mit Klassifizierung nach dem Schema CVD (BT-158) muss genau eine Eigenschaft „cva“ (BT-160) haben."},
    {"BR-DE-CVD-06-b", F, "Eine Position mit der Eigenschaft „cva“ (BT-160) muss genau eine Klassifizierung nach dem Schema CVD (BT-158) haben."},
    {"BR-TMP-CVD-01", F, "Das Schema der Artikelklassifizierung (BT-158) muss CVD oder ein Code der Liste UNTDID 7143 sein."},
    {"BR-TMP-2", W, "Der Ort eines externen Dokuments (BT-124) muss eine absolute URL mit gültigem Schema sein."},
    {"BR-TMP-3", F, "Stehen Basismenge (BT-149) und ihre Einheit (BT-150) bei Brutto- und Nettopreis, müssen sie übereinstimmen."},
};

// The specification identifiers of XRechnung 3.0 itself, of its extension and of CVD.
constexpr std::string_view kXRechnungId = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
constexpr std::string_view kXRechnungExtensionId =
    "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0";
constexpr std::string_view kXRechnungCvdId =
    "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9";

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
// A category the national rules tax, compared as written (no normalize-space).
bool IsTaxedCode(const Text &code) {
    static constexpr std::string_view kTaxed[] = {"S", "Z", "E", "AE", "K", "G", "L", "M"};
    return code && std::find(std::begin(kTaxed), std::end(kTaxed), *code) != std::end(kTaxed);
}

// The schemes a classification (BT-158) may name in XRechnung CVD: "CVD" and UNTDID 7143. The
// list is kept as the rules write it, two spaces after "CVD" included: an absent scheme is the
// empty word, which that double space holds.
constexpr std::string_view kCvdClassSchemes =
    " CVD  AA AB AC AD AE AF AG AH AI AJ AK AL AM AN AO AP AQ AR AS AT AU AV AW AX AY AZ BA BB BC BD BE BF BG BH BI BJ BK BL"
    " BM BN BO BP BQ BR BS BT BU BV BW BX BY BZ CC CG CL CR CV DR DW EC EF EMD EN FS GB GN GMN GS HS IB IN IS IT IZ MA MF MN"
    " MP NB ON PD PL PO PPI PV QS RC RN RU RY SA SG SK SN SRS SRT SRU SRV SRW SRX SRY SRZ SS SSA SSB SSC SSD SSE SSF SSG SSH"
    " SSI SSJ SSK SSL SSM SSN SSO SSP SSQ SSR SSS SST SSU SSV SSW SSX SSY SSZ ST STA STB STC STD STE STF STG STH STI STJ STK"
    " STL STM STN STO STP STQ STR STS STT STU STV STW STX STY STZ SUA SUB SUC SUD SUE SUF SUG SUH SUI SUJ SUK SUL SUM TG TSN"
    " TSO TSP TSQ TSR TSS TST TSU UA UP VN VP VS VX ZZZ ";

// ^([a-zA-Z])([a-zA-Z0-9+.-])+:.*  — an absolute URL: a scheme of two characters or more.
bool IsAbsoluteUrl(const Text &url) {
    const std::string text = url.value_or("");
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !letter(text[0]))
        return false;
    size_t at = 1;
    while (at < text.size() && (letter(text[at]) || IsDigit(text[at]) || text[at] == '+' || text[at] == '.' || text[at] == '-'))
        ++at;
    return at >= 2 && at < text.size() && text[at] == ':';
}

class GermanRules {
public:
    GermanRules(const Invoice &inv, Findings &f) : inv_(inv), f_(f), cii_(inv.syntax == Syntax::Cii) {}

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
        f_.Expect(spec == kXRechnungId || spec == kXRechnungExtensionId || spec == kXRechnungCvdId, "BR-DE-21", inv_.where);
        std::set<std::string> names;
        for (const AdditionalDocument &d : inv_.documents)
            if (d.attachmentFilename)
                f_.Expect(names.insert(*d.attachmentFilename).second, "BR-DE-22", d.where);
        const bool preceding = std::any_of(inv_.precedingInvoices.begin(), inv_.precedingInvoices.end(),
                                           [](const PrecedingInvoice &p) { return p.documentGiven; });
        f_.Expect(!IsOneOf(inv_.typeCode, {"384"}) || preceding, "BR-DE-26", inv_.where);
        for (const PaymentInstructions &p : inv_.payments)
            Payment(p);
        DirectDebit();
        ExternalDocuments();
        if (cii_)
            for (const Line &line : inv_.lines)
                f_.Expect(BaseQuantitiesAgree(line), "BR-TMP-3", line.where);
        if (spec == kXRechnungCvdId)
            CleanVehicles();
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

    // A category S, Z, E, AE, K, G, L or M, compared as written. UBL names it on lines, allowances
    // and charges whatever their scheme. CII asks of the lines that one of their taxes says "VAT"
    // and one has such a code, and of the allowances and charges that a category's whole text is
    // "VAT" (which a category with a code never is).
    bool TaxedCategoryUsed() const {
        bool vatLine = false;
        bool taxedLine = false;
        for (const Line &line : inv_.lines)
            for (const VatCategory &category : line.vat) {
                vatLine = vatLine || category.scheme == "VAT";
                taxedLine = taxedLine || IsTaxedCode(category.code);
            }
        bool vatAllowance = false;
        bool taxedAllowance = false;
        for (const AllowanceCharge &ac : inv_.allowancesCharges)
            if (ac.vat) {
                vatAllowance = vatAllowance || ac.vat->wholeTextIsVat;
                taxedAllowance = taxedAllowance || IsTaxedCode(ac.vat->code);
            }
        if (cii_)
            return (vatLine && taxedLine) || (vatAllowance && taxedAllowance);
        return taxedLine || taxedAllowance;
    }

    // UBL: the representative, or any of the seller's tax scheme ids that is not blank. CII: the
    // representative, or a registration of scheme VA or FC that is not blank.
    bool SellerTaxIdentified() const {
        if (inv_.taxRepresentative)
            return true;
        if (!inv_.seller)
            return false;
        return NonBlank(inv_.seller->taxRegistrationId) ||
               std::any_of(inv_.seller->vatIds.begin(), inv_.seller->vatIds.end(),
                           [](const std::string &id) { return !NormalizeSpace(id).empty(); });
    }

    // CII keeps BG-19 in three places; a means is a direct debit where any of them is written.
    bool CiiDirectDebit(const PaymentInstructions &p) const { return inv_.mandateReference || inv_.creditorId || p.debitedAccountId; }
    bool DebitGiven(const PaymentInstructions &p) const { return cii_ ? CiiDirectDebit(p) : p.mandateGiven; }

    void Payment(const PaymentInstructions &p) {
        const bool transfer = !p.creditTransfers.empty();
        if (IsOneOf(p.meansCode, {"30", "58"})) {
            if (IsOneOf(p.meansCode, {"58"})) {
                // CII asks for the account as IBANID.
                const CreditTransfer *first = transfer ? &p.creditTransfers.front() : nullptr;
                f_.Expect(first && !(cii_ && first->proprietaryId) && IsIban(first->accountId), "BR-DE-19", p.where);
            }
            f_.Expect(transfer, "BR-DE-23-a", p.where);
            f_.Expect(!p.cardGiven && !DebitGiven(p), "BR-DE-23-b", p.where);
        }
        if (IsOneOf(p.meansCode, {"48", "54", "55"})) {
            f_.Expect(p.cardGiven, "BR-DE-24-a", p.where);
            f_.Expect(!transfer && !DebitGiven(p), "BR-DE-24-b", p.where);
        }
        if (IsOneOf(p.meansCode, {"59"})) {
            f_.Expect(IsIban(p.debitedAccountId), "BR-DE-20", p.where);
            f_.Expect(DebitGiven(p), "BR-DE-25-a", p.where);
            // CII: no credit transfer, no card, and neither bank named.
            f_.Expect(!transfer && !p.cardGiven && !(cii_ && (p.payeeInstitutionGiven || p.payerInstitutionGiven)),
                      "BR-DE-25-b", p.where);
        }
    }

    // A direct debit must name the creditor (BT-90) and the debited account (BT-91). UBL: where a
    // means has a mandate, the seller or payee has an identifier of scheme SEPA and some mandate
    // names the account. CII, which has no element for the group: of mandate, creditor and any
    // means' account, none or (BR-DE-30) the creditor with one of the others, (BR-DE-31) the
    // account with one of the others.
    void DirectDebit() {
        const auto any = [&](auto has) { return std::any_of(inv_.payments.begin(), inv_.payments.end(), has); };
        if (cii_) {
            const bool mandate = inv_.mandateReference.has_value();
            const bool creditor = inv_.creditorId.has_value();
            const bool account = any([](const PaymentInstructions &p) { return p.debitedAccountId.has_value(); });
            const bool none = !mandate && !creditor && !account;
            f_.Expect(none || ((mandate || account) && creditor), "BR-DE-30", inv_.where);
            f_.Expect(none || ((mandate || creditor) && account), "BR-DE-31", inv_.where);
            return;
        }
        if (!any([](const PaymentInstructions &p) { return p.mandateGiven; }))
            return;
        const auto sepa = [](const std::vector<Identifier> &ids) {
            return std::any_of(ids.begin(), ids.end(), [](const Identifier &id) { return id.scheme == "SEPA"; });
        };
        f_.Expect((inv_.seller && sepa(inv_.seller->identifiers)) || (inv_.payee && sepa(inv_.payee->identifiers)), "BR-DE-30",
                  inv_.where);
        f_.Expect(any([](const PaymentInstructions &p) { return p.mandateGiven && p.debitedAccountId.has_value(); }), "BR-DE-31",
                  inv_.where);
    }

    // An external document's location is an absolute URL (UBL: every external reference; CII:
    // those of documents of type 916 that name one).
    void ExternalDocuments() {
        for (const AdditionalDocument &d : inv_.documents) {
            if (cii_ ? d.typeCode == "916" && d.externalLocation : d.externalReferenceGiven)
                f_.Expect(IsAbsoluteUrl(d.externalLocation), "BR-TMP-2", d.where);
        }
    }

    // CII writes the price's base quantity (BT-149) and its unit (BT-150) with the gross and the
    // net price: where both give the quantity, they agree as written, and so do both units.
    static bool BaseQuantitiesAgree(const Line &line) {
        if (!line.price || !line.price->baseQuantityText || !line.price->grossBaseQuantityText)
            return true;
        const Price &p = *line.price;
        return *p.baseQuantityText == *p.grossBaseQuantityText &&
               (!(p.baseQuantityUnit && p.grossBaseQuantityUnit) || *p.baseQuantityUnit == *p.grossBaseQuantityUnit);
    }

    // XRechnung CVD (clean vehicles): contract and tender named, and a line classifying a vehicle
    // (scheme CVD) with its clean vehicle attribute ("cva").
    void CleanVehicles() {
        f_.Expect(NonBlank(inv_.contractReference), "BR-DE-CVD-01", inv_.where);
        f_.Expect(NonBlank(inv_.tenderReference), "BR-DE-CVD-02", inv_.where);
        const auto isCvd = [](const Identifier &id) { return id.scheme == "CVD"; };
        const auto isCva = [](const ItemAttribute &a) { return a.name == "cva"; };
        bool vehicle = false;
        for (const Line &line : inv_.lines) {
            const Item &item = line.item;
            const auto classes = std::count_if(item.classifications.begin(), item.classifications.end(), isCvd);
            const auto attributes = std::count_if(item.attributes.begin(), item.attributes.end(), isCva);
            vehicle = vehicle || (classes > 0 && attributes > 0);
            f_.Expect(classes == 0 || attributes == 1, "BR-DE-CVD-06-a", line.where);
            f_.Expect(attributes == 0 || classes == 1, "BR-DE-CVD-06-b", line.where);
            for (const Identifier &id : item.classifications) {
                const std::string scheme = Normalized(id.scheme);
                f_.Expect(scheme.find(' ') == std::string::npos && kCvdClassSchemes.find(" " + scheme + " ") != std::string_view::npos,
                          "BR-TMP-CVD-01", line.where);
                f_.Expect(scheme != "CVD" || IsOneOf(id.value, {"M1", "M2", "M3", "N1", "N2", "N3"}), "BR-DE-CVD-04", line.where);
            }
            for (const ItemAttribute &a : item.attributes)
                if (isCva(a))
                    f_.Expect(IsOneOf(a.value, {"clean", "zero-emission", "other"}), "BR-DE-CVD-05", a.where);
        }
        f_.Expect(vehicle, "BR-DE-CVD-03", inv_.where);
    }

    const Invoice &inv_;
    Findings &f_;
    const bool cii_;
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
