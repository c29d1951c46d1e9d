// The readable invoice's model: each business term under its German label, in the order a person
// reads an invoice (head, parties, lines, allowances and charges, VAT, totals, payment, notes,
// documents).
#include "einvoice/readable_invoice.h"

#include "einvoice/invoice_text.h"
#include "einvoice/read_support.h"

#include <utility>

namespace einvoice {

namespace {

// An absent or blank text becomes "", so every caller can hand the result straight to Field, which
// drops empty values.
std::string Plain(const Text &text) { return Normalized(text); }
// An absent date gives "", which Field then skips; a present one is reformatted by GermanDate.
std::string Date(const Text &iso) { return iso ? GermanDate(*iso) : std::string(); }

// "Name (Code)" where the list names the code, else the code.
std::string Named(const std::string &name, const std::string &code) {
    // For example Named("Euro", "EUR") gives "Euro (EUR)", while Named("", "XYZ") and Named("XYZ",
    // "XYZ") both give just "XYZ", so an unknown code never shows as "XYZ (XYZ)" or " (XYZ)".
    return name.empty() || name == code ? code : name + " (" + code + ")";
}

// Builds one ReadableInvoice by walking the invoice once. Each section method appends its own
// section to out_, so the order of calls in Build is the order a reader sees.
class Builder {
public:
    // Only references are held, so the invoice and the names must outlive the builder;
    // MakeReadableInvoice keeps both alive for the whole of Build.
    Builder(const Invoice &inv, const IsoCodeNames &names) : inv_(inv), names_(names) {}

    // Build moves out_ into its result, so it is meant to be called once per Builder.
    ReadableInvoice Build() {
        // A type code is named through DocumentTypeName. Without one, the syntax decides: a UBL
        // credit note reads "Gutschrift", anything else "Rechnung".
        const std::string type = inv_.typeCode ? DocumentTypeName(*inv_.typeCode)
                                               : (inv_.syntax == Syntax::UblCreditNote ? "Gutschrift" : "Rechnung");
        // A blank invoice number leaves the title as the bare type name, with no trailing space.
        out_.title = Plain(inv_.number).empty() ? type : type + " " + Plain(inv_.number);
        Head();
        // Seller and buyer get a section only when present; Payee, TaxRepresentative, Delivery and
        // the later methods check for their own data inside.
        if (inv_.seller)
            PartySection("Verkäufer", *inv_.seller);
        if (inv_.buyer)
            PartySection("Käufer", *inv_.buyer);
        Payee();
        TaxRepresentative();
        Delivery();
        Lines();
        AllowancesAndCharges();
        VatBreakdown();
        Totals();
        Payment();
        Notes();
        Documents();
        return std::move(out_);
    }

private:
    // Appends a new section and returns a reference to it. The reference is only good until the
    // next push into out_.sections, so each method fills its section before the next one is
    // started.
    ReadableSection &Section(std::string title) {
        // Aggregate order is title, fields, columns, firstNumberColumn, rows, paragraphs, so this
        // is an untitled-content section with no table.
        out_.sections.push_back(ReadableSection{std::move(title), {}, {}, 0, {}, {}});
        return out_.sections.back();
    }
    // Blank values are dropped, so callers can pass "" for anything absent instead of testing
    // first. The stored value is the space-normalized form. The same label may be added more than
    // once, for example one "USt-IdNr." per VAT number.
    static void Field(std::vector<ReadableField> &fields, std::string label, std::string value) {
        if (!NormalizeSpace(value).empty())
            fields.push_back({std::move(label), NormalizeSpace(value)});
    }

