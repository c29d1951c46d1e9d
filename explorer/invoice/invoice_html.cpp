/*
 * Builds the readable HTML view of a parsed e-invoice. It writes a heading with type and number
 * and the header fields, then the parties, then the sections for lines, allowances and charges,
 * VAT, totals, payment, and notes and documents, in that order. Everything is collected in one
 * Html builder; each section helper appends to it and leaves out empty rows, or the whole section
 * when the invoice has nothing for it. Each value taken from the invoice is whitespace-folded and
 * HTML-escaped before it joins markup. The one link written is the "Öffnen" link to an embedded
 * document, made from its index.
 */
#include "explorer/invoice/invoice_html.h"

#include "explorer/invoice/invoice_documents.h"

#include "einvoice/invoice_text.h"
#include "explorer/invoice/iso_code_names.h"

#include <QStringList>

#include <string_view>
#include <utility>

namespace explorer {

namespace {

using einvoice::Text;

// A value of the document as it reads: spaces folded, nothing of it markup.
QString plain(const std::string &text) { return QString::fromStdString(text).simplified(); }
// An absent value gives an empty string, which Fields then drops with its row.
QString plain(const Text &text) { return text ? plain(*text) : QString(); }
QString esc(const QString &text) { return text.toHtmlEscaped(); }
// Folding comes before escaping, so runs of blanks and line breaks in the source become single
// spaces.
QString esc(const std::string &text) { return esc(plain(text)); }
QString esc(const Text &text) { return esc(plain(text)); }

// Dates go through GermanDate; an absent date gives an empty string and its row disappears.
QString date(const Text &iso) { return iso ? esc(einvoice::GermanDate(*iso)) : QString(); }

// Appends to out_ in call order. Because names_ is a reference, the TIsoCodeNames passed in must
// outlive the builder.
class Html {
public:
    explicit Html(const TIsoCodeNames &names) : names_(names) {}

    void Heading(const QString &title) { out_ += QStringLiteral("<h3>") + esc(title) + QStringLiteral("</h3>"); }
    // A table of labels and values; a row whose value is empty is left out. Values are markup made
    // here from escaped parts.
    void Fields(const std::vector<std::pair<const char *, QString>> &rows) {
        // The rows are gathered first, so a block whose values are all empty adds no table, not
        // even an empty one.
        QString body;
        for (const auto &[label, value] : rows)
            if (!value.isEmpty())
                body += QStringLiteral("<tr><td><i>") + esc(QString::fromUtf8(label)) + QStringLiteral("</i></td><td>") +
                        value + QStringLiteral("</td></tr>");
        if (!body.isEmpty())
            out_ += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">") + body + QStringLiteral("</table>");
    }
    // A table with a header row; the cells are markup made here from escaped parts.
    void Table(const QStringList &header, const std::vector<QStringList> &rows, int firstNumberColumn) {
        // Cells from index firstNumberColumn onward are right-aligned. For example, 2 aligns the
        // quantity column and everything after it, while a value equal to the column count aligns
        // none.
        out_ += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
        for (const QString &cell : header)
            out_ += QStringLiteral("<th>") + esc(cell) + QStringLiteral("</th>");
        out_ += QStringLiteral("</tr>");
        for (const QStringList &row : rows) {
            out_ += QStringLiteral("<tr>");
            for (int i = 0; i < row.size(); ++i)
                out_ += (i >= firstNumberColumn ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) + row[i] +
                        QStringLiteral("</td>");
            out_ += QStringLiteral("</tr>");
        }
        out_ += QStringLiteral("</table>");
    }
    void Raw(const QString &html) { out_ += html; }

