#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>
#include <string>

// The invoice an e-invoice XML carries (Factur-X, ZUGFeRD 2 and XRechnung in CII syntax;
// XRechnung in UBL syntax), told by the root element's namespace, never by the file name. Read
// with Qt's stream reader: no DTD is followed, no entity expanded, nothing fetched. The bytes come
// from a document, so the reading takes time in proportion to their size whatever they hold, and
// is meant for a worker thread (it may be told to stop).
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
// The deepest nesting of elements, the root counting as 1; real invoices stay below 15.
inline constexpr int kMaxEInvoiceDepth = 64;

// Nothing for bytes that are no CII or UBL invoice, or that are malformed, hold a DTD or nest
// deeper than kMaxEInvoiceDepth; refusal then says why. stop, when set, ends the reading early
// (nothing, "abgebrochen").
std::optional<TEInvoice> ReadEInvoice(const QByteArray &xml, QString *refusal = nullptr,
                                      const std::atomic<bool> *stop = nullptr);
// The bytes of a file that may hold an invoice; nothing when it cannot be read or is larger than
// kMaxEInvoiceBytes.
std::optional<QByteArray> EInvoiceFileBytes(const std::string &fileName);
// ReadEInvoice of a file's bytes.
std::optional<TEInvoice> ReadEInvoiceFile(const std::string &fileName);
// The line under the page: "Rechnung 4711 · ACME GmbH · 119,00 EUR · fällig 31.12.2026".
QString EInvoiceLine(const TEInvoice &invoice);

}  // namespace explorer
