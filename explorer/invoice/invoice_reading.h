#pragma once

#include "explorer/invoice/invoice_documents.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "einvoice/invoice.h"
#include "einvoice/iso_code_names.h"

#include <memory>
#include <string_view>
#include <vector>

// What Orvik shows of an e-invoice's XML: its kind for the list ("E-Rechnung (XRechnung, UBL)"),
// the check's verdict, the line under a page, and the readable invoice. Read with the e-invoice
// library's one reader and its limits; slow for a hostile document, so meant for a worker thread.
namespace explorer {


// NotChecked: an invoice the standard's rules do not judge (ZUGFeRD 1.0 predates them).
enum class TInvoiceVerdict { Valid, Warnings, Invalid, NotChecked };

struct TInvoiceReading {
    bool invoice = false;  // false: no e-invoice, or refused (refusal says why)
    QString refusal;
    QString kind;          // "E-Rechnung (ZUGFeRD, EN 16931)"
    TInvoiceVerdict verdict = TInvoiceVerdict::Valid;
    // The fatal rules and warnings as "BR-01: German text", fatal first; a profile too small to be
    // an invoice says so first.
    QStringList problems;
    QString line;          // "Rechnung 4711 · ACME GmbH · 119,00 EUR · fällig 31.12.2026"
    QString html;          // the readable invoice; only when names were given
    // The documents it lists, in its order (a link in html names one by its index); only with html.
    std::vector<TInvoiceDocument> documents;
    // The invoice's terms, for comparing a PDF's pages with them; only with html.
    std::shared_ptr<const einvoice::Invoice> terms;
};

// names: null for the list (kind and verdict only, no readable invoice). attachmentName: the name a
// PDF gives the XML it carries: ZUGFeRD and Factur-X tell their family by it where the profile is
// the plain standard's.
TInvoiceReading ReadInvoiceXml(std::string_view xml, const einvoice::IsoCodeNames *names, std::string_view attachmentName = {});

// Bytes that may start an XML document: '<' after an optional byte order mark and white space. Files
// that fail it are not read for an invoice at all.
bool LooksLikeXml(const QByteArray &head);

// The Details view's "Prüfung": "gültig", "Warnungen", "ungültig", "nicht prüfbar".
QString VerdictName(TInvoiceVerdict verdict);

}  // namespace explorer