    QString Money(const einvoice::OptAmount &amount, const Text &currency) const {
        if (!amount)
            return {};
        // The amount's own currency wins over the invoice currency passed in.
        const std::string code = plain(amount->currency ? amount->currency : currency).toStdString();
        return esc(einvoice::GermanAmount(amount->value, code));
    }
    QString Country(const Text &code) const { return code ? esc(names_.Country(plain(code))) : QString(); }
    QString Currency(const Text &code) const {
        if (!code)
            return {};
        const QString name = names_.Currency(plain(code));
        // When the lookup gives back the code itself, the code is shown once; otherwise the result
        // is "name (code)".
        return name == plain(code) ? esc(name) : esc(name) + QStringLiteral(" (") + esc(code) + QStringLiteral(")");
    }
    // The address as lines: street lines, postcode and city, subdivision, the country's name.
    QString Address(const std::optional<einvoice::Address> &address) const {
        if (!address)
            return {};
        QStringList lines;
        // Street lines that are empty after folding are skipped, so no blank <br> lines appear.
        for (const Text *line : {&address->line1, &address->line2, &address->line3})
            if (!plain(*line).isEmpty())
                lines << esc(*line);
        // Trimming after the join means a postcode alone or a city alone leaves no stray space,
        // and neither one leaves nothing.
        const QString city = (plain(address->postCode) + u' ' + plain(address->city)).trimmed();
        if (!city.isEmpty())
            lines << esc(city);
        if (!plain(address->subdivision).isEmpty())
            lines << esc(address->subdivision);
        if (!plain(address->countryCode).isEmpty())
            lines << Country(address->countryCode);
        return lines.join(QStringLiteral("<br>"));
    }
    // Moves the text out, leaving the builder empty.
    QString Take() { return std::move(out_); }

private:
    const TIsoCodeNames &names_;
    QString out_;
};

QString joined(const std::vector<std::string> &values) {
    QStringList escaped;
    for (const std::string &value : values)
        escaped << esc(value);
    return escaped.join(QStringLiteral(", "));
}

QString rate(const std::optional<einvoice::Decimal> &rate) {
    // Gives the German number followed by " %", or nothing when there is no rate.
    return rate ? esc(einvoice::GermanNumber(*rate)) + QStringLiteral(" %") : QString();
}

// "S 19 %" with the category's German name as its title.
QString category(const std::optional<einvoice::VatCategory> &vat) {
    if (!vat)
        return {};
    // The code comes first and the rate follows after a space only when one is given, e.g. "S 19
    // %".
    QString text = esc(vat->code);
    if (vat->rate)
        text += u' ' + rate(vat->rate);
    return text;
}

void party(Html &html, const char *title, const einvoice::Party &p) {
    html.Heading(QString::fromUtf8(title));
    html.Fields({
        {"Name", esc(p.name)},
        {"Handelsname", esc(p.tradingName)},
        {"Anschrift", html.Address(p.address)},
        {"USt-IdNr.", joined(p.vatIds)},
        {"Steuernummer", esc(p.taxRegistrationId)},
        {"Registernummer", p.legalRegistrationId ? esc(p.legalRegistrationId->value) : QString()},
        {"Rechtsform", esc(p.legalForm)},
        {"Elektronische Adresse", p.electronicAddress ? esc(p.electronicAddress->value) : QString()},
        {"Kontakt", p.contact ? esc(p.contact->point) : QString()},
        {"Telefon", p.contact ? esc(p.contact->telephone) : QString()},
        {"E-Mail", p.contact ? esc(p.contact->email) : QString()},
    });
}

QString period(const std::optional<einvoice::Period> &p) {
    // A period with neither date gives nothing; with one date missing, that side of the dash stays
    // empty.
    if (!p || (!p->start && !p->end))
        return {};
    return date(p->start) + QStringLiteral(" – ") + date(p->end);
}

QString allowanceText(const Html &html, const einvoice::AllowanceCharge &ac, const Text &currency) {
    QString text = ac.charge ? QStringLiteral("Zuschlag") : QStringLiteral("Nachlass");
    // The free-text reason is preferred; the reason code is used only when there is no text.
    const QString reason = plain(ac.reason ? ac.reason : ac.reasonCode);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + esc(reason);
    // A percentage adds its base, e.g. "Nachlass: Skonto (2 % von …)"; without a base amount, the
    // text after "von" is empty.
    if (ac.percentage)
        text += QStringLiteral(" (") + rate(ac.percentage) + QStringLiteral(" von ") + html.Money(ac.baseAmount, currency) +
                u')';
    return text;
}

void lines(Html &html, const einvoice::Invoice &inv) {
    if (inv.lines.empty())
        return;
    html.Heading(QStringLiteral("Positionen"));
    std::vector<QStringList> rows;
    for (const einvoice::Line &line : inv.lines) {
        // The item cell stacks the bold name, the description, the italic note, the period and
        // each line-level allowance or charge with its amount, one per line break.
        QString item = QStringLiteral("<b>") + esc(line.item.name) + QStringLiteral("</b>");
        if (!plain(line.item.description).isEmpty())
            item += QStringLiteral("<br>") + esc(line.item.description);
        if (!plain(line.note).isEmpty())
            item += QStringLiteral("<br><i>") + esc(line.note) + QStringLiteral("</i>");
        if (line.period)
            item += QStringLiteral("<br>Zeitraum ") + period(line.period);
        for (const einvoice::AllowanceCharge &ac : line.allowancesCharges)
            item += QStringLiteral("<br>") + allowanceText(html, ac, inv.currency) + u' ' + html.Money(ac.amount, inv.currency);
        const QString unit = line.unitCode ? esc(einvoice::UnitName(*line.unitCode)) : QString();
        QString price = line.price ? html.Money(line.price->netPrice, inv.currency) : QString();
        // The price is given per base quantity; the base quantity's own unit is used, else the
        // line's unit.
        if (line.price && line.price->baseQuantity)
            price += QStringLiteral(" je ") + esc(einvoice::GermanNumber(*line.price->baseQuantity)) + u' ' +
                     (line.price->baseQuantityUnit ? esc(einvoice::UnitName(*line.price->baseQuantityUnit)) : unit);
        // Only the first VAT category of a line is shown in its USt column.
        rows.push_back({esc(line.id), item, line.quantity ? esc(einvoice::GermanNumber(*line.quantity)) : QString(), unit,
                        price, html.Money(line.netAmount, inv.currency),
                        line.vat.empty() ? QString() : category(line.vat.front())});
    }
    // Passing 2 right-aligns Menge through USt; the Pos. and Bezeichnung columns stay left.
    html.Table({QStringLiteral("Pos."), QStringLiteral("Bezeichnung"), QStringLiteral("Menge"), QStringLiteral("Einheit"),
                QStringLiteral("Preis"), QStringLiteral("Netto"), QStringLiteral("USt")},
               rows, 2);
}

void allowancesAndCharges(Html &html, const einvoice::Invoice &inv) {
    if (inv.allowancesCharges.empty())
        return;
    html.Heading(QStringLiteral("Nachlässe und Zuschläge"));
    std::vector<QStringList> rows;
    for (const einvoice::AllowanceCharge &ac : inv.allowancesCharges)
        rows.push_back({allowanceText(html, ac, inv.currency), category(ac.vat), html.Money(ac.amount, inv.currency)});
    html.Table({QStringLiteral("Art"), QStringLiteral("USt"), QStringLiteral("Betrag")}, rows, 2);
}

void vatBreakdown(Html &html, const einvoice::Invoice &inv) {
    std::vector<QStringList> rows;
    // The breakdowns of every VatTotal are flattened into one table. The heading is written only
    // after at least one row exists.
    for (const einvoice::VatTotal &total : inv.vatTotals)
        for (const einvoice::VatBreakdown &b : total.breakdown) {
            const QString code = b.category ? plain(b.category->code) : QString();
            const QString name = VatCategoryName(code);
            QString reason = esc(b.exemptionReason);
            if (!plain(b.exemptionReasonCode).isEmpty())
                reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) + u'(' + esc(b.exemptionReasonCode) + u')';
            rows.push_back({esc(code) + (name.isEmpty() ? QString() : QStringLiteral(" – ") + esc(name)), reason,
                            b.category ? rate(b.category->rate) : QString(), html.Money(b.taxableAmount, inv.currency),
                            html.Money(b.taxAmount, inv.currency)});
        }
    if (rows.empty())
        return;
    html.Heading(QStringLiteral("Umsatzsteuer"));
    html.Table({QStringLiteral("Kategorie"), QStringLiteral("Befreiungsgrund"), QStringLiteral("Satz"),
                QStringLiteral("Bemessungsgrundlage"), QStringLiteral("Steuerbetrag")},
               rows, 2);
}

