// The preview pane's form: asked of Pelmora with each PDF shown, its editors over the page, and
// its saves.
#include "explorer/preview/preview_form.h"
#include "explorer/preview/preview_pane.h"
#include "platform/qt/qstr.h"

#include <QFileDialog>
#include <QFileInfo>

namespace explorer {

namespace {

QString SaveRefusal(const std::string &reason)
{
    return platform::toQString(reason) + QStringLiteral(" Bitte „Speichern unter“ wählen.");
}

}  // namespace

void TPreviewPane::buildForm()
{
    form_ = new TPreviewForm(*viewer_, this);
    connect(form_, &TPreviewForm::saveAsked, this, [this] { SaveForm(false); });
    connect(form_, &TPreviewForm::saveAsAsked, this, [this] { SaveForm(true); });
    connect(document_, &TPreviewDocument::formArrived, form_, [this](const foundation::DocumentForm &form) {
        form_->SetForm(form);
        form_->ShowPage(pageArrived_ ? document_->CurrentPage() : 0);
    });
    connect(document_, &TPreviewDocument::formSaved, this, &TPreviewPane::formSaved);
    connect(document_, &TPreviewDocument::forgotten, form_, &TPreviewForm::Clear);
}

void TPreviewPane::SaveForm(bool as)
{
    const QString path = currentRow_().Path();
    if (!form_->HasFields() || lastPath_ != path) return;
    bool replace = false;
    QString target = path;
    if (!as && !form_->Form().inPlaceRefusal.empty()) {
        // Told before the question, so that the user knows why it comes.
        form_->Tell(SaveRefusal(form_->Form().inPlaceRefusal));
        as = true;
    }
    if (as) {
        const QString proposed = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(" (ausgefüllt).pdf"));
        target = options_.AskSaveName ? options_.AskSaveName(proposed)
                                      : QFileDialog::getSaveFileName(this, QStringLiteral("Formular speichern unter"), proposed,
                                                                     QStringLiteral("PDF-Dateien (*.pdf)"));
        if (target.isEmpty()) return;
        // The question asked before it replaces a file.
        replace = QFileInfo::exists(target);
    }
    formTarget_ = target;
    document_->SaveForm(form_->Changes(platform::toStdString(target), replace));
}

void TPreviewPane::formSaved(const TDocumentReply &reply)
{
    const TAskFormSave *save = reply.As<TAskFormSave>();
    if (!save) return;
    if (!reply.Ok()) {
        form_->Tell(QStringLiteral("Nicht gespeichert: ") + platform::toQString(FailureText(reply)));
        return;
    }
    if (!save->Saved.saved) {
        form_->Tell(SaveRefusal(save->Saved.refusal));
        if (platform::toQString(reply.PDFFileName) == currentRow_().Path()) SaveForm(true);
        return;
    }
    const bool inPlace = formTarget_ == platform::toQString(reply.PDFFileName);
    if (!inPlace) {
        form_->Tell(QStringLiteral("Gespeichert als ") + QFileInfo(formTarget_).fileName() + QStringLiteral("."));
        return;
    }
    form_->Saved();
    form_->Notice(QStringLiteral("Gespeichert."));
    if (OnFileSaved) OnFileSaved(formTarget_);
    // The file grew by the values: the pane reads it anew, and the form from it.
    ReloadIfChanged();
}

}  // namespace explorer
