#include "explorer/e_invoice.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>
#include <map>

namespace explorer {

namespace {

// The root elements that make an invoice, by namespace and local name.
struct Root {
    const char *ns;
    const char *name;
    TEInvoice::Syntax syntax;
};
constexpr Root kRoots[] = {
    {"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100", "CrossIndustryInvoice", TEInvoice::CII},
    {"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2", "Invoice", TEInvoice::UBL},
    {"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2", "CreditNote", TEInvoice::UBL},
};

enum Field { Number, Seller, SellerAlternative, Total, TotalAlternative, Currency, DueDate, DueDateAlternative };

// Where each field stands, as the path of local names below the root.
struct Place {
    TEInvoice::Syntax syntax;
    Field field;
    const char *path;
};
constexpr Place kPlaces[] = {
    {TEInvoice::CII, Number, "ExchangedDocument/ID"},
    {TEInvoice::CII, Seller, "SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/SellerTradeParty/Name"},
    {TEInvoice::CII, Total,
     "SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/SpecifiedTradeSettlementHeaderMonetarySummation/"
     "DuePayableAmount"},
    {TEInvoice::CII, TotalAlternative,
     "SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/SpecifiedTradeSettlementHeaderMonetarySummation/"
     "GrandTotalAmount"},
    {TEInvoice::CII, Currency, "SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/InvoiceCurrencyCode"},
    {TEInvoice::CII, DueDate,
     "SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/SpecifiedTradePaymentTerms/DueDateDateTime/"
     "DateTimeString"},
    {TEInvoice::UBL, Number, "ID"},
    {TEInvoice::UBL, Seller, "AccountingSupplierParty/Party/PartyLegalEntity/RegistrationName"},
    {TEInvoice::UBL, SellerAlternative, "AccountingSupplierParty/Party/PartyName/Name"},
    {TEInvoice::UBL, Total, "LegalMonetaryTotal/PayableAmount"},
    {TEInvoice::UBL, TotalAlternative, "LegalMonetaryTotal/TaxInclusiveAmount"},
    {TEInvoice::UBL, Currency, "DocumentCurrencyCode"},
    {TEInvoice::UBL, DueDate, "DueDate"},
    {TEInvoice::UBL, DueDateAlternative, "PaymentMeans/PaymentDueDate"},
};

// "20261231" (CII format 102) or "2026-12-31" as ISO; empty for anything else.
QString isoDate(const QString &text) {
    for (const char *format : {"yyyyMMdd", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(text, QLatin1String(format));
        if (date.isValid())
            return date.toString(Qt::ISODate);
    }
    return {};
}

}  // namespace

std::optional<TEInvoice> ReadEInvoice(const QByteArray &xml) {
    if (xml.size() > kMaxEInvoiceBytes)
        return std::nullopt;
    QXmlStreamReader reader(xml);
    // Nothing is fetched or expanded: a document with a DTD is no invoice of ours.
    reader.setEntityResolver(nullptr);
    std::optional<TEInvoice> invoice;
    std::map<Field, QString> found;
    QString amountCurrency;
    QStringList path;  // local names below the root
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement) {
            if (!invoice) {
                const auto root = std::find_if(std::begin(kRoots), std::end(kRoots), [&](const Root &r) {
                    return reader.namespaceUri() == QLatin1String(r.ns) && reader.name() == QLatin1String(r.name);
                });
                if (root == std::end(kRoots))
                    return std::nullopt;
                invoice = TEInvoice{};
                invoice->syntax = root->syntax;
                continue;
            }
            path << reader.name().toString();
            const QString joined = path.join(u'/');
            const auto place = std::find_if(std::begin(kPlaces), std::end(kPlaces), [&](const Place &p) {
                return p.syntax == invoice->syntax && joined == QLatin1String(p.path);
            });
            if (place == std::end(kPlaces))
                continue;
            const QString currencyId = reader.attributes().value(QLatin1String("currencyID")).toString();
            const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            path.removeLast();  // readElementText consumed the end element
            if (!found.count(place->field))
                found[place->field] = text;
            if ((place->field == Total || place->field == TotalAlternative) && amountCurrency.isEmpty())
                amountCurrency = currencyId;
        } else if (token == QXmlStreamReader::EndElement && !path.isEmpty()) {
            path.removeLast();
        }
    }
    if (reader.hasError() || !invoice)
        return std::nullopt;
    const auto either = [&](Field first, Field second) {
        return found.count(first) && !found[first].isEmpty() ? found[first] : found[second];
    };
    invoice->number = found[Number];
    invoice->seller = either(Seller, SellerAlternative);
    invoice->total = either(Total, TotalAlternative);
    invoice->currency = found[Currency].isEmpty() ? amountCurrency : found[Currency];
    invoice->dueDate = isoDate(either(DueDate, DueDateAlternative));
    return invoice;
}

std::optional<TEInvoice> ReadEInvoiceFile(const std::string &fileName) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEInvoiceBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxEInvoiceBytes + 1);
    if (bytes.size() > kMaxEInvoiceBytes)
        return std::nullopt;
    return ReadEInvoice(bytes);
}

QString EInvoiceLine(const TEInvoice &invoice) {
    QStringList parts;
    if (!invoice.number.isEmpty())
        parts << QStringLiteral("Rechnung ") + invoice.number;
    if (!invoice.seller.isEmpty())
        parts << invoice.seller;
    if (!invoice.total.isEmpty()) {
        QString amount = invoice.total;
        amount.replace(u'.', u',');
        parts << (invoice.currency.isEmpty() ? amount : amount + u' ' + invoice.currency);
    }
    if (!invoice.dueDate.isEmpty())
        parts << QStringLiteral("fällig ") +
                     QDate::fromString(invoice.dueDate, Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy"));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace explorer