void totals(Html &html, const einvoice::Invoice &inv) {
    if (!inv.totals)
        return;
    const einvoice::Totals &t = *inv.totals;
    QStringList vat;
    // Each VatTotal that carries an amount adds one entry, and the entries are joined with commas
    // into the single Umsatzsteuer row.
    for (const einvoice::VatTotal &total : inv.vatTotals)
        if (total.amount)
            vat << html.Money(total.amount, inv.currency);
    html.Heading(QStringLiteral("Summen"));
    html.Fields({
        {"Summe der Positionen", html.Money(t.lineNetSum, inv.currency)},
        {"Nachlässe", html.Money(t.allowancesSum, inv.currency)},
        {"Zuschläge", html.Money(t.chargesSum, inv.currency)},
        {"Gesamt ohne USt", html.Money(t.totalWithoutVat, inv.currency)},
        {"Umsatzsteuer", vat.join(QStringLiteral(", "))},
        {"Gesamt mit USt", html.Money(t.totalWithVat, inv.currency)},
        {"Bereits gezahlt", html.Money(t.paidAmount, inv.currency)},
        {"Rundung", html.Money(t.roundingAmount, inv.currency)},
        {"Zahlbetrag", t.amountDue ? QStringLiteral("<b>") + html.Money(t.amountDue, inv.currency) + QStringLiteral("</b>")
                                   : QString()},
    });
}

