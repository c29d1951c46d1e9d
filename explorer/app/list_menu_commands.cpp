/*
 * Carries out the list menu's commands on the focused document. Prepare shows or hides the
 * recognition and invoice items before the menu pops up. Recognise runs text recognition on a PDF;
 * when the tool refuses to change the file, it asks and hands over to RecogniseIntoCopy.
 * SaveInvoicePdf turns an XML invoice into a PDF on the serial worker, whose result comes back to
 * the window's thread through a queued call. After a success each command lists the folder again
 * with the written file's name, so that row is focused.
 */
#include "explorer/app/list_menu_commands.h"

#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/doc_explorer_seams.h"
#include "explorer/app/explorer_window.h"
#include "explorer/base/helper_programs.h"
#include "explorer/invoice/invoice_pdf_command.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/recognition/text_recognition.h"
#include "platform/qt/qstr.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <filesystem>

namespace explorer {

TListMenuCommands::TListMenuCommands(TExplorerWindow &window, const TDocExplorerSeams &seams)
    : window_(window), seams_(seams) {}

void TListMenuCommands::Prepare() {
    const TDocExplorerForm &form = window_.Form();
    const bool folder = window_.FocusedIsFolder();
    const QString name = window_.FocusedFileName();
    // Folders get no delete from this menu; the item is enabled for files only.
    form.mnuDelete->setEnabled(!folder);
    form.mnuRecognise->setVisible(!folder && name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive));
    // Told by the root element of the file's first kilobytes: the invoice itself is read only when
    // saved, on a worker, never on the window's thread (a hostile file took seconds).
    form.mnuSaveInvoicePdf->setVisible(!folder && !name.isEmpty() &&
                                       MayBeBareXmlInvoice(std::filesystem::path(platform::toStdString(window_.FocusedPath()))));
}

void TListMenuCommands::SaveInvoicePdf() {
    // With a folder or nothing focused the command does nothing, even when reached without
    // Prepare.
    if (window_.FocusedIsFolder() || window_.FocusedFileName().isEmpty())
        return;
    // The path is taken on the window's thread and copied into the task, so the worker never asks
    // the window for the focus.
    const std::filesystem::path xml(platform::toStdString(window_.FocusedPath()));
    invoicePdfWorker_.Run([this, xml] {
        const TSavedInvoicePdf saved = SaveInvoiceAsPdf(xml);
        // Queued to the window's thread; the worker stops before these commands go, and a call
        // still queued then is dropped with them.
        QMetaObject::invokeMethod(
            this,
            [this, saved] {
                // An empty fileName is the failed case; saved.error then carries the reason shown.
                if (saved.fileName.isEmpty())
                    ui::ShowMessageBox(QStringLiteral("Als PDF speichern fehlgeschlagen: ") + saved.error);
                else
                    window_.ListFolder(saved.fileName);
            },
            Qt::QueuedConnection);
    });
}

void TListMenuCommands::Recognise() {
    if (window_.FocusedIsFolder() || !window_.FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return;
    const QString name = window_.FocusedFileName(), path = window_.FocusedPath();
    const QString program = FindHelperProgram(THelperProgram::TextRecognition, seams_.RecognitionProgram);
    const TRecognitionOutcome outcome = RecogniseText(&window_.Widget(), path, program);
    // On a refusal the outcome's message becomes a yes/no question; only yes goes on to a copy,
    // and either way nothing else runs here.
    if (outcome.ExitCode == kRecognitionRefused) {
        if (window_.Commands().Dialogs().AskQuestion(RecognitionMessage(outcome)))
            RecogniseIntoCopy(path, program);
        return;
    }
    const QString message = RecognitionMessage(outcome);
    if (!message.isEmpty())
        ui::ShowMessageBox(message);
    // Only exit codes 0 and 3 relist the folder and reload the preview; any other code just shows
    // its message, if there is one.
    if (outcome.ExitCode == 0 || outcome.ExitCode == 3) {
        window_.ListFolder(name);
        // The preview shows the file with its text now, without waiting for its timer.
        window_.Pane()->ReloadIfChanged();
    }
}

void TListMenuCommands::RecogniseIntoCopy(const QString &path, const QString &program) {
    const QString offered = RecognitionCopyName(path);
    // A set AskCopyName seam replaces the save dialog, with the same offered name.
    const QString copy = seams_.AskCopyName
                             ? seams_.AskCopyName(&window_.Widget(), offered)
                             : QFileDialog::getSaveFileName(&window_.Widget(), QStringLiteral("Speichern unter"), offered,
                                                            QStringLiteral("PDF-Dateien (*.pdf)"));
    // A cancelled dialog gives an empty name, and nothing is recognised.
    if (copy.isEmpty())
        return;
    const TRecognitionOutcome outcome = RecogniseText(&window_.Widget(), path, program, copy);
    const QString message = RecognitionMessage(outcome);
    if (!message.isEmpty())
        ui::ShowMessageBox(message);
    const QFileInfo written(copy);
    // The copy is focused only when it was written into the folder on show; a copy saved elsewhere
    // leaves the list as it is.
    if ((outcome.ExitCode == 0 || outcome.ExitCode == 3) && QDir(written.absolutePath()) == QDir(window_.CurrentFolder()))
        window_.ListFolder(written.fileName());
}

}  // namespace explorer
