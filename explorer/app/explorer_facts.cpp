/*
 * Wires the listed folder's document facts into the window: the facts read from the index, their
 * columns in the lists, and the line under the preview. The constructor creates all three with the
 * window's widget as Qt parent and routes their requests back through the window. Show refreshes
 * the line for the focused row. The folder facts' ready signal gives the line its room and then
 * calls Show.
 */
#include "explorer/app/explorer_facts.h"

#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/doc_explorer_seams.h"
#include "explorer/app/explorer_window.h"
#include "explorer/app/folder_list.h"
#include "explorer/app/inbox_filing.h"
#include "explorer/list/fact_columns.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/list_views.h"
#include "explorer/list/preview_facts_line.h"
#include "explorer/preview/preview_pane.h"
#include "platform/qt/qstr.h"
#include "ui/message_box.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QMenu>

namespace explorer {

// The folder facts are made first because the views and the columns are handed them. The columns
// exist before correctFact can be called, since it is only invoked later through the line.
TExplorerFacts::TExplorerFacts(TExplorerWindow &window, const TDocExplorerSeams &seams) : window_(window) {
    const TDocExplorerForm &form = window.Form();
    folderFacts_ = new TFolderFacts(platform::toStdString(seams.IndexFile), seams.IndexProgram, &window.Widget());
    window.Views().SetFolderFacts(folderFacts_);
    TFactColumns::Host host;
    host.folder = [this] { return window_.CurrentFolder(); };
    host.refill = [this] { window_.List().Fill(window_.FocusedFileName()); };
    // The preview follows the focused row, so only its document's facts are framed there.
    TPreviewPane *pane = form.pane;
    // A cleared mark always reaches the pane. A real mark is dropped unless its path is the one
    // previewed: a mark for a.pdf while b.pdf is shown does nothing.
    const auto markFact = [pane](const QString &path, std::optional<TFactMark> mark, bool bring) {
        if (!mark || pane->LastPreviewedPath() == path)
            pane->MarkFact(mark, bring);
    };
    // Marks coming from the columns always ask the pane to bring the mark into view.
    host.markFact = [markFact](const QString &path, std::optional<TFactMark> mark) { markFact(path, mark, true); };
    // The seam replaces the dialog. A cancelled dialog gives nullopt, while OK with an empty field
    // gives an empty string.
    host.askValue = seams.AskFactValue ? seams.AskFactValue : [this](const QString &caption, const QString &shown) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(&window_.Widget(), QStringLiteral("Angabe korrigieren"), caption + u':', QLineEdit::Normal, shown, &ok);
        return ok ? std::optional(typed) : std::nullopt;
    };
    // The text is escaped so that the message box shows it literally.
    host.tell = [](const QString &text) { ui::ShowMessageBox(text.toHtmlEscaped()); };
    // A folder row is marked as an inbox here as in the list; the empty area marks the listed folder.
    host.moreMenu = [this](QMenu &menu, const QModelIndex &cell) {
        const TFolderRows &rows = window_.List().Rows();
        // An invalid cell is the empty area, which marks the listed folder itself.
        if (!cell.isValid())
            window_.Filing().AddInboxItem(menu, window_.CurrentFolder());
        else if (cell.row() < rows.ShownCount() && rows.Shown(cell.row()).Folder)
            window_.Filing().AddInboxItem(menu, window_.CurrentFolder() + rows.Shown(cell.row()).Name);
    };
    factColumns_ = new TFactColumns(window.List().Rows(), window.Views(), *folderFacts_, std::move(host), &window.Widget());

    const auto correctFact = [this](const QString &path, facts::TField field, const QString &caption, const QString &shown) {
        factColumns_->Correct(path, field, caption, shown);
    };
    factsLine_ = new TPreviewFactsLine(markFact, correctFact, form.pview);
    auto *preview = static_cast<QBoxLayout *>(form.pview->layout());
    // The line is placed directly below the pane in the preview's layout.
    preview->insertWidget(preview->indexOf(form.pane) + 1, factsLine_);
    // The room follows the folder's facts once they are read, not each row: one change per folder.
    connect(folderFacts_, &TFolderFacts::factsReady, this, [this] {
        factsLine_->SetRoom(folderFacts_->Any());
        Show();
    });
}

void TExplorerFacts::Show() {
    // When the list is empty or a folder is focused, the line is cleared with an empty path and no
    // facts.
    const bool file = !window_.List().DataSet().IsEmpty() && !window_.FocusedIsFolder();
    factsLine_->Show(file ? window_.FocusedPath() : QString(), file ? folderFacts_->Of(window_.FocusedFileName()) : nullptr);
}

}  // namespace explorer