void payment(Html &html, const einvoice::Invoice &inv) {
    // The whole section is left out when there are no terms, no due date and no payment
    // instructions.
    if (!inv.paymentTerms && !inv.dueDate && inv.payments.empty())
        return;
    html.Heading(QStringLiteral("Zahlung"));
    html.Fields({{"Zahlungsbedingungen", esc(inv.paymentTerms)}, {"Fällig am", date(inv.dueDate)}});
    for (const einvoice::PaymentInstructions &p : inv.payments) {
        // The means is taken from the free text first, then the name for the code, and finally the
        // raw code.
        QString means = plain(p.meansText);
        if (means.isEmpty() && p.meansCode)
            means = QString::fromStdString(einvoice::PaymentMeansName(*p.meansCode));
        if (means.isEmpty())
            means = plain(p.meansCode);
        std::vector<std::pair<const char *, QString>> fields = {{"Zahlungsart", esc(means)}};
        // Each credit transfer adds its own IBAN, BIC and holder rows; Fields drops any that are
        // empty.
        for (const einvoice::CreditTransfer &transfer : p.creditTransfers) {
            fields.push_back({"IBAN", esc(transfer.accountId)});
            fields.push_back({"BIC", esc(transfer.serviceProviderId)});
            fields.push_back({"Kontoinhaber", esc(transfer.accountName)});
        }
        fields.push_back({"Verwendungszweck", esc(p.remittanceInformation)});
        fields.push_back({"Karte", esc(p.cardAccountNumber)});
        fields.push_back({"Karteninhaber", esc(p.cardHolderName)});
        fields.push_back({"Mandatsreferenz", esc(p.mandateReference)});
        fields.push_back({"Belastetes Konto", esc(p.debitedAccountId)});
        html.Fields(fields);
    }
}

void notesAndDocuments(Html &html, const einvoice::Invoice &inv) {
    QStringList notes;
    for (const einvoice::Note &note : inv.notes)
        if (!plain(note.text).isEmpty())
            notes << QStringLiteral("<p>") + esc(note.text) + QStringLiteral("</p>");
    if (!notes.isEmpty()) {
        html.Heading(QStringLiteral("Bemerkungen"));
        html.Raw(notes.join(QString()));
    }
    if (inv.documents.empty())
        return;
    html.Heading(QStringLiteral("Anlagen"));
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < inv.documents.size(); ++i) {
        const einvoice::AdditionalDocument &d = inv.documents[i];
        QString where;
        // The decoded size is estimated as three quarters of the Base64 length, rounded down to
        // whole kB. For example, 40960 characters gives 30720 bytes, shown as 30 kB.
        if (d.attachmentFilename)
            where = esc(d.attachmentFilename) + QStringLiteral(" (eingebettet, ") +
                    esc(QString::number(static_cast<qulonglong>(d.attachmentBase64Size * 3 / 4 / 1024)) +
                        QStringLiteral(" kB)"));
        else if (d.externalLocation)
            where = esc(d.externalLocation);
        // The only link of ours in the invoice: the document carried in it, opened on a click.
        if (!d.attachmentBase64.empty())
            where += QStringLiteral(" <a href=\"%1\">Öffnen</a>").arg(InvoiceDocumentLink(static_cast<int>(i)));
        rows.push_back({esc(d.id), esc(d.description), where});
    }
    // Passing 3, the table's column count, right-aligns none of its columns.
    html.Table({QStringLiteral("Kennung"), QStringLiteral("Beschreibung"), QStringLiteral("Datei")}, rows, 3);
}

}  // namespace