    // The amount's own currency wins; otherwise the invoice currency (BT-5) is used. An absent
    // amount yields "", so the field is dropped.
    std::string Money(const OptAmount &amount) const {
        return amount ? GermanAmount(amount->value, Normalized(amount->currency ? amount->currency : inv_.currency)) : std::string();
    }
    std::string Country(const Text &code) const { return code ? names_.Country(*code) : std::string(); }
    // The code is shown with its name where the names know it, e.g. "Euro (EUR)", and as the bare
    // code otherwise.
    std::string Currency(const Text &code) const { return code ? Named(names_.Currency(*code), Plain(code)) : std::string(); }
    // The value comes first, then its scheme named in parentheses. For value "4000001123452" with
    // scheme "0088": SchemeName gives "GLN", Named gives "GLN (0088)", and the result is
    // "4000001123452 (GLN (0088))". An unlisted scheme "0999" gives "… (0999)", and no scheme
    // gives the bare value.
    std::string Id(const Identifier &id) const {
        const std::string scheme = Normalized(id.scheme);
        return NormalizeSpace(id.value) + (scheme.empty() ? "" : " (" + Named(SchemeName(scheme), scheme) + ")");
    }
    // Joins every identifier with ", ". An empty list gives "", so Field drops it.
    std::string Ids(const std::vector<Identifier> &ids) const {
        std::string text;
        for (const Identifier &id : ids)
            text += (text.empty() ? "" : ", ") + Id(id);
        return text;
    }
    // Street lines, post code and city, subdivision (BT-39, BT-54 …), the country's German name.
    std::string Address(const std::optional<einvoice::Address> &a) const {
        // No address at all yields "", and the "Anschrift" field is left out.
        if (!a)
            return {};
        std::string text;
        // Skips blank parts and joins the rest with ", ", so missing street lines leave no empty
        // commas.
        const auto add = [&](const std::string &part) {
            if (!NormalizeSpace(part).empty())
                text += (text.empty() ? "" : ", ") + NormalizeSpace(part);
        };
        add(Plain(a->line1));
        add(Plain(a->line2));
        add(Plain(a->line3));
        // Post code and city are joined first and then normalized, so a missing one leaves no
        // stray space: "10115" plus "Berlin" gives "10115 Berlin", and "" plus "Berlin" gives
        // "Berlin".
        add(NormalizeSpace(Plain(a->postCode) + " " + Plain(a->city)));
        add(Plain(a->subdivision));
        // The country code is given as its German name via names_.
        add(Country(a->countryCode));
        return text;
    }
    // An absent period, or one with neither end, gives "". With only one end set, the other side
    // of the dash stays empty, e.g. "start – ".
    static std::string Period(const std::optional<einvoice::Period> &p) {
        if (!p || (!p->start && !p->end))
            return {};
        return Date(p->start) + " – " + Date(p->end);
    }
    // The category code, followed by the rate and " %" when a rate is given; no rate leaves only
    // the code.
    static std::string Category(const std::optional<VatCategory> &vat) {
        if (!vat)
            return {};
        std::string text = Plain(vat->code);
        if (vat->rate)
            text += " " + GermanNumber(*vat->rate) + " %";
        return text;
    }
    // Starts from "Nachlass" or "Zuschlag", then appends the free reason and the coded reason. For
    // example, an allowance with reason "Skonto" and code "95" gets "Rabatt (95)" from Named.
    // Wrapped in parentheses, that gives "Nachlass: Skonto (Rabatt (95))". With neither reason nor
    // code, only "Nachlass" remains.
    std::string Allowance(const AllowanceCharge &ac) const {
        std::string text = ac.charge ? "Zuschlag" : "Nachlass";
        const std::string code = Plain(ac.reasonCode);
        std::string reason = Plain(ac.reason);
        if (!code.empty())
            reason += (reason.empty() ? "" : " ") + std::string("(") + Named(AllowanceReasonName(code, ac.charge), code) + ")";
        return reason.empty() ? text : text + ": " + reason;
    }
    // Empty unless a percentage is given; the base amount is added as " von …" only when present.
    std::string Percentage(const AllowanceCharge &ac) const {
        if (!ac.percentage)
            return {};
        return GermanNumber(*ac.percentage) + " %" + (ac.baseAmount ? " von " + Money(ac.baseAmount) : std::string());
    }

