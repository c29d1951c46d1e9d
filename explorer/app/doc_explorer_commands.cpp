#include "explorer/app/doc_explorer.h"

#include "explorer/base/helper_programs.h"
#include "explorer/invoice/invoice_pdf_command.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/recognition/text_recognition.h"
#include "platform/qt/qstr.h"
#include "search/ui/search_box.h"
#include "ui/splitter_x.h"
#include "ui/handler_guard.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/message_box.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QPushButton>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The window's commands: the file commands of the bar, the keys and the list's menu, "Text
// erkennen", and the keys the window routes to the list, the preview and the search.
namespace explorer {

namespace {

std::vector<std::string> toStd(const QStringList &list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString &item : list)
        out.push_back(platform::toStdString(item));
    return out;
}

}  // namespace

void TDocExplorer::oxPopupMenu1Popup() {
    form_.mnuDelete->setEnabled(!FocusedIsFolder());
    form_.mnuRecognise->setVisible(!FocusedIsFolder() &&
                                   FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive));
    // Told by the root element of the file's first kilobytes: the invoice itself is read only when
    // saved, on a worker, never on the window's thread (a hostile file took seconds).
    form_.mnuSaveInvoicePdf->setVisible(!FocusedIsFolder() && !FocusedFileName().isEmpty() &&
                                        MayBeBareXmlInvoice(std::filesystem::path(platform::toStdString(FocusedPath()))));
}

void TDocExplorer::MNU_SAVEINVOICEPDFClick() {
    if (FocusedIsFolder() || FocusedFileName().isEmpty())
        return;
    const std::filesystem::path xml(platform::toStdString(FocusedPath()));
    invoicePdfWorker_.Run([this, xml] {
        const TSavedInvoicePdf saved = SaveInvoiceAsPdf(xml);
        // Queued to the window; the worker stops before the window goes, and a call still queued
        // then is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, saved] {
                if (saved.fileName.isEmpty())
                    ui::ShowMessageBox(QStringLiteral("Als PDF speichern fehlgeschlagen: ") + saved.error);
                else
                    ListFolder(saved.fileName);
            },
            Qt::QueuedConnection);
    });
}

void TDocExplorer::MNU_RECOGNISEClick() {
    if (FocusedIsFolder() || !FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return;
    const QString name = FocusedFileName(), path = FocusedPath();
    const QString program = FindHelperProgram(THelperProgram::TextRecognition, seams_.RecognitionProgram);
    const TRecognitionOutcome outcome = RecogniseText(this, path, program);
    if (outcome.ExitCode == kRecognitionRefused) {
        if (dialogs().AskQuestion(RecognitionMessage(outcome)))
            RecogniseIntoCopy(path, program);
        return;
    }
    const QString message = RecognitionMessage(outcome);
    if (!message.isEmpty())
        ui::ShowMessageBox(message);
    if (outcome.ExitCode == 0 || outcome.ExitCode == 3) {
        ListFolder(name);
        // The preview shows the file with its text now, without waiting for its timer.
        form_.pane->ReloadIfChanged();
    }
}

void TDocExplorer::RecogniseIntoCopy(const QString &path, const QString &program) {
    const QString offered = RecognitionCopyName(path);
    const QString copy = seams_.AskCopyName
                             ? seams_.AskCopyName(this, offered)
                             : QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter"), offered,
                                                            QStringLiteral("PDF-Dateien (*.pdf)"));
    if (copy.isEmpty())
        return;
    const TRecognitionOutcome outcome = RecogniseText(this, path, program, copy);
    const QString message = RecognitionMessage(outcome);
    if (!message.isEmpty())
        ui::ShowMessageBox(message);
    const QFileInfo written(copy);
    if ((outcome.ExitCode == 0 || outcome.ExitCode == 3) &&
        QDir(written.absolutePath()) == QDir(CurrentFolder()))
        ListFolder(written.fileName());
}

TFileCommandDialogs &TDocExplorer::dialogs() {
    return seams_.Commands.dialogs != nullptr ? *seams_.Commands.dialogs : StandardFileCommandDialogs();
}

void TDocExplorer::ImportFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    ui::Guarded([&] { commands_->Import(toStd(files)); });
}

void TDocExplorer::MoveFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    ui::Guarded([&] { commands_->Move(toStd(files)); });
}

bool TDocExplorer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == form_.splitter && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        fitListPane_.start();
        return false;
    }
    if (watched == form_.fnewtaskfor && event->type() == QEvent::Enter) {
        // Pointing at the button opens the menu (its hint would hide behind it).
        FNEWTASKFORClick();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Escape in the filter field clears and closes it (elsewhere see DocExplorerFormCommand); Down
    // and Return go on to the shown rows, the filter kept.
    if (widget == views_->FilterField() && key->key() == Qt::Key_Escape) {
        views_->CloseFilter();
        return true;
    }
    if (widget == views_->FilterField() &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        views_->Shown()->setFocus();
        return true;
    }
    // Ctrl+F, F3 and Shift+F3: the find of the focused part, or the one used last.
    if (findKeys_.Key(key->key(), key->modifiers(), form_.pview->isAncestorOf(widget)))
        return true;
    // F4, F11 and F12 open and close the previewed PDF's outline, continuous pages and page strip
    // wherever the focus is: no text box uses them.
    if ((key->key() == Qt::Key_F4 || key->key() == Qt::Key_F11 || key->key() == Qt::Key_F12) &&
        form_.pane->TakeKey(key->key(), key->modifiers()))
        return true;
    // A text box (the preview's page box and find bar) and the search take their own keys: Escape,
    // Ctrl+C, Ctrl+V.
    if (qobject_cast<QLineEdit *>(widget) != nullptr || form_.search->isAncestorOf(widget))
        return false;
    // The preview takes its own keys first while it has the focus (its selection, its find bar).
    if (form_.pane->isAncestorOf(widget) && form_.pane->TakeKey(key->key(), key->modifiers()))
        return true;
    std::optional<TExplorerCommand> command =
        DocExplorerFormCommand(key->key(), key->modifiers(), {form_.search->IsOpen(), form_.pane->FindBarOpen()});
    if (!command && (widget == form_.tree || widget == form_.tree->viewport() || views_->IsView(widget)))
        command = DocExplorerListCommand(key->key());
    if (!command)
        return false;
    RunCommand(*command);
    return true;
}

