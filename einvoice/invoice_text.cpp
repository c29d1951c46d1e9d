#include "einvoice/invoice_text.h"

#include "einvoice/read_support.h"

#include <utility>

namespace einvoice {
namespace {

class Writer {
public:
    void Heading(std::string_view title) {
        if (!out_.empty())
            out_ += "\n";
        out_ += std::string(title) + "\n";
    }
    void Field(std::string_view label, const Text &value) {
        if (value && !NormalizeSpace(*value).empty())
            out_ += "  " + std::string(label) + ": " + NormalizeSpace(*value) + "\n";
    }
    void Field(std::string_view label, const std::string &value) {
        if (!value.empty())
            out_ += "  " + std::string(label) + ": " + value + "\n";
    }
    void Line(const std::string &text) { out_ += "  " + text + "\n"; }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

std::string Money(const OptAmount &amount, const Text &currency) {
    return amount ? GermanAmount(amount->value, Normalized(amount->currency ? amount->currency : currency)) : std::string();
}

std::string AddressLine(const std::optional<Address> &address) {
    if (!address)
        return {};
    std::string text;
    for (const Text *part : {&address->line1, &address->line2, &address->line3})
        if (NonBlank(*part))
            text += (text.empty() ? "" : ", ") + NormalizeSpace(**part);
    std::string city = Normalized(address->postCode);
    if (NonBlank(address->city))
        city += (city.empty() ? "" : " ") + NormalizeSpace(*address->city);
    if (!city.empty())
        text += (text.empty() ? "" : ", ") + city;
    if (NonBlank(address->countryCode))
        text += (text.empty() ? "" : ", ") + NormalizeSpace(*address->countryCode);
    return text;
}

void PartyFields(Writer &w, const Party &party) {
    w.Field("Name", party.name);
    w.Field("Handelsname", party.tradingName);
    w.Field("Anschrift", AddressLine(party.address));
    for (const std::string &vatId : party.vatIds)
        w.Field("USt-IdNr.", vatId);
    w.Field("Steuernummer", party.taxRegistrationId);
    if (party.legalRegistrationId)
        w.Field("Registernummer", party.legalRegistrationId->value);
    if (party.electronicAddress)
        w.Field("Elektronische Adresse", party.electronicAddress->value);
    if (party.contact) {
        w.Field("Kontakt", party.contact->point);
        w.Field("Telefon", party.contact->telephone);
        w.Field("E-Mail", party.contact->email);
    }
}

std::string CategoryText(const std::optional<VatCategory> &category) {
    if (!category)
        return {};
    std::string text = Normalized(category->code);
    if (category->rate)
        text += " " + GermanNumber(*category->rate) + " %";
    return text;
}

}  // namespace

std::string GermanAmount(const Decimal &value, std::string_view currency) {
    std::string text = GermanNumber(value, 2);
    if (!currency.empty())
        text += " " + std::string(currency);
    return text;
}

std::string GermanNumber(const Decimal &value, int minPlaces) {
    std::string plain = value.ToString(minPlaces);
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative)
        plain.erase(0, 1);
    const size_t point = plain.find('.');
    std::string whole = plain.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(size_t(i), ".");
    return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "," + fraction);
}

std::string GermanDate(std::string_view iso) {
    const std::string date = NormalizeSpace(iso);
    if (date.size() == 10 && date[4] == '-' && date[7] == '-')
        return date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4);
    return date;
}

std::string UnitName(std::string_view code) {
    static const std::pair<std::string_view, std::string_view> kUnits[] = {
        {"C62", "Stück"}, {"H87", "Stück"}, {"EA", "Stück"}, {"XPP", "Stück"}, {"HUR", "Stunde"}, {"DAY", "Tag"},
        {"WEE", "Woche"}, {"MON", "Monat"}, {"ANN", "Jahr"}, {"MIN", "Minute"}, {"SEC", "Sekunde"},
        {"KGM", "Kilogramm"}, {"GRM", "Gramm"}, {"TNE", "Tonne"}, {"MTR", "Meter"}, {"CMT", "Zentimeter"},
        {"MMT", "Millimeter"}, {"KMT", "Kilometer"}, {"MTK", "Quadratmeter"}, {"MTQ", "Kubikmeter"}, {"LTR", "Liter"},
        {"KWH", "Kilowattstunde"}, {"SET", "Satz"}, {"PR", "Paar"}, {"XPK", "Packung"}, {"XBX", "Karton"},
        {"LS", "Pauschale"}, {"P1", "Prozent"}, {"E48", "Leistungseinheit"},
    };
    const std::string normal = NormalizeSpace(code);
    for (const auto &[unit, name] : kUnits)
        if (unit == normal)
            return std::string(name);
    return normal;
}