    // The head section is always created, even if every field in it ends up dropped as blank.
    void Head() {
        ReadableSection &s = Section("Rechnung");
        auto &f = s.fields;
        Field(f, "Rechnungsnummer", Plain(inv_.number));
        Field(f, "Rechnungsdatum", Date(inv_.issueDate));
        // The document type appears both as the title word and here with its code, e.g. "name
        // (code)".
        Field(f, "Rechnungsart", inv_.typeCode ? Named(DocumentTypeName(*inv_.typeCode), Plain(inv_.typeCode)) : "");
        Field(f, "Fällig am", Date(inv_.dueDate));
        Field(f, "Steuerzeitpunkt", Date(inv_.taxPointDate));
        // The code is named by the class's own TaxPointName; an unlisted code shows as the bare
        // code.
        Field(f, "Steuerzeitpunkt nach", inv_.taxPointDateCode ? Named(TaxPointName(Plain(inv_.taxPointDateCode)), Plain(inv_.taxPointDateCode)) : "");
        Field(f, "Leistungszeitraum", Period(inv_.period));
        // The actual delivery date is shown in the head, which is why Delivery skips a delivery
        // that carries nothing else.
        Field(f, "Lieferdatum", inv_.delivery ? Date(inv_.delivery->actualDate) : "");
        Field(f, "Käuferreferenz (Leitweg-ID)", Plain(inv_.buyerReference));
        Field(f, "Projekt", Plain(inv_.projectReference));
        Field(f, "Vertrag", Plain(inv_.contractReference));
        Field(f, "Bestellnummer", Plain(inv_.purchaseOrderReference));
        Field(f, "Auftragsnummer", Plain(inv_.salesOrderReference));
        Field(f, "Wareneingangsmeldung", Plain(inv_.receivingAdviceReference));
        Field(f, "Lieferschein", Plain(inv_.despatchAdviceReference));
        Field(f, "Vergabe oder Los", Plain(inv_.tenderReference));
        Field(f, "Objektkennung", inv_.invoicedObjectId ? Id(*inv_.invoicedObjectId) : "");
        Field(f, "Buchungsreferenz des Käufers", Plain(inv_.buyerAccountingReference));
        // One field per preceding invoice, each with " vom " and its date when the date is known.
        for (const PrecedingInvoice &p : inv_.precedingInvoices)
            Field(f, "Bezug auf Rechnung", Plain(p.reference) + (p.issueDate ? " vom " + Date(p.issueDate) : ""));
        Field(f, "Währung", Currency(inv_.currency));
        Field(f, "Umsatzsteuer-Buchungswährung", Currency(inv_.vatCurrency));
        Field(f, "Geschäftsprozess", Plain(inv_.businessProcess));
        Field(f, "Spezifikation", Plain(inv_.specificationId));
    }

    // Shared by seller and buyer, so both sections carry the same labels in the same order.
    void PartySection(const char *title, const Party &p) {
        ReadableSection &s = Section(title);
        auto &f = s.fields;
        Field(f, "Name", Plain(p.name));
        Field(f, "Handelsname", Plain(p.tradingName));
        Field(f, "Kennung", Ids(p.identifiers));
        Field(f, "Registernummer", p.legalRegistrationId ? Id(*p.legalRegistrationId) : "");
        // VAT numbers are plain strings; Field normalizes them and drops blank ones.
        for (const std::string &vatId : p.vatIds)
            Field(f, "USt-IdNr.", vatId);
        Field(f, "Steuernummer", Plain(p.taxRegistrationId));
        Field(f, "Rechtliche Angaben", Plain(p.legalForm));
        Field(f, "Elektronische Adresse", p.electronicAddress ? Id(*p.electronicAddress) : "");
        Field(f, "Anschrift", Address(p.address));
        // Contact fields only appear when a contact group exists, and then only the non-blank
        // ones.
        if (p.contact) {
            Field(f, "Kontakt", Plain(p.contact->point));
            Field(f, "Telefon", Plain(p.contact->telephone));
            Field(f, "E-Mail", Plain(p.contact->email));
        }
    }

    void Payee() {
        if (!inv_.payee)
            return;
        ReadableSection &s = Section("Zahlungsempfänger");
        Field(s.fields, "Name", Plain(inv_.payee->name));
        Field(s.fields, "Kennung", Ids(inv_.payee->identifiers));
        Field(s.fields, "Registernummer", inv_.payee->legalRegistrationId ? Id(*inv_.payee->legalRegistrationId) : "");
    }

