/*
 * Connects the form editor to the shown document and carries out its saves. The constructor builds
 * the form over the page view's viewer and wires the document's form, save and forget signals and
 * the page view's pageShown to it. Save picks the target, which is the shown file or a name the
 * user chooses beside it. It keeps that target in target_ and hands the form's changes to the
 * document. saved then reads the reply and reports the outcome, and after an in-place refusal it
 * asks the save-as question.
 */
#include "explorer/preview/preview_form_layer.h"

#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_form.h"
#include "explorer/preview/preview_page_view.h"
#include "platform/qt/qstr.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace explorer {

namespace {

// Adds the hint to choose save-as to a refusal reason; used both before asking and after a refused
// in-place save.
QString SaveRefusal(const std::string &reason)
{
    return platform::toQString(reason) + QStringLiteral(" Bitte „Speichern unter“ wählen.");
}

}  // namespace

TPreviewFormLayer::TPreviewFormLayer(TPreviewContext &context, TPreviewPageView &page)
    : QObject(&context.pane), context_(context)
{
    TPreviewDocument &document = context_.document;
    form_ = new TPreviewForm(*page.Viewer(), document.FormValues(), &context_.pane);
    connect(form_, &TPreviewForm::saveAsked, this, [this] { Save(false); });
    connect(form_, &TPreviewForm::saveAsAsked, this, [this] { Save(true); });
    connect(&document, &TPreviewDocument::formArrived, form_, [this, &page] {
        form_->FormChanged();
        // The document's current page is used only once the page view has a page; until then the
        // form is shown for page 0.
        form_->ShowPage(page.PageArrived() ? context_.document.CurrentPage() : 0);
    });
    connect(&document, &TPreviewDocument::formSaved, this, &TPreviewFormLayer::saved);
    connect(&document, &TPreviewDocument::forgotten, form_, &TPreviewForm::Clear);
    connect(&page, &TPreviewPageView::pageShown, form_,
            [this, &page] { form_->ShowPage(page.PageArrived() ? context_.document.CurrentPage() : 0); });
}

void TPreviewFormLayer::Save(bool as)
{
    const QString path = context_.currentRow().Path();
    // Only a form with fields for the file still shown is saved; if the selection moved to another
    // row, nothing happens.
    if (!form_->HasFields() || context_.shownPath() != path) return;
    bool replace = false;
    QString target = path;
    const TFormValues &values = context_.document.FormValues();
    if (!as && !values.Form().inPlaceRefusal.empty()) {
        // Told before the question, so that the user knows why it comes.
        form_->Tell(SaveRefusal(values.Form().inPlaceRefusal));
        as = true;
    }
    if (as) {
        // For /a/report.pdf the proposal is /a/report (ausgefüllt).pdf; completeBaseName keeps all
        // but the last suffix.
        const QString proposed = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(" (ausgefüllt).pdf"));
        target = context_.options.AskSaveName
                     ? context_.options.AskSaveName(proposed)
                     : QFileDialog::getSaveFileName(&context_.pane, QStringLiteral("Formular speichern unter"), proposed,
                                                    QStringLiteral("PDF-Dateien (*.pdf)"));
        // An empty name means the dialog was cancelled.
        if (target.isEmpty()) return;
        // The question asked before it replaces a file.
        replace = QFileInfo::exists(target);
    }
    // Kept so saved can tell a copy from a write into the shown file itself.
    target_ = target;
    context_.document.SaveForm(values.Changes(platform::toStdString(target), replace));
}

void TPreviewFormLayer::saved(const TDocumentReply &reply)
{
    const TAskFormSave *save = reply.As<TAskFormSave>();
    if (!save) return;
    if (!reply.Ok()) {
        form_->Tell(QStringLiteral("Nicht gespeichert: ") + platform::toQString(FailureText(reply)));
        return;
    }
    // A refused in-place save falls back to save-as only while its file is still the selected row.
    if (!save->Saved.saved) {
        form_->Tell(SaveRefusal(save->Saved.refusal));
        if (platform::toQString(reply.PDFFileName) == context_.currentRow().Path()) Save(true);
        return;
    }
    // A copy written elsewhere is only named; fileSaved is emitted only when the shown file itself
    // was written.
    if (target_ != platform::toQString(reply.PDFFileName)) {
        form_->Tell(QStringLiteral("Gespeichert als ") + QFileInfo(target_).fileName() + QStringLiteral("."));
        return;
    }
    form_->Saved();
    form_->Notice(QStringLiteral("Gespeichert."));
    emit fileSaved(target_);
}

}  // namespace explorer