void TDocExplorer::RunCommand(TExplorerCommand command) {
    using Action = void (*)(TDocExplorer &);
    static constexpr std::pair<TExplorerCommand, Action> kActions[] = {
        {TExplorerCommand::Close, [](TDocExplorer &w) { w.close(); }},
        {TExplorerCommand::ParentFolder, [](TDocExplorer &w) { w.GoToParentFolder(); }},
        {TExplorerCommand::OpenEntry, [](TDocExplorer &w) { w.OpenFocusedEntry(); }},
        {TExplorerCommand::Rename, [](TDocExplorer &w) { w.FRENAMEClick(); }},
        {TExplorerCommand::PathsMenu, [](TDocExplorer &w) { w.FNEWTASKFORClick(); }},
        {TExplorerCommand::Copy, [](TDocExplorer &w) { w.FCOPYClick(); }},
        {TExplorerCommand::Paste, [](TDocExplorer &w) { w.FPASTEClick(); }},
        {TExplorerCommand::Delete, [](TDocExplorer &w) { w.MNU_DELETEClick(); }},
        {TExplorerCommand::Scan, [](TDocExplorer &w) { w.FSCANClick(); }},
        {TExplorerCommand::ShowFolder, [](TDocExplorer &w) { w.FDIRClick(); }},
        {TExplorerCommand::Print, [](TDocExplorer &w) { w.FPRINTClick(); }},
        {TExplorerCommand::Open, [](TDocExplorer &w) { w.FOPENClick(); }},
        {TExplorerCommand::Refresh, [](TDocExplorer &w) { w.RefreshFolder(); }},
        {TExplorerCommand::Filter, [](TDocExplorer &w) { w.OpenFilter(); }},
        {TExplorerCommand::HiddenFiles, [](TDocExplorer &w) { w.ToggleHiddenFiles(); }},
        {TExplorerCommand::NewFolder, [](TDocExplorer &w) { w.FNEWFOLDERClick(); }},
        {TExplorerCommand::Undo, [](TDocExplorer &w) { w.UndoClick(); }},
        {TExplorerCommand::InvoiceData, [](TDocExplorer &w) { w.form_.pane->ToggleInvoiceData(); }},
        {TExplorerCommand::SearchField, [](TDocExplorer &w) { w.form_.search->BackToField(); }},
        {TExplorerCommand::CloseFindBar, [](TDocExplorer &w) { w.CloseFindBar(); }},
    };
    for (const auto &[id, action] : kActions)
        if (id == command)
            action(*this);
}

void TDocExplorer::CloseFindBar() {
    // The pane's own Escape closes its bar and focuses the page; the focus stays where it was.
    QPointer<QWidget> focused = focusWidget();
    form_.pane->TakeKey(Qt::Key_Escape, Qt::NoModifier);
    if (focused)
        focused->setFocus();
}

int TDocExplorer::TreeIncrementalSearch(const QString &text, int start) {
    return IncrementalSearchRow(*link_, text, start);
}

// A command that fails shows why in the message box; the window runs on.
void TDocExplorer::FCOPYClick() { ui::Guarded([this] { commands_->Copy(); }); }
void TDocExplorer::FPASTEClick() { ui::Guarded([this] { commands_->Paste(); }); }
void TDocExplorer::FRENAMEClick() { ui::Guarded([this] { commands_->Rename(); }); }
void TDocExplorer::FDIRClick() { ui::Guarded([this] { commands_->ShowFolder(); }); }
void TDocExplorer::FPRINTClick() { ui::Guarded([this] { commands_->Print(); }); }
void TDocExplorer::FOPENClick() { ui::Guarded([this] { commands_->Open(); }); }
void TDocExplorer::UndoClick() { ui::Guarded([this] { commands_->Undo(); }); }
void TDocExplorer::FNEWFOLDERClick() { ui::Guarded([this] { commands_->NewFolder(); }); }
void TDocExplorer::MNU_DELETEClick() { ui::Guarded([this] { commands_->Delete(); }); }

// What the file commands changed, shown.
void TDocExplorer::FilesDeleted(int removedFiles) {
    fileCount_ -= removedFiles;
    unfilteredFileCount_ -= removedFiles;
    // The rows the other views show follow the dataset row for row.
    ui::TSelectionList listed;
    link_->GetAllRecords(listed, QStringLiteral("FILENAME"));
    QSet<QString> names;
    for (int i = 0; i < listed.Count(); ++i)
        names.insert(listed.GetItem(i).Text);
    QStringList gone;
    for (int i = 0; i < rows_.ShownCount(); ++i)
        if (!names.contains(rows_.Shown(i).Name))
            gone << rows_.Shown(i).Name;
    rows_.Remove(gone);
    views_->Reset();
    UpdateStatusLine();
    StartSummary();
    UpdateButtons();
}

void TDocExplorer::RefreshList() {
    form_.tree->viewport()->update();
    views_->Shown()->setFocus();
}

}  // namespace explorer