    void TaxRepresentative() {
        if (!inv_.taxRepresentative)
            return;
        ReadableSection &s = Section("Steuervertreter");
        Field(s.fields, "Name", Plain(inv_.taxRepresentative->name));
        for (const std::string &vatId : inv_.taxRepresentative->vatIds)
            Field(s.fields, "USt-IdNr.", vatId);
        Field(s.fields, "Anschrift", Address(inv_.taxRepresentative->address));
    }

    void Delivery() {
        // A delivery holding only a date (shown in the head) gets no section of its own.
        if (!inv_.delivery || (!inv_.delivery->name && !inv_.delivery->address && !inv_.delivery->locationId))
            return;
        ReadableSection &s = Section("Lieferung an");
        Field(s.fields, "Name", Plain(inv_.delivery->name));
        Field(s.fields, "Lieferort", inv_.delivery->locationId ? Id(*inv_.delivery->locationId) : "");
        Field(s.fields, "Anschrift", Address(inv_.delivery->address));
    }

    // One table row per invoice line, with the further line terms as details under it.
    void Lines() {
        if (inv_.lines.empty())
            return;
        ReadableSection &s = Section("Positionen");
        s.columns = {"Pos.", "Bezeichnung", "Menge", "Einheit", "Preis", "Netto", "USt"};
        // Cells from index 2 (Menge) on are right-aligned in HTML and prefixed with their column
        // name in ReadableRowText, Einheit and USt included.
        s.firstNumberColumn = 2;
        for (const Line &line : inv_.lines) {
            ReadableRow row;
            // The unit name is reused below as the fallback unit of the price base quantity.
            const std::string unit = line.unitCode ? UnitName(*line.unitCode) : "";
            std::string price = line.price ? Money(line.price->netPrice) : "";
            // A base quantity turns the price into e.g. "… je 100 Stück". The base quantity unit
            // is preferred, and the line's own unit is used when it is absent.
            if (line.price && line.price->baseQuantity)
                price += " je " + GermanNumber(*line.price->baseQuantity) + " " +
                         (line.price->baseQuantityUnit ? UnitName(*line.price->baseQuantityUnit) : unit);
            row.cells = {Plain(line.id), Plain(line.item.name), line.quantity ? GermanNumber(*line.quantity) : "", unit, price,
                         Money(line.netAmount), line.vat.empty() ? "" : Category(line.vat.front())};
            auto &d = row.details;
            const Item &item = line.item;
            Field(d, "Beschreibung", Plain(item.description));
            Field(d, "Bemerkung", Plain(line.note));
            Field(d, "Artikelnummer des Verkäufers", Plain(item.sellerId));
            Field(d, "Artikelnummer des Käufers", Plain(item.buyerId));
            Field(d, "Standardkennung", Ids(item.standardIds));
            Field(d, "Klassifizierung", Ids(item.classifications));
            Field(d, "Herkunftsland", Country(item.originCountry));
            // Each attribute becomes its own "Eigenschaft" detail reading "name: value".
            for (const ItemAttribute &a : item.attributes)
                Field(d, "Eigenschaft", Plain(a.name) + ": " + Plain(a.value));
            Field(d, "Objektkennung", line.objectId ? Id(*line.objectId) : "");
            Field(d, "Bestellposition", Plain(line.orderLineReference));
            Field(d, "Buchungsreferenz", Plain(line.accountingReference));
            Field(d, "Zeitraum", Period(line.period));
            if (line.price) {
                Field(d, "Bruttopreis", Money(line.price->grossPrice));
                Field(d, "Preisnachlass", Money(line.price->discount));
            }
            // Each line allowance or charge becomes a detail whose label is the Allowance text and
            // whose value is the amount with the percentage in parentheses.
            for (const AllowanceCharge &ac : line.allowancesCharges) {
                const std::string percentage = Percentage(ac);
                Field(d, Allowance(ac), Money(ac.amount) + (percentage.empty() ? "" : " (" + percentage + ")"));
            }
            s.rows.push_back(std::move(row));
        }
    }

