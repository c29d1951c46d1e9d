#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

// The invoice an e-invoice XML carries (Factur-X, ZUGFeRD 2 and XRechnung in CII syntax;
// XRechnung in UBL syntax), told by the root element's namespace, never by the file name. Read
// with Qt's stream reader: no DTD is followed, no entity expanded, nothing fetched.
namespace explorer {

struct TEInvoice {
    enum Syntax { CII, UBL };
    Syntax syntax = CII;
    QString number;    // invoice number
    QString seller;    // seller's name
    QString total;     // amount due as written ("119.00")
    QString currency;  // ISO code ("EUR"); empty when not given
    QString dueDate;   // ISO date "2026-12-31"; empty when not given
};

// The most bytes read.
inline constexpr qint64 kMaxEInvoiceBytes = 16 * 1024 * 1024;

// Nothing for bytes that are no CII or UBL invoice, or that are malformed, or hold a DTD.
std::optional<TEInvoice> ReadEInvoice(const QByteArray &xml);
// The same for a file; nothing for a file larger than kMaxEInvoiceBytes.
std::optional<TEInvoice> ReadEInvoiceFile(const std::string &fileName);
// The line under the page: "Rechnung 4711 · ACME GmbH · 119,00 EUR · fällig 31.12.2026".
QString EInvoiceLine(const TEInvoice &invoice);

}  // namespace explorer
