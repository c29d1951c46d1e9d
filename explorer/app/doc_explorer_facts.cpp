#include "explorer/app/doc_explorer.h"

#include "explorer/list/fact_columns.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_pane.h"
#include "platform/qt/qstr.h"
#include "ui/message_box.h"

#include <QInputDialog>

// What the documents of the listed folder say of themselves, in the Details view: read from the
// index, sorted by, corrected and joined by the user, and framed in the preview where read.
namespace explorer {

void TDocExplorer::SetUpFacts() {
    folderFacts_ = new TFolderFacts(platform::toStdString(seams_.IndexFile), seams_.IndexProgram, this);
    views_->SetFolderFacts(folderFacts_);
    TFactColumns::Host host;
    host.folder = [this] { return nav_.Current(); };
    host.refill = [this] { FillList(FocusedFileName()); };
    // The preview follows the focused row, so only its document's facts are framed there.
    host.markFact = [this](const QString &path, std::optional<TFactMark> mark) {
        if (!mark || form_.pane->LastPreviewedPath() == path)
            form_.pane->MarkFact(mark);
    };
    host.askValue = seams_.AskFactValue ? seams_.AskFactValue : [this](const QString &caption, const QString &shown) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, QStringLiteral("Angabe korrigieren"), caption + u':', QLineEdit::Normal, shown, &ok);
        return ok ? std::optional(typed) : std::nullopt;
    };
    host.tell = [](const QString &text) { ui::ShowMessageBox(text.toHtmlEscaped()); };
    factColumns_ = new TFactColumns(rows_, *views_, *folderFacts_, std::move(host), this);
}

}  // namespace explorer