    void AllowancesAndCharges() {
        if (inv_.allowancesCharges.empty())
            return;
        ReadableSection &s = Section("Nachlässe und Zuschläge");
        s.columns = {"Art", "Prozent", "USt", "Betrag"};
        // Column 0 (Art) is left-aligned; Prozent, USt and Betrag are treated as number columns.
        s.firstNumberColumn = 1;
        for (const AllowanceCharge &ac : inv_.allowancesCharges)
            s.rows.push_back({{Allowance(ac), Percentage(ac), Category(ac.vat), Money(ac.amount)}, {}, -1});
    }

    void VatBreakdown() {
        // Built locally rather than via Section, so the section is only added when at least one
        // breakdown row exists; an invoice without breakdowns gets no empty "Umsatzsteuer"
        // heading.
        ReadableSection s{"Umsatzsteuer", {}, {"Kategorie", "Satz", "Bemessungsgrundlage", "Steuer"}, 1, {}, {}};
        // Breakdowns from every VatTotal are flattened into one table.
        for (const VatTotal &total : inv_.vatTotals)
            for (const einvoice::VatBreakdown &b : total.breakdown) {
                const std::string code = b.category ? Plain(b.category->code) : "";
                ReadableRow row;
                const std::string name = VatCategoryName(code);
                // A known category reads e.g. "S – Regelsatz"; an unknown or missing code shows as
                // the code alone, or as an empty cell.
                row.cells = {name.empty() ? code : code + " – " + name, b.category && b.category->rate ? GermanNumber(*b.category->rate) + " %" : "",
                             Money(b.taxableAmount), Money(b.taxAmount)};
                Field(row.details, "Befreiungsgrund", Plain(b.exemptionReason));
                Field(row.details, "Code des Befreiungsgrunds", Plain(b.exemptionReasonCode));
                s.rows.push_back(std::move(row));
            }
        if (!s.rows.empty())
            out_.sections.push_back(std::move(s));
    }

    void Totals() {
        if (!inv_.totals)
            return;
        const einvoice::Totals &t = *inv_.totals;
        ReadableSection &s = Section("Summen");
        auto &f = s.fields;
        Field(f, "Summe der Positionen", Money(t.lineNetSum));
        Field(f, "Nachlässe", Money(t.allowancesSum));
        Field(f, "Zuschläge", Money(t.chargesSum));
        Field(f, "Gesamt ohne USt", Money(t.totalWithoutVat));
        // One "Umsatzsteuer" field per VatTotal, so a second total, such as one in the VAT
        // accounting currency, is listed with its own currency.
        for (const VatTotal &total : inv_.vatTotals)
            Field(f, "Umsatzsteuer", Money(total.amount));
        Field(f, "Gesamt mit USt", Money(t.totalWithVat));
        Field(f, "Bereits gezahlt", Money(t.paidAmount));
        Field(f, "Rundung", Money(t.roundingAmount));
        Field(f, "Zahlbetrag", Money(t.amountDue));
    }

    void Payment() {
        // The section is created only when at least one payment term is present, so it is never
        // left empty.
        if (!inv_.paymentTerms && !inv_.dueDate && inv_.payments.empty() && !inv_.mandateReference && !inv_.creditorId)
            return;
        ReadableSection &s = Section("Zahlung");
        auto &f = s.fields;
        Field(f, "Bedingungen", Plain(inv_.paymentTerms));
        for (const PaymentInstructions &p : inv_.payments) {
            const std::string code = Plain(p.meansCode);
            // The means code is named where known. A means text, if any, follows after " – ". With
            // neither, the value is blank and the field is dropped.
            Field(f, "Zahlungsart", Named(PaymentMeansName(code), code) + (NonBlank(p.meansText) ? " – " + Plain(p.meansText) : ""));
            for (const CreditTransfer &transfer : p.creditTransfers) {
                // IbanGroups splits an IBAN into groups of four and leaves other account ids as
                // written.
                Field(f, "IBAN/Konto", IbanGroups(Plain(transfer.accountId)));
                Field(f, "Kontoinhaber", Plain(transfer.accountName));
                Field(f, "BIC", Plain(transfer.serviceProviderId));
            }
            Field(f, "Verwendungszweck", Plain(p.remittanceInformation));
            Field(f, "Karte", Plain(p.cardAccountNumber));
            Field(f, "Karteninhaber", Plain(p.cardHolderName));
            Field(f, "Mandatsreferenz", Plain(p.mandateReference));
            Field(f, "Belastetes Konto", IbanGroups(Plain(p.debitedAccountId)));
        }
        // The invoice-level mandate reference follows the per-payment ones, so both can appear
        // under the same label.
        Field(f, "Mandatsreferenz", Plain(inv_.mandateReference));
        Field(f, "Gläubiger-ID", Plain(inv_.creditorId));
    }