// Matching is exact and case-sensitive. An unknown or empty code gives an empty name, and
// vatBreakdown then shows the code alone.
QString VatCategoryName(const QString &code) {
    static constexpr std::pair<std::u16string_view, std::u16string_view> kCategories[] = {
        {u"S", u"Regelsatz"},
        {u"Z", u"Nullsatz"},
        {u"E", u"steuerbefreit"},
        {u"AE", u"Steuerschuldnerschaft des Leistungsempfängers"},
        {u"K", u"innergemeinschaftliche Lieferung"},
        {u"G", u"Ausfuhr in Drittländer"},
        {u"O", u"nicht steuerbar"},
        {u"L", u"IGIC (Kanarische Inseln)"},
        {u"M", u"IPSI (Ceuta und Melilla)"},
    };
    for (const auto &[category, name] : kCategories)
        if (code == QStringView(category))
            return QStringView(name).toString();
    return {};
}

QString InvoiceHtml(const einvoice::Invoice &inv, const TIsoCodeNames &names) {
    Html html(names);
    // The type code's name wins. Without a type code, the UBL credit-note syntax reads
    // "Gutschrift" and anything else reads "Rechnung".
    const QString type = inv.typeCode ? QString::fromStdString(einvoice::DocumentTypeName(*inv.typeCode))
                                      : (inv.syntax == einvoice::Syntax::UblCreditNote ? QStringLiteral("Gutschrift")
                                                                                       : QStringLiteral("Rechnung"));
    html.Raw(QStringLiteral("<h2>") + esc(type) + (inv.number ? QStringLiteral(" ") + esc(inv.number) : QString()) +
             QStringLiteral("</h2>"));
    QStringList preceding;
    for (const einvoice::PrecedingInvoice &p : inv.precedingInvoices)
        preceding << esc(p.reference) + (p.issueDate ? QStringLiteral(" vom ") + date(p.issueDate) : QString());
    html.Fields({
        {"Rechnungsnummer", esc(inv.number)},
        {"Rechnungsdatum", date(inv.issueDate)},
        {"Fällig am", date(inv.dueDate)},
        {"Leistungszeitraum", period(inv.period)},
        {"Lieferdatum", inv.delivery ? date(inv.delivery->actualDate) : QString()},
        {"Steuerzeitpunkt", date(inv.taxPointDate)},
        {"Käuferreferenz (Leitweg-ID)", esc(inv.buyerReference)},
        {"Bestellnummer", esc(inv.purchaseOrderReference)},
        {"Auftragsnummer", esc(inv.salesOrderReference)},
        {"Vertrag", esc(inv.contractReference)},
        {"Projekt", esc(inv.projectReference)},
        {"Bezug auf Rechnung", preceding.join(QStringLiteral(", "))},
        {"Währung", html.Currency(inv.currency)},
        {"Steuerwährung", html.Currency(inv.vatCurrency)},
    });
    // Each party section appears only when the invoice names that party.
    if (inv.seller)
        party(html, "Verkäufer", *inv.seller);
    if (inv.buyer)
        party(html, "Käufer", *inv.buyer);
    if (inv.payee) {
        html.Heading(QStringLiteral("Zahlungsempfänger"));
        html.Fields({{"Name", esc(inv.payee->name)}});
    }
    if (inv.taxRepresentative) {
        html.Heading(QStringLiteral("Steuervertreter"));
        html.Fields({{"Name", esc(inv.taxRepresentative->name)},
                     {"Anschrift", html.Address(inv.taxRepresentative->address)},
                     {"USt-IdNr.", joined(inv.taxRepresentative->vatIds)}});
    }
    // A delivery with only a date shows no section of its own; that date is already in the header
    // fields.
    if (inv.delivery && (inv.delivery->name || inv.delivery->address)) {
        html.Heading(QStringLiteral("Lieferung an"));
        html.Fields({{"Name", esc(inv.delivery->name)}, {"Anschrift", html.Address(inv.delivery->address)}});
    }
    // The sections are appended in this fixed order, and each one decides for itself whether it
    // has anything to show.
    lines(html, inv);
    allowancesAndCharges(html, inv);
    vatBreakdown(html, inv);
    totals(html, inv);
    payment(html, inv);
    notesAndDocuments(html, inv);
    return html.Take();
}

}  // namespace explorer
