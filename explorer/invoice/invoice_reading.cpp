/*
 * Turns XML bytes into what the explorer shows of an e-invoice: a kind label, a one-line summary,
 * a verdict with its problems and, when code names are given, the readable HTML, terms and
 * embedded documents. ReadInvoiceXml parses with the einvoice reader and names the kind from the
 * profile and, for embedded files, from the attachment name. It then runs the rule check, unless
 * the profile note already reports a problem. LooksLikeXml and VerdictName are small helpers for
 * callers deciding what to read and how to label a verdict.
 */
#include "explorer/invoice/invoice_reading.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/invoice_text.h"
#include "einvoice/rules.h"
#include "einvoice/readable_invoice.h"

namespace explorer {

namespace {

// simplified trims and collapses whitespace, so a value spread over XML lines becomes one line. A
// missing text gives an empty string.
QString plain(const einvoice::Text &text) { return text ? QString::fromStdString(*text).simplified() : QString(); }

QString syntaxName(einvoice::Syntax syntax) {
    // Both UBL syntaxes give "UBL"; every other syntax, ZUGFeRD 1.0 included, is named "CII".
    return syntax == einvoice::Syntax::UblInvoice || syntax == einvoice::Syntax::UblCreditNote ? QStringLiteral("UBL")
                                                                                               : QStringLiteral("CII");
}

// The family an embedded invoice's file name tells.
QString familyOfAttachment(std::string_view name) {
    // The comparison ignores case by lowering first, so "Factur-X.XML" gives "Factur-X". Any other
    // name gives an empty string.
    const QString lower = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    if (lower == QLatin1String("factur-x.xml"))
        return QStringLiteral("Factur-X");
    if (lower == QLatin1String("zugferd-invoice.xml"))
        return QStringLiteral("ZUGFeRD");
    if (lower == QLatin1String("xrechnung.xml"))
        return QStringLiteral("XRechnung");
    return {};
}

// ZUGFeRD and Factur-X name their profile; XRechnung and the plain standard the syntax it came in.
QString kindName(const einvoice::ReadResult &read, std::string_view attachmentName) {
    // ZUGFeRD 1.0 is named outright, without its profile.
    if (read.invoice.syntax == einvoice::Syntax::Zugferd1)
        return QStringLiteral("E-Rechnung (ZUGFeRD 1.0)");
    QString specification = QString::fromStdString(read.profile.specification);
    // The attachment name replaces the specification only when that names none of the three
    // families. For example, a specification "EN 16931" in "factur-x.xml" becomes "Factur-X",
    // which gives "E-Rechnung (Factur-X, " plus the reader's profile.
    if (const QString family = familyOfAttachment(attachmentName);
        !family.isEmpty() && !specification.startsWith(QLatin1String("ZUGFeRD")) &&
        !specification.startsWith(QLatin1String("Factur-X")) && !specification.startsWith(QLatin1String("XRechnung")))
        specification = family;
    for (const char *family : {"ZUGFeRD", "Factur-X"})
        if (specification.startsWith(QLatin1String(family)))
            return QStringLiteral("E-Rechnung (%1, %2)").arg(QLatin1String(family), QString::fromStdString(read.profile.profile));
    // Any XRechnung specification, version included, becomes just "XRechnung". "unbekannt" leaves
    // the syntax alone, as in "E-Rechnung (CII)". Any other specification is kept before the
    // syntax.
    const QString family = specification.startsWith(QLatin1String("XRechnung")) ? QStringLiteral("XRechnung")
                           : specification == QLatin1String("unbekannt")        ? QString()
                                                                                 : specification;
    return family.isEmpty() ? QStringLiteral("E-Rechnung (%1)").arg(syntaxName(read.invoice.syntax))
                            : QStringLiteral("E-Rechnung (%1, %2)").arg(family, syntaxName(read.invoice.syntax));
}

// Number, seller, amount due and due date; the trading name, the gross total and the amount's own
// currency stand in for what is missing.
QString invoiceLine(const einvoice::Invoice &inv) {
    // Only non-empty parts are kept, joined with " · ", as in "Rechnung 42 · seller · amount ·
    // fällig date". An invoice with none of them gives an empty line.
    QStringList parts;
    if (!plain(inv.number).isEmpty())
        parts << QStringLiteral("Rechnung ") + plain(inv.number);
    if (inv.seller) {
        const QString seller = plain(inv.seller->name).isEmpty() ? plain(inv.seller->tradingName) : plain(inv.seller->name);
        if (!seller.isEmpty())
            parts << seller;
    }
    if (inv.totals) {
        // The amount due wins; the gross total is used only when there is none. The invoice's
        // currency wins over the amount's own.
        const einvoice::OptAmount &amount = inv.totals->amountDue ? inv.totals->amountDue : inv.totals->totalWithVat;
        if (amount) {
            const einvoice::Text &currency = inv.currency ? inv.currency : amount->currency;
            parts << QString::fromStdString(einvoice::GermanAmount(amount->value, plain(currency).toStdString()));
        }
    }
    if (!plain(inv.dueDate).isEmpty())
        parts << QStringLiteral("fällig ") + QString::fromStdString(einvoice::GermanDate(*inv.dueDate));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace

TInvoiceReading ReadInvoiceXml(std::string_view xml, const einvoice::IsoCodeNames *names, std::string_view attachmentName) {
    TInvoiceReading reading;
    const einvoice::ReadResult read = einvoice::ReadInvoice(xml);
    if (read.status != einvoice::ReadStatus::Invoice) {
        // Only NotInvoice gets the fixed text; every other failing status shows the reader's
        // reason, and invoice stays false.
        reading.refusal = read.status == einvoice::ReadStatus::NotInvoice ? QStringLiteral("keine E-Rechnung")
                                                                          : QString::fromStdString(read.reason);
        return reading;
    }
    reading.invoice = true;
    reading.kind = kindName(read, attachmentName);
    reading.line = invoiceLine(read.invoice);
    QStringList warnings;
    const std::string note = einvoice::ProfileNote(read.profile);
    // An incomplete profile is fatal from the start.
    bool fatal = !read.profile.complete;
    if (!note.empty())
        reading.problems << QString::fromStdString(note);
    // With a profile note, the rule check is skipped and the note is the only problem, so fatal
    // then comes only from completeness.
    const auto findings = note.empty() ? einvoice::CheckInvoice(read.invoice) : std::vector<einvoice::Finding>();
    for (const einvoice::Finding &finding : findings) {
        const QString text = QString::fromStdString(finding.id) + QStringLiteral(": ") + QString::fromStdString(finding.text);
        if (finding.flag == einvoice::Flag::Fatal) {
            fatal = true;
            reading.problems << text;
        } else {
            warnings << text;
        }
    }
    // Fatal findings come before the warnings, whatever their order among the findings.
    reading.problems << warnings;
    // Without the standard rules, the verdict is NotChecked even when fatal is set.
    reading.verdict = !read.profile.standardRules ? TInvoiceVerdict::NotChecked
                      : fatal                     ? TInvoiceVerdict::Invalid
                      : warnings.isEmpty()        ? TInvoiceVerdict::Valid
                                                  : TInvoiceVerdict::Warnings;
    // The HTML, terms and documents are made only with code names. readXmlFile in the list passes
    // none, so it gets the kind, line and verdict alone.
    if (names) {
        reading.html = QString::fromStdString(
            einvoice::ReadableHtml(einvoice::MakeReadableInvoice(read.invoice, *names), InvoiceDocumentLinkPrefix()));
        reading.terms = std::make_shared<const einvoice::Invoice>(read.invoice);
        for (const einvoice::AdditionalDocument &d : read.invoice.documents)
            reading.documents.push_back({QString::fromStdString(d.attachmentFilename.value_or(std::string())),
                                         QString::fromStdString(d.attachmentMimeCode.value_or(std::string())),
                                         d.attachmentBase64});
    }
    return reading;
}

bool LooksLikeXml(const QByteArray &head) {
    // Same test as XmlBytes on a head: an optional byte order mark, then blanks, then '<'. An
    // empty or all-blank head gives false.
    qsizetype at = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    return at < head.size() && head[at] == '<';
}

QString VerdictName(TInvoiceVerdict verdict) {
    switch (verdict) {
    case TInvoiceVerdict::Valid: return QStringLiteral("gültig");
    case TInvoiceVerdict::Warnings: return QStringLiteral("Warnungen");
    case TInvoiceVerdict::Invalid: return QStringLiteral("ungültig");
    case TInvoiceVerdict::NotChecked: return QStringLiteral("nicht prüfbar");
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

}  // namespace explorer
