#pragma once

#include "einvoice/invoice.h"

#include <QString>

// An e-invoice as a readable German invoice in rich text, for the preview: the parties with their
// addresses and VAT ids, the dates and references, the lines as a table, allowances and charges,
// the VAT breakdown, the totals, the payment and the notes, and the documents it carries. Every
// value comes from the invoice's XML and is escaped: nothing in it becomes markup or a link.
namespace explorer {

class TIsoCodeNames;

QString InvoiceHtml(const einvoice::Invoice &invoice, const TIsoCodeNames &names);

// The German name of a VAT category code (UNTDID 5305 as the standard uses it), else "".
QString VatCategoryName(const QString &code);

}  // namespace explorer