    // A note's subject (BT-21) by its German name; UBL writes it into the text as "#AAI#…".
    void Notes() {
        // Built locally and added only when at least one note has text, so empty notes leave no
        // "Bemerkungen" heading.
        ReadableSection s{"Bemerkungen", {}, {}, 0, {}, {}};
        for (const Note &note : inv_.notes) {
            std::string text = Plain(note.text);
            std::string subject = Plain(note.subjectCode);
            // An explicit subject code takes precedence. Only without one is a leading "#XXX#"
            // read as the subject: for "#AAI#Text", the subject becomes "AAI" and the text becomes
            // "Text". The size check rules out a bare "#AAI#" with nothing after it.
            if (subject.empty() && text.size() > 5 && text[0] == '#' && text[4] == '#') {
                subject = text.substr(1, 3);
                text = NormalizeSpace(text.substr(5));
            }
            // A note with no text left is dropped, even if it has a subject.
            if (text.empty())
                continue;
            const std::string name = NoteSubjectName(subject);
            // A subject with a known name is shown by that name, e.g. "Allgemeine Information: …".
            // An unknown code is shown as the code itself.
            s.paragraphs.push_back(subject.empty() ? text : (name.empty() ? subject : name) + ": " + text);
        }
        if (!s.paragraphs.empty())
            out_.sections.push_back(std::move(s));
    }

    void Documents() {
        if (inv_.documents.empty())
            return;
        ReadableSection &s = Section("Anlagen");
        s.columns = {"Kennung", "Beschreibung", "Datei"};
        // Set to 3, which equals the number of columns, so no column is right-aligned or prefixed
        // with its name.
        s.firstNumberColumn = 3;
        for (size_t i = 0; i < inv_.documents.size(); ++i) {
            const AdditionalDocument &d = inv_.documents[i];
            std::string where;
            if (d.attachmentFilename)
                where = Plain(d.attachmentFilename) + " (eingebettet, " + std::to_string(d.attachmentBase64Size * 3 / 4 / 1024) + " kB)";
            else if (d.externalLocation)
                where = Plain(d.externalLocation);
            // A row offers a document (its index into inv_.documents) only when Base64 content is
            // present; otherwise it gets -1.
            ReadableRow row{{Plain(d.id), Plain(d.description), where}, {}, d.attachmentBase64.empty() ? -1 : int(i)};
            // When a document is both embedded and has an external location, the location moves
            // into the details, since the Datei cell already shows the file.
            if (d.attachmentFilename && d.externalLocation)
                Field(row.details, "Ort", Plain(d.externalLocation));
            Field(row.details, "Art", Plain(d.attachmentMimeCode));
            s.rows.push_back(std::move(row));
        }
    }

    // The three codes this names; any other code gives "", and Named then falls back to the bare
    // code.
    static std::string TaxPointName(const std::string &code) {
        return code == "3" ? "Rechnungsdatum" : code == "35" ? "Lieferdatum" : code == "432" ? "Zahlungsdatum" : "";
    }

    const Invoice &inv_;
    const IsoCodeNames &names_;
    // Filled section by section during Build and moved out at its end.
    ReadableInvoice out_;
};

}  // namespace

// A temporary Builder per call, so one invoice's output never carries into the next.
ReadableInvoice MakeReadableInvoice(const Invoice &invoice, const IsoCodeNames &names) { return Builder(invoice, names).Build(); }

}  // namespace einvoice