std::string PaymentMeansName(std::string_view code) {
    static const std::pair<std::string_view, std::string_view> kMeans[] = {
        {"1", "nicht angegeben"}, {"10", "Bargeld"}, {"20", "Scheck"}, {"30", "Überweisung"}, {"31", "Überweisung"},
        {"42", "Zahlung auf Bankkonto"}, {"48", "Bankkarte"}, {"49", "Lastschrift"}, {"54", "Kreditkarte"},
        {"55", "Debitkarte"}, {"57", "Dauerauftrag"}, {"58", "SEPA-Überweisung"}, {"59", "SEPA-Lastschrift"},
        {"97", "Verrechnung"},
    };
    const std::string normal = NormalizeSpace(code);
    for (const auto &[means, name] : kMeans)
        if (means == normal)
            return std::string(name);
    return {};
}

std::string DocumentTypeName(std::string_view code) {
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {"380", "Rechnung"}, {"381", "Gutschrift"}, {"384", "Korrekturrechnung"}, {"389", "Selbst ausgestellte Rechnung"},
        {"326", "Teilrechnung"}, {"386", "Vorauszahlungsrechnung"}, {"875", "Teilschlussrechnung"}, {"877", "Schlussrechnung"},
    };
    const std::string normal = NormalizeSpace(code);
    for (const auto &[type, name] : kTypes)
        if (type == normal)
            return std::string(name);
    return normal;
}

