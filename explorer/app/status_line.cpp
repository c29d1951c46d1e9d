#include "explorer/app/status_line.h"

#include "explorer/list/doc_explorer_folders.h"
#include "explorer/search/index_reasons.h"
#include "ui/html_escape.h"

namespace explorer {

QString StatusLineText(const TStatusLineFacts &facts) {
    QString html = StatusLineHtml(facts.FileCount, facts.CacheLink, facts.OfCount);
    // The notes go before the right-aligned cache link.
    const auto note = [&html](const QString &text) {
        html.insert(html.indexOf(QStringLiteral("        <P")), QStringLiteral(" | ") + text);
    };
    if (!facts.IndexStatus.isEmpty())
        note(ui::HtmlQuote(facts.IndexStatus));
    if (facts.FocusedPdfReason == search::TFileFault::NoText)
        note(ui::HtmlQuote(QString::fromUtf8(search::FaultText(facts.FocusedPdfReason))) + QStringLiteral(" <A href=\"") +
             QString::fromUtf8(kRecogniseAnchor) + QStringLiteral("\">Text erkennen</A>"));
    return html;
}

}  // namespace explorer
