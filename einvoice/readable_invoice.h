#pragma once
// The invoice as a person reads it, in German: every business term the invoice carries, each with
// its German label, codes by their German names (countries and currencies from iso-codes, the
// standard's code lists for units, payment means, document types, VAT categories, note subjects,
// allowance and charge reasons), amounts and dates in German notation, an IBAN in groups of four.
// One model, drawn as text (orvik-einvoice show, the index, "Als PDF speichern") and as HTML
// (Orvik's preview); no renderer reads another's output.
#include "einvoice/invoice.h"
#include "einvoice/iso_code_names.h"

#include <string>
#include <vector>

namespace einvoice {

struct ReadableField {
    std::string label;
    std::string value;
};

// A row of a table (the lines, allowances and charges, VAT breakdown, documents): its cells, and
// under it the further terms it carries.
struct ReadableRow {
    std::vector<std::string> cells;
    std::vector<ReadableField> details;
    int document = -1;  // the index of an embedded document (BT-125) the row offers to open
};

struct ReadableSection {
    std::string title;
    std::vector<ReadableField> fields;
    std::vector<std::string> columns;  // a table's header; empty: no table
    size_t firstNumberColumn = 0;      // columns from here on hold numbers (set right)
    std::vector<ReadableRow> rows;
    std::vector<std::string> paragraphs;
};

struct ReadableInvoice {
    std::string title;  // "Rechnung R-2026-0815"
    std::vector<ReadableSection> sections;
};

ReadableInvoice MakeReadableInvoice(const Invoice &invoice, const IsoCodeNames &names);

// As plain text: headings, "  Label: value", a table's rows as lines with their details indented.
std::string ReadableText(const ReadableInvoice &invoice);
// The invoice's readable text at once (what `orvik-einvoice show` prints and the index reads);
// without names, countries and currencies keep their codes.
std::string InvoiceText(const Invoice &invoice, const IsoCodeNames &names = IsoCodeNames());
// A table's row as one line: its first cells as they are, the numbers named by their column.
std::string ReadableRowText(const ReadableSection &section, const ReadableRow &row);
// As HTML, every value escaped; a row offering a document links it as documentLink(index).
std::string ReadableHtml(const ReadableInvoice &invoice, const std::string &documentLinkPrefix);

// "DE89 3704 0044 0532 0130 00": an IBAN (two letters, two digits, then letters and digits) in
// groups of four; anything else as written.
std::string IbanGroups(std::string_view account);
// The German names of the standard's code lists for the common codes, else "".
std::string VatCategoryName(std::string_view code);
std::string NoteSubjectName(std::string_view code);
std::string AllowanceReasonName(std::string_view code, bool charge);
std::string SchemeName(std::string_view scheme);

}  // namespace einvoice
