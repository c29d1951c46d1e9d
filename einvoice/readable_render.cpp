// The readable invoice drawn as text and as HTML, and the German names of the code lists it uses.
#include "einvoice/readable_invoice.h"

#include "einvoice/read_support.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace einvoice {

namespace {

using CodeNames = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The code is space-normalized first, so " S " matches "S". The table is searched in order and the
// first match wins; no match gives "".
std::string NameIn(CodeNames table, std::string_view code) {
    const std::string normal = NormalizeSpace(code);
    for (const auto &[key, name] : table)
        if (key == normal)
            return std::string(name);
    return {};
}

}  // namespace

// Empty cells are skipped. The first cell stands as it is, cell 1 follows after a space, and every
// later one after ", ". Cells from firstNumberColumn on are prefixed with their column name. A
// line row {"1", "Schrauben", "10", "Stück", …} thus reads "1 Schrauben, Menge 10, Einheit Stück,
// …".
std::string ReadableRowText(const ReadableSection &section, const ReadableRow &row) {
    std::string text;
    for (size_t i = 0; i < row.cells.size(); ++i) {
        if (row.cells[i].empty())
            continue;
        // The i > 0 test keeps the first cell unprefixed even when firstNumberColumn is 0. The
        // columns.size() test covers sections without a table header.
        const bool named = i >= section.firstNumberColumn && i < section.columns.size() && i > 0;
        text += (text.empty() ? "" : i == 1 ? " " : ", ") + (named ? section.columns[i] + " " : std::string()) + row.cells[i];
    }
    return text;
}

