#pragma once

#include "facts/document_facts.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// The name template of filing ("{Belegdatum:yyyy-MM-dd} {Absender} {Art} {Nummer}"), kept in the
// user's settings, and the small dialog that edits it with the name it gives the current file.
namespace explorer {

inline constexpr const char *kFilingTemplateKey = "Orvik.AblageVorlage";

// The template the user set, else the default one.
QString FilingTemplate();
void SetFilingTemplate(const QString &nameTemplate);

// What a template gives a document: the name, or why the template is refused (a field it does
// not know, a brace left open); a template that leaves nothing of this document names none.
struct TTemplatePreview {
    QString name;
    QString error;
};
TTemplatePreview PreviewFilingTemplate(const QString &nameTemplate, const facts::TDocumentFacts &facts,
                                       const QString &extension);

// "Vorlage für Dateinamen": the template in a line, the name it makes of the current document
// under it; "OK" refuses a template with an unknown field and says why.
class TFilingTemplateDialog : public QDialog {
    Q_OBJECT

public:
    TFilingTemplateDialog(const QString &nameTemplate, facts::TDocumentFacts facts, QString extension, QWidget *parent = nullptr);

    QString Template() const;
    QLineEdit *TemplateField() const { return field_; }
    QLabel *PreviewLabel() const { return preview_; }

    void accept() override;

private:
    void showPreview();

    facts::TDocumentFacts facts_;
    QString extension_;
    QLineEdit *field_ = nullptr;
    QLabel *preview_ = nullptr;
};

}  // namespace explorer
