#include "explorer/e_invoice.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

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

// A set of places, one bit each.
using Places = std::uint32_t;
static_assert(std::size(kPlaces) <= 32);

// The places' paths cut into their local names: a start element is compared with the one name
// each place still in question expects at its depth, so no path is ever built or compared whole.
class PlaceSteps {
public:
    PlaceSteps() {
        for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
            const std::string_view path = kPlaces[i].path;
            for (std::size_t from = 0; from <= path.size();) {
                const std::size_t slash = std::min(path.find('/', from), path.size());
                steps_[i].emplace_back(path.data() + from, static_cast<qsizetype>(slash - from));
                from = slash + 1;
            }
        }
    }
    Places Of(TEInvoice::Syntax syntax) const {
        Places places = 0;
        for (std::size_t i = 0; i < std::size(kPlaces); ++i)
            if (kPlaces[i].syntax == syntax)
                places |= Places{1} << i;
        return places;
    }
    // Those of places whose step at level (0: below the root) is name.
    Places Below(Places places, std::size_t level, QStringView name) const {
        Places below = 0;
        for (std::size_t i = 0; i < std::size(kPlaces); ++i)
            if ((places >> i & 1) && level < steps_[i].size() && name == steps_[i][level])
                below |= Places{1} << i;
        return below;
    }
    // The place whose path ends at level among places, or none.
    std::optional<std::size_t> EndingAt(Places places, std::size_t level) const {
        for (std::size_t i = 0; i < std::size(kPlaces); ++i)
            if ((places >> i & 1) && steps_[i].size() == level + 1)
                return i;
        return std::nullopt;
    }

private:
    std::array<std::vector<QLatin1String>, std::size(kPlaces)> steps_;
};

std::optional<TEInvoice> refuse(QString *refusal, const QString &why) {
    if (refusal)
        *refusal = why;
    return std::nullopt;
}

}  // namespace

std::optional<TEInvoice> ReadEInvoice(const QByteArray &xml, QString *refusal, const std::atomic<bool> *stop) {
    if (xml.size() > kMaxEInvoiceBytes)
        return refuse(refusal, QStringLiteral("größer als 16 MB"));
    QXmlStreamReader reader(xml);
    // Nothing is fetched or expanded: a document with a DTD is no invoice of ours.
    reader.setEntityResolver(nullptr);
    const PlaceSteps steps;
    std::optional<TEInvoice> invoice;
    std::map<Field, QString> found;
    QString amountCurrency;
    // Per open element (the root first): the places whose path it is on.
    std::vector<Places> open;
    open.reserve(kMaxEInvoiceDepth);
    // The element whose text is a field, while it is open: its place and depth. Only its own text
    // counts, not that of elements inside it.
    constexpr std::size_t kNoField = static_cast<std::size_t>(-1);
    std::size_t field = kNoField;
    std::size_t fieldDepth = 0;
    QString fieldText;
    while (!reader.atEnd()) {
        if (stop && stop->load(std::memory_order_relaxed))
            return refuse(refusal, QStringLiteral("abgebrochen"));
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return refuse(refusal, QStringLiteral("enthält eine DTD oder Entität"));
        if (token == QXmlStreamReader::StartElement) {
            if (!invoice) {
                const auto root = std::find_if(std::begin(kRoots), std::end(kRoots), [&](const Root &r) {
                    return reader.namespaceUri() == QLatin1String(r.ns) && reader.name() == QLatin1String(r.name);
                });
                if (root == std::end(kRoots))
                    return refuse(refusal, QStringLiteral("keine Rechnung in CII- oder UBL-Syntax"));
                invoice = TEInvoice{};
                invoice->syntax = root->syntax;
                open.push_back(steps.Of(root->syntax));
                continue;
            }
            if (open.size() >= static_cast<std::size_t>(kMaxEInvoiceDepth))
                return refuse(refusal, QStringLiteral("mehr als %1 Ebenen verschachtelt").arg(kMaxEInvoiceDepth));
            const std::size_t level = open.size() - 1;
            open.push_back(steps.Below(open.back(), level, reader.name()));
            const std::optional<std::size_t> place = steps.EndingAt(open.back(), level);
            if (!place || field != kNoField)
                continue;
            field = *place;
            fieldDepth = open.size();
            fieldText.clear();
            const Field which = kPlaces[*place].field;
            if ((which == Total || which == TotalAlternative) && amountCurrency.isEmpty())
                amountCurrency = reader.attributes().value(QLatin1String("currencyID")).toString();
        } else if (token == QXmlStreamReader::Characters) {
            if (field != kNoField && open.size() == fieldDepth)
                fieldText += reader.text();
        } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
            if (field != kNoField && open.size() == fieldDepth) {
                found.try_emplace(kPlaces[field].field, fieldText.trimmed());
                field = kNoField;
            }
            open.pop_back();
        }
    }
    if (reader.hasError())
        return refuse(refusal, QStringLiteral("kein wohlgeformtes XML: ") + reader.errorString());
    if (!invoice)
        return refuse(refusal, QStringLiteral("keine Rechnung in CII- oder UBL-Syntax"));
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

std::optional<QByteArray> EInvoiceFileBytes(const std::string &fileName) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEInvoiceBytes)
        return std::nullopt;
    QByteArray bytes = file.read(kMaxEInvoiceBytes + 1);
    if (bytes.size() > kMaxEInvoiceBytes)
        return std::nullopt;
    return bytes;
}

std::optional<TEInvoice> ReadEInvoiceFile(const std::string &fileName) {
    const std::optional<QByteArray> bytes = EInvoiceFileBytes(fileName);
    return bytes ? ReadEInvoice(*bytes) : std::nullopt;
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