namespace {

// Escapes the five characters that matter in HTML text and in double- or single-quoted attributes.
// Every other byte, including UTF-8, is passed through unchanged.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// Sections are separated by a blank line. Fields and rows are indented by two spaces and row
// details by five, so details sit visibly under their row.
std::string ReadableText(const ReadableInvoice &invoice) {
    std::string out = invoice.title + "\n";
    for (const ReadableSection &section : invoice.sections) {
        out += "\n" + section.title + "\n";
        for (const ReadableField &field : section.fields)
            out += "  " + field.label + ": " + field.value + "\n";
        for (const ReadableRow &row : section.rows) {
            out += "  " + ReadableRowText(section, row) + "\n";
            for (const ReadableField &detail : row.details)
                out += "     " + detail.label + ": " + detail.value + "\n";
        }
        for (const std::string &paragraph : section.paragraphs)
            out += "  " + paragraph + "\n";
    }
    return out;
}

// Builds the model and renders it as text in one step, with nothing kept in between.
std::string InvoiceText(const Invoice &invoice, const IsoCodeNames &names) {
    return ReadableText(MakeReadableInvoice(invoice, names));
}

// Field lists become a borderless two-column table. Rows become a bordered table, but only when
// the section has both columns and rows. Paragraphs follow as <p>.
std::string ReadableHtml(const ReadableInvoice &invoice, const std::string &documentLinkPrefix) {
    std::string out = "<h2>" + Escaped(invoice.title) + "</h2>";
    for (const ReadableSection &section : invoice.sections) {
        out += "<h3>" + Escaped(section.title) + "</h3>";
        if (!section.fields.empty()) {
            out += "<table cellspacing=\"0\" cellpadding=\"2\">";
            for (const ReadableField &field : section.fields)
                out += "<tr><td><i>" + Escaped(field.label) + "</i></td><td>" + Escaped(field.value) + "</td></tr>";
            out += "</table>";
        }
        if (!section.columns.empty() && !section.rows.empty()) {
            out += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>";
            for (const std::string &column : section.columns)
                out += "<th>" + Escaped(column) + "</th>";
            out += "</tr>";
            for (const ReadableRow &row : section.rows) {
                out += "<tr>";
                for (size_t i = 0; i < row.cells.size(); ++i) {
                    // Cells from firstNumberColumn on are right-aligned, matching the number
                    // columns each section sets.
                    out += i >= section.firstNumberColumn ? "<td align=\"right\">" : "<td>";
                    out += Escaped(row.cells[i]);
                    // The only link of ours in the invoice: a document carried in it, opened on a click.
                    if (row.document >= 0 && i + 1 == row.cells.size())
                        out += " <a href=\"" + Escaped(documentLinkPrefix) + std::to_string(row.document) + "\">Öffnen</a>";
                    out += "</td>";
                }
                out += "</tr>";
                if (!row.details.empty()) {
                    // Details go into one extra row: the first cell is left empty and the details
                    // span the remaining columns, separated by <br>.
                    out += "<tr><td></td><td colspan=\"" + std::to_string(row.cells.size() - 1) + "\"><small>";
                    for (size_t i = 0; i < row.details.size(); ++i)
                        out += (i ? "<br>" : "") + std::string("<i>") + Escaped(row.details[i].label) + ":</i> " + Escaped(row.details[i].value);
                    out += "</small></td></tr>";
                }
            }
            out += "</table>";
        }
        for (const std::string &paragraph : section.paragraphs)
            out += "<p>" + Escaped(paragraph) + "</p>";
    }
    return out;
}

// Spaces are removed before checking. The compact form must be 5 to 34 characters, start with two
// uppercase letters and two digits, and contain only letters and digits. Anything else, lowercase
// "de89…" included, is returned exactly as given, spaces and all.
std::string IbanGroups(std::string_view account) {
    std::string compact;
    for (const char c : account)
        if (c != ' ')
            compact += c;
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    if (compact.size() < 5 || compact.size() > 34 || !std::isupper(static_cast<unsigned char>(compact[0])) ||
        !std::isupper(static_cast<unsigned char>(compact[1])) || !std::isdigit(static_cast<unsigned char>(compact[2])) ||
        !std::isdigit(static_cast<unsigned char>(compact[3])) || !std::all_of(compact.begin(), compact.end(), alnum))
        return std::string(account);
    std::string grouped;
    for (size_t i = 0; i < compact.size(); ++i)
        grouped += (i && i % 4 == 0 ? " " : "") + std::string(1, compact[i]);
    return grouped;
}

// Used both for the VAT table's category cell and, via Named, nowhere else in the shown code; an
// unlisted code gives "".
std::string VatCategoryName(std::string_view code) {
    return NameIn({{"S", "Regelsatz"},
                   {"Z", "Nullsatz"},
                   {"E", "steuerbefreit"},
                   {"AE", "Steuerschuldnerschaft des Leistungsempfängers"},
                   {"K", "innergemeinschaftliche Lieferung"},
                   {"G", "Ausfuhr in Drittländer"},
                   {"O", "nicht steuerbar"},
                   {"L", "IGIC (Kanarische Inseln)"},
                   {"M", "IPSI (Ceuta und Melilla)"},
                   {"B", "Split Payment (Italien)"}},
                  code);
}

// UNTDID 4451, the subjects invoices use.
std::string NoteSubjectName(std::string_view code) {
    return NameIn({{"AAI", "Allgemeine Information"},
                   {"AAB", "Zahlungsbedingungen"},
                   {"AAK", "Preisbedingungen"},
                   {"ABL", "Rechtliche Hinweise"},
                   {"ACY", "Einleitung"},
                   {"ADU", "Hinweis"},
                   {"AFM", "Rechtliche Angaben"},
                   {"BLU", "Lieferung"},
                   {"CUS", "Zollangaben"},
                   {"PMD", "Zahlungshinweis"},
                   {"PMT", "Zahlungsinformation"},
                   {"REG", "Angaben zum Unternehmen"},
                   {"SUR", "Anmerkungen des Verkäufers"},
                   {"TXD", "Steuerliche Angaben"}},
                  code);
}

// UNTDID 5189 (allowances) and 7161 (charges), the common reasons.
std::string AllowanceReasonName(std::string_view code, bool charge) {
    // Allowances and charges use separate tables, so the same code can have different names
    // depending on which one it is.
    if (charge)
        return NameIn({{"AA", "Werbung"},
                       {"ABL", "Verpackung"},
                       {"ADR", "Sonstige Leistungen"},
                       {"AEO", "Montage"},
                       {"FC", "Frachtkosten"},
                       {"FI", "Finanzierung"},
                       {"LA", "Etikettierung"},
                       {"PC", "Verpackung"},
                       {"SAA", "Lieferung"},
                       {"ZZZ", "vereinbart"}},
                      code);
    return NameIn({{"41", "Bonus für vorzeitige Arbeit"},
                   {"42", "Sonstiger Bonus"},
                   {"60", "Herstellerrabatt"},
                   {"62", "Bonus (Mitarbeiter)"},
                   {"63", "Bonus (Geschäftspartner)"},
                   {"64", "Sonderrabatt"},
                   {"65", "Produktionsfehler"},
                   {"66", "Sonderaktion"},
                   {"67", "Sonderrabatt"},
                   {"68", "Bonus"},
                   {"70", "Rabatt auf Jahresumsatz"},
                   {"71", "Sonderrabatt"},
                   {"88", "Material- und Transportzuschlag"},
                   {"95", "Rabatt"},
                   {"100", "Sonderrabatt"},
                   {"102", "Rabatt bei festen Terminen"},
                   {"103", "Vorübergehend"},
                   {"104", "Standard"},
                   {"105", "Jahresumsatz"}},
                  code);
}

// The schemes of identifiers that German invoices name most (ISO 6523 ICD, EAS, SEPA).
std::string SchemeName(std::string_view scheme) {
    // Keys are scheme ids as written in the invoice. Id wraps the result with Named, so an
    // unlisted scheme still shows as its bare code.
    return NameIn({{"0088", "GLN"},
                   {"0060", "DUNS"},
                   {"0160", "GTIN"},
                   {"0204", "Leitweg-ID"},
                   {"9930", "USt-IdNr. Deutschland"},
                   {"EM", "E-Mail"},
                   {"SEPA", "SEPA-Gläubiger-ID"},
                   {"VA", "USt-IdNr."},
                   {"FC", "Steuernummer"}},
                  scheme);
}

}  // namespace einvoice
