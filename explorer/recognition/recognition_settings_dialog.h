#pragma once

#include <QDialog>

#include "scan/scan_text.h"

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;

// "Texterkennung einstellen": the recognition's settings for the scan road and "Text erkennen"
// (languages, recognition while scanning, blank pages and their threshold, PDF/A, compact files),
// read from and written to "UserMode.INI" (scan/scan_text.h names the keys).
namespace explorer {

class TRecognitionSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRecognitionSettingsDialog(QWidget *parent = nullptr);

    // What the controls hold; Speichern writes it.
    scan::TScanTextSettings Settings() const;
    void Save();

    QLineEdit *Languages = nullptr;
    QLabel *LanguageNote = nullptr;  // missing language data, or a malformed list
    QCheckBox *Recognise = nullptr;
    QCheckBox *DropBlank = nullptr;
    QDoubleSpinBox *BlankThreshold = nullptr;  // per mille of ink
    QCheckBox *PdfA = nullptr;
    QCheckBox *Compact = nullptr;
    QDialogButtonBox *Buttons = nullptr;

private:
    void CheckLanguages();
    QFormLayout *form_ = nullptr;
};

// Shows the dialog over parent; the settings are written when the user saves.
void ShowRecognitionSettings(QWidget *parent);

}  // namespace explorer
