#include "explorer/app/doc_explorer.h"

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

// What the documents of the listed folder say of themselves, in the Details view and the line
// under the preview: read from the index, sorted by, corrected and joined by the user, and framed
// in the preview where read.
namespace explorer {

void TDocExplorer::SetUpFacts() {
    folderFacts_ = new TFolderFacts(platform::toStdString(seams_.IndexFile), seams_.IndexProgram, this);
    views_->SetFolderFacts(folderFacts_);
    TFactColumns::Host host;
    host.folder = [this] { return nav_.Current(); };
    host.refill = [this] { FillList(FocusedFileName()); };
    // The preview follows the focused row, so only its document's facts are framed there.
    const auto markFact = [this](const QString &path, std::optional<TFactMark> mark, bool bring) {
        if (!mark || form_.pane->LastPreviewedPath() == path)
            form_.pane->MarkFact(mark, bring);
    };
    host.markFact = [markFact](const QString &path, std::optional<TFactMark> mark) { markFact(path, mark, true); };
    host.askValue = seams_.AskFactValue ? seams_.AskFactValue : [this](const QString &caption, const QString &shown) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, QStringLiteral("Angabe korrigieren"), caption + u':', QLineEdit::Normal, shown, &ok);
        return ok ? std::optional(typed) : std::nullopt;
    };
    host.tell = [](const QString &text) { ui::ShowMessageBox(text.toHtmlEscaped()); };
    // A folder row is marked as an inbox here as in the list; the empty area marks the listed folder.
    host.moreMenu = [this](QMenu &menu, const QModelIndex &cell) {
        if (!cell.isValid())
            AddInboxItem(menu, nav_.Current());
        else if (cell.row() < rows_.ShownCount() && rows_.Shown(cell.row()).Folder)
            AddInboxItem(menu, nav_.Current() + rows_.Shown(cell.row()).Name);
    };
    factColumns_ = new TFactColumns(rows_, *views_, *folderFacts_, std::move(host), this);

    const auto correctFact = [this](const QString &path, facts::TField field, const QString &caption, const QString &shown) {
        factColumns_->Correct(path, field, caption, shown);
    };
    factsLine_ = new TPreviewFactsLine(markFact, correctFact, form_.pview);
    auto *preview = static_cast<QBoxLayout *>(form_.pview->layout());
    preview->insertWidget(preview->indexOf(form_.pane) + 1, factsLine_);
    // The room follows the folder's facts once they are read, not each row: one change per folder.
    connect(folderFacts_, &TFolderFacts::factsReady, this, [this] {
        factsLine_->SetRoom(folderFacts_->Any());
        ShowFactsLine();
    });
}

void TDocExplorer::ShowFactsLine() {
    if (!factsLine_)
        return;  // the list is filled before the window's parts are all there
    const bool file = !dataSet_.IsEmpty() && !FocusedIsFolder();
    factsLine_->Show(file ? FocusedPath() : QString(), file ? folderFacts_->Of(FocusedFileName()) : nullptr);
}

}  // namespace explorer
