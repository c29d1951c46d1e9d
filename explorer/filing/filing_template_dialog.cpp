/*
 * Keeps the filing name template in the user's settings, turns a template plus one document's
 * facts into either a file name or a German refusal, and runs the small dialog that edits it.
 * FilingTemplate falls back to the default whenever the stored text is blank.
 * PreviewFilingTemplate looks for an unknown field before it makes a name, and both the dialog's
 * live preview and its OK button go through it. So what the preview shows as refused is exactly
 * what OK refuses.
 */
#include "explorer/filing/filing_template_dialog.h"

#include "facts/filing_name.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace explorer {

// A stored value made only of spaces counts as unset, so the default comes back rather than a
// template that names nothing.
QString FilingTemplate() {
    const QString kept = platform::toQString(foundation::ReadUserModeString(kFilingTemplateKey, facts::kDefaultNameTemplate));
    return kept.trimmed().isEmpty() ? platform::toQString(std::string(facts::kDefaultNameTemplate)) : kept;
}

void SetFilingTemplate(const QString &nameTemplate) {
    foundation::WriteUserModeString(kFilingTemplateKey, platform::toStdString(nameTemplate));
}

TTemplatePreview PreviewFilingTemplate(const QString &nameTemplate, const facts::TDocumentFacts &facts, const QString &extension) {
    const std::string text = platform::toStdString(nameTemplate);
    // The field check runs first: FilingName is reached only for a template whose fields are all
    // known, so name and error are never both set.
    if (const std::optional<std::string> unknown = facts::UnknownTemplateField(text)) {
        const QString known = QStringLiteral(" Bekannt sind: ") + platform::toQString(facts::TemplateFieldList()) + u'.';
        // An open brace is reported as the bare "{" and gets its own message; any other value is
        // the unknown field's name, shown back inside braces.
        if (*unknown == "{")
            return {{}, QStringLiteral("Eine Klammer „{“ ist nicht geschlossen.") + known};
        return {{}, QStringLiteral("Das Feld „{") + platform::toQString(*unknown) + QStringLiteral("}“ gibt es nicht.") + known};
    }
    // No error here, but the name may still be empty, which showPreview reports as the file
    // keeping its own name.
    return {platform::toQString(facts::FilingName(text, facts, platform::toStdString(extension))), {}};
}

TFilingTemplateDialog::TFilingTemplateDialog(const QString &nameTemplate, facts::TDocumentFacts facts, QString extension, QWidget *parent)
    : QDialog(parent), facts_(std::move(facts)), extension_(std::move(extension)) {
    setObjectName(QStringLiteral("FilingTemplateDialog"));
    setWindowTitle(QStringLiteral("Vorlage für Dateinamen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Felder: ") + platform::toQString(facts::TemplateFieldList()) +
                                     QStringLiteral("; das Datum mit Format, z. B. {Belegdatum:dd.MM.yyyy}"),
                                 this));
    field_ = new QLineEdit(nameTemplate, this);
    field_->setObjectName(QStringLiteral("FilingTemplateField"));
    layout->addWidget(field_);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("FilingTemplatePreview"));
    preview_->setWordWrap(true);
    // Plain text, so a field value or template containing "<" shows as typed instead of being read
    // as markup.
    preview_->setTextFormat(Qt::PlainText);
    layout->addWidget(preview_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(QStringLiteral("Standard"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Standard only refills the line; textChanged then redraws the preview, and the dialog itself
    // stores nothing.
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { field_->setText(platform::toQString(std::string(facts::kDefaultNameTemplate))); });
    layout->addWidget(buttons);
    connect(field_, &QLineEdit::textChanged, this, [this] { showPreview(); });
    // The constructor's text does not emit textChanged, so the first preview is drawn here by
    // hand.
    showPreview();
    resize(520, sizeHint().height());
}

// Trimmed, so the preview, the check in accept and the caller all see the template without its
// outer blanks.
QString TFilingTemplateDialog::Template() const { return field_->text().trimmed(); }

void TFilingTemplateDialog::showPreview() {
    const TTemplatePreview p = PreviewFilingTemplate(Template(), facts_, extension_);
    if (!p.error.isEmpty())
        preview_->setText(p.error);
    else if (p.name.isEmpty())
        preview_->setText(QStringLiteral("Für diese Datei gibt die Vorlage keinen Namen: sie behält ihren eigenen."));
    else
        preview_->setText(QStringLiteral("Name dieser Datei: ") + p.name);
}

void TFilingTemplateDialog::accept() {
    // A refused template stays open with its reason shown under it.
    if (Template().isEmpty() || !PreviewFilingTemplate(Template(), facts_, extension_).error.isEmpty()) {
        // Redrawing puts the reason under the line again, and focus returns to the line so it can
        // be corrected at once.
        showPreview();
        field_->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace explorer
