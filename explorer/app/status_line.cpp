/*
 * Keeps the status line's counts and renders them. Listed and Removed track the listed folder's
 * files, and TotalCounted takes the background total of all document folders. Show gathers these,
 * the index's status and the focused PDF's reason into TStatusLineFacts, and StatusLineText turns
 * them into mini-HTML for the label. A click on a link either starts text recognition or clears
 * the preview's timings and redraws.
 */
#include "explorer/app/status_line.h"

#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/explorer_window.h"
#include "explorer/app/explorer_search.h"
#include "explorer/app/folder_list.h"
#include "explorer/app/list_menu_commands.h"
#include "explorer/list/doc_explorer_folders.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/search/explorer_index.h"
#include "explorer/search/index_reasons.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"

namespace explorer {

QString StatusLineText(const TStatusLineFacts &facts) {
    QString html = StatusLineHtml(facts.FileCount, facts.CacheLink, facts.OfCount);
    // The notes go before the right-aligned cache link.
    const auto note = [&html](const QString &text) {
        // Each note goes before the first "        <P" in the HTML from StatusLineHtml, so notes
        // keep their call order ahead of that part.
        html.insert(html.indexOf(QStringLiteral("        <P")), QStringLiteral(" | ") + text);
    };
    if (!facts.IndexStatus.isEmpty())
        note(ui::HtmlQuote(facts.IndexStatus));
    // Only the no-text reason adds the recognise link; any other reason adds nothing.
    if (facts.FocusedPdfReason == search::TFileFault::NoText)
        note(ui::HtmlQuote(QString::fromUtf8(search::FaultText(facts.FocusedPdfReason))) + QStringLiteral(" <A href=\"") +
             QString::fromUtf8(kRecogniseAnchor) + QStringLiteral("\">Text erkennen</A>"));
    return html;
}

namespace {

const char *const kNoFiles = "Keine Dateien hier!";

}  // namespace

TExplorerStatusLine::TExplorerStatusLine(TExplorerWindow &window)
    : window_(window), emptyListText_(QString::fromLatin1(kNoFiles)) {}

void TExplorerStatusLine::Show() {
    TExplorerIndex &index = window_.Search().Index();
    // OfCount is -1 without a filter; the cache link shows while the preview holds any timings.
    TStatusLineFacts facts{fileCount_, window_.Pane()->Preview().TimeCount() > 0, index.Status(), {},
                           window_.List().Rows().Filter().isEmpty() ? -1 : unfilteredFileCount_};
    // The index's reason is looked up only for a focused PDF file; otherwise it stays None.
    if (!window_.FocusedIsFolder() && window_.FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        facts.FocusedPdfReason = index.ReasonOf(window_.FocusedPath());
    window_.Form().htmLabel3->SetHTMLText(StatusLineText(facts));
}

void TExplorerStatusLine::AnchorClick(const QString &anchor) {
    if (anchor == QString::fromUtf8(kRecogniseAnchor)) {
        window_.MenuCommands().Recognise();
        return;
    }
    // Any anchor other than the recognise one is taken as the cache link.
    window_.Pane()->Preview().ClearTimes();
    Show();
}

void TExplorerStatusLine::Listed(std::int64_t shown, std::int64_t unfiltered) {
    fileCount_ = shown;
    unfilteredFileCount_ = unfiltered;
}

void TExplorerStatusLine::Removed(int removed) {
    // Both counts drop by the same number; the line is not redrawn here.
    fileCount_ -= removed;
    unfilteredFileCount_ -= removed;
}

void TExplorerStatusLine::TotalCounted(std::int64_t total) {
    // A total of 0 or less is ignored, so the former total and empty text remain.
    if (total <= 0)
        return;
    totalFileCount_ = total;
    // The empty-list text is rebuilt only while the list is empty; otherwise just the total is
    // kept.
    if (window_.List().DataSet().IsEmpty()) {
        emptyListText_ = EmptyListTextWithTotal(total);
        window_.Pane()->SetEmptyText(emptyListText_);
    }
}

}  // namespace explorer
