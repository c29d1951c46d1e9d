#include "explorer/recognition/recognition_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "ocr/recognizer.h"
#include "platform/qt/qstr.h"

namespace explorer {

namespace {

// The threshold is kept in millionths of the page; shown in per mille, as users read ink shares.
constexpr double kPerMille = 1000.0;

bool WellFormedLanguages(const QString &text)
{
    static const QRegularExpression list(QStringLiteral("^[a-z][a-z_]*(\\+[a-z][a-z_]*)*$"));
    return list.match(text).hasMatch();
}

}  // namespace

TRecognitionSettingsDialog::TRecognitionSettingsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRecognitionSettingsDialog"));
    setWindowTitle(QStringLiteral("Texterkennung einstellen"));
    const scan::TScanTextSettings settings = scan::ReadScanTextSettings();

    Languages = new QLineEdit(platform::toQString(settings.Languages), this);
    Languages->setObjectName(QStringLiteral("Languages"));
    Languages->setToolTip(QStringLiteral("Sprachen der Erkennung, mit + verbunden, z. B. deu+eng"));
    LanguageNote = new QLabel(this);
    LanguageNote->setObjectName(QStringLiteral("LanguageNote"));
    LanguageNote->setWordWrap(true);
    const auto checkBox = [this](const QString &text, const QString &name, bool checked) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(name);
        box->setChecked(checked);
        return box;
    };
    Recognise = checkBox(QStringLiteral("Beim Scannen Text erkennen"), QStringLiteral("Recognise"), settings.Recognise);
    DropBlank = checkBox(QStringLiteral("Leere Seiten weglassen"), QStringLiteral("DropBlank"), settings.DropBlank);
    BlankThreshold = new QDoubleSpinBox(this);
    BlankThreshold->setObjectName(QStringLiteral("BlankThreshold"));
    BlankThreshold->setDecimals(3);
    BlankThreshold->setRange(0.001, scan::kMaxBlankThreshold / kPerMille);
    BlankThreshold->setSingleStep(0.05);
    BlankThreshold->setSuffix(QStringLiteral(" ‰ Tinte"));
    BlankThreshold->setValue(settings.BlankThreshold / kPerMille);
    BlankThreshold->setToolTip(QStringLiteral("Eine Seite mit weniger Tinte gilt als leer"));
    PdfA = checkBox(QStringLiteral("PDF/A schreiben"), QStringLiteral("PdfA"), settings.PdfA);
    Compact = checkBox(QStringLiteral("Kompakte Dateien"), QStringLiteral("Compact"), settings.Compact);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Speichern"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));

    form_ = new QFormLayout;
    auto *form = form_;
    form->addRow(QStringLiteral("Sprachen:"), Languages);
    form->addRow(QString(), LanguageNote);
    form->addRow(QString(), Recognise);
    form->addRow(QString(), DropBlank);
    form->addRow(QStringLiteral("Leer unter:"), BlankThreshold);
    form->addRow(QString(), PdfA);
    form->addRow(QString(), Compact);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons);

    connect(Languages, &QLineEdit::textChanged, this, [this] { CheckLanguages(); });
    connect(DropBlank, &QCheckBox::toggled, BlankThreshold, &QWidget::setEnabled);
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        Save();
        accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    BlankThreshold->setEnabled(settings.DropBlank);
    CheckLanguages();
}

void TRecognitionSettingsDialog::CheckLanguages()
{
    const QString text = Languages->text().trimmed();
    const bool wellFormed = WellFormedLanguages(text);
    QString note;
    if (!wellFormed) note = QStringLiteral("Sprachen als Kürzel mit + verbinden, z. B. deu+eng");
    else if (const auto missing = ocr::MissingLanguages(platform::toStdString(text)); !missing.empty())
        note = platform::toQString(ocr::MissingLanguagesMessage(missing));
    LanguageNote->setText(note);
    form_->setRowVisible(LanguageNote, !note.isEmpty());
    Buttons->button(QDialogButtonBox::Save)->setEnabled(wellFormed);
}

scan::TScanTextSettings TRecognitionSettingsDialog::Settings() const
{
    scan::TScanTextSettings settings;
    settings.Languages = platform::toStdString(Languages->text().trimmed());
    settings.Recognise = Recognise->isChecked();
    settings.DropBlank = DropBlank->isChecked();
    settings.BlankThreshold = static_cast<int>(BlankThreshold->value() * kPerMille + 0.5);
    settings.PdfA = PdfA->isChecked();
    settings.Compact = Compact->isChecked();
    return settings;
}

void TRecognitionSettingsDialog::Save()
{
    if (WellFormedLanguages(Languages->text().trimmed())) scan::WriteScanTextSettings(Settings());
}

void ShowRecognitionSettings(QWidget *parent)
{
    TRecognitionSettingsDialog dialog(parent);
    dialog.exec();
}

}  // namespace explorer