std::string InvoiceText(const Invoice &inv) {
    Writer w;
    const Text &currency = inv.currency;
    w.Heading(inv.typeCode ? DocumentTypeName(*inv.typeCode) : std::string("Rechnung"));
    w.Field("Rechnungsnummer", inv.number);
    if (inv.issueDate)
        w.Field("Rechnungsdatum", GermanDate(*inv.issueDate));
    if (inv.dueDate)
        w.Field("Fällig am", GermanDate(*inv.dueDate));
    if (inv.period)
        w.Field("Leistungszeitraum", GermanDate(inv.period->start.value_or("")) + " – " + GermanDate(inv.period->end.value_or("")));
    if (inv.delivery && inv.delivery->actualDate)
        w.Field("Lieferdatum", GermanDate(*inv.delivery->actualDate));
    w.Field("Käuferreferenz (Leitweg-ID)", inv.buyerReference);
    w.Field("Bestellnummer", inv.purchaseOrderReference);
    w.Field("Vertrag", inv.contractReference);
    w.Field("Projekt", inv.projectReference);
    w.Field("Währung", inv.currency);
    for (const PrecedingInvoice &preceding : inv.precedingInvoices)
        w.Field("Bezug auf Rechnung", Normalized(preceding.reference) +
                                          (preceding.issueDate ? " vom " + GermanDate(*preceding.issueDate) : ""));
    if (inv.seller) {
        w.Heading("Verkäufer");
        PartyFields(w, *inv.seller);
    }
    if (inv.buyer) {
        w.Heading("Käufer");
        PartyFields(w, *inv.buyer);
    }
    if (inv.payee) {
        w.Heading("Zahlungsempfänger");
        w.Field("Name", inv.payee->name);
    }
    if (inv.taxRepresentative) {
        w.Heading("Steuervertreter");
        w.Field("Name", inv.taxRepresentative->name);
        w.Field("Anschrift", AddressLine(inv.taxRepresentative->address));
        for (const std::string &vatId : inv.taxRepresentative->vatIds)
            w.Field("USt-IdNr.", vatId);
    }
    if (inv.delivery && (inv.delivery->name || inv.delivery->address)) {
        w.Heading("Lieferung an");
        w.Field("Name", inv.delivery->name);
        w.Field("Anschrift", AddressLine(inv.delivery->address));
    }
    if (!inv.lines.empty()) {
        w.Heading("Positionen");
        for (const Line &line : inv.lines) {
            std::string text = Normalized(line.id) + ". " + Normalized(line.item.name);
            if (line.quantity)
                text += " – " + GermanNumber(*line.quantity) + " " + UnitName(line.unitCode.value_or(""));
            if (line.price && line.price->netPrice)
                text += " × " + Money(line.price->netPrice, currency);
            if (line.netAmount)
                text += " = " + Money(line.netAmount, currency);
            if (!line.vat.empty())
                text += " (USt " + CategoryText(line.vat.front()) + ")";
            w.Line(text);
            if (NonBlank(line.item.description))
                w.Line("   " + NormalizeSpace(*line.item.description));
            for (const AllowanceCharge &ac : line.allowancesCharges)
                w.Line(std::string("   ") + (ac.charge ? "Zuschlag" : "Nachlass") + " " + Normalized(ac.reason) + " " +
                       Money(ac.amount, currency));
        }
    }
    if (!inv.allowancesCharges.empty()) {
        w.Heading("Nachlässe und Zuschläge");
        for (const AllowanceCharge &ac : inv.allowancesCharges)
            w.Line(std::string(ac.charge ? "Zuschlag" : "Nachlass") + ": " + Normalized(ac.reason.value_or(ac.reasonCode.value_or(""))) +
                   " " + Money(ac.amount, currency) + (ac.vat ? " (USt " + CategoryText(ac.vat) + ")" : ""));
    }
    bool breakdownHeading = false;
    for (const VatTotal &total : inv.vatTotals)
        for (const VatBreakdown &b : total.breakdown) {
            if (!breakdownHeading)
                w.Heading("Umsatzsteuer");
            breakdownHeading = true;
            std::string text = "Kategorie " + CategoryText(b.category) + ": Bemessungsgrundlage " +
                               Money(b.taxableAmount, currency) + ", Steuer " + Money(b.taxAmount, currency);
            if (NonBlank(b.exemptionReason))
                text += " (" + NormalizeSpace(*b.exemptionReason) + ")";
            w.Line(text);
        }
    if (inv.totals) {
        const Totals &t = *inv.totals;
        w.Heading("Summen");
        w.Field("Summe der Positionen", Money(t.lineNetSum, currency));
        w.Field("Nachlässe", Money(t.allowancesSum, currency));
        w.Field("Zuschläge", Money(t.chargesSum, currency));
        w.Field("Gesamt ohne USt", Money(t.totalWithoutVat, currency));
        for (const VatTotal &total : inv.vatTotals)
            if (total.amount)
                w.Field("Umsatzsteuer", Money(total.amount, currency));
        w.Field("Gesamt mit USt", Money(t.totalWithVat, currency));
        w.Field("Bereits gezahlt", Money(t.paidAmount, currency));
        w.Field("Rundung", Money(t.roundingAmount, currency));
        w.Field("Zahlbetrag", Money(t.amountDue, currency));
    }
    if (inv.paymentTerms || !inv.payments.empty()) {
        w.Heading("Zahlung");
        w.Field("Bedingungen", inv.paymentTerms);
        for (const PaymentInstructions &p : inv.payments) {
            const std::string means = NonBlank(p.meansText) ? NormalizeSpace(*p.meansText) : PaymentMeansName(Normalized(p.meansCode));
            w.Field("Zahlungsart", Normalized(p.meansCode) + (means.empty() ? "" : " (" + means + ")"));
            for (const CreditTransfer &transfer : p.creditTransfers) {
                w.Field("IBAN/Konto", transfer.accountId);
                w.Field("Kontoinhaber", transfer.accountName);
                w.Field("BIC", transfer.serviceProviderId);
            }
            w.Field("Verwendungszweck", p.remittanceInformation);
            w.Field("Mandatsreferenz", p.mandateReference);
            w.Field("Belastetes Konto", p.debitedAccountId);
        }
        w.Field("Mandatsreferenz", inv.mandateReference);
        w.Field("Gläubiger-ID", inv.creditorId);
    }
    if (!inv.notes.empty()) {
        w.Heading("Bemerkungen");
        for (const Note &note : inv.notes)
            if (NonBlank(note.text))
                w.Line(NormalizeSpace(*note.text));
    }
    if (!inv.documents.empty()) {
        w.Heading("Anlagen");
        for (const AdditionalDocument &d : inv.documents) {
            std::string text = Normalized(d.id);
            if (NonBlank(d.description))
                text += ": " + NormalizeSpace(*d.description);
            if (d.attachmentFilename)
                text += " [" + NormalizeSpace(*d.attachmentFilename) + ", eingebettet]";
            else if (d.externalLocation)
                text += " [" + NormalizeSpace(*d.externalLocation) + "]";
            w.Line(text);
        }
    }
    return w.Take();
}

}  // namespace einvoice
