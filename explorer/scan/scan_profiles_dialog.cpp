/*
 * TScanProfilesDialog edits a copy of the profile list. Row i of List mirrors profiles_[i], and
 * row 0 is "Standard", which can be shown but not edited. Selecting a row calls ShowProfile, which
 * fills the fields with filling_ set and then records the row in shown_. Every field change calls
 * TakeFields, which writes all fields back into profiles_[shown_]. Edits therefore land in the
 * copy at once, and nothing reaches storage until Save runs on "Speichern". EditScanProfiles opens
 * the dialog on the stored profiles and reports which profile to choose afterwards.
 */
#include "explorer/scan/scan_profiles_dialog.h"

#include <algorithm>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/qt/qstr.h"

namespace explorer {

namespace {

struct TColourChoice {
    scan::TScanColour Colour;
    const char *Text;
};
// The order here is the Colour box's item order; ShowProfile and TakeFields map indexes through it
// both ways.
constexpr TColourChoice kColourChoices[] = {
    {scan::TScanColour::Colour, "Farbe"},
    {scan::TScanColour::Grey, "Graustufen"},
    {scan::TScanColour::BlackWhite, "Schwarzweiß"},
};

const QString kStandardNote = QStringLiteral("„Standard“ scannt, wie Orvik immer scannt; eigene Einstellungen "
                                             "gehören in ein neues Profil.");

}  // namespace

TScanProfilesDialog::TScanProfilesDialog(std::vector<scan::TScanProfile> profiles, QWidget *parent)
    : QDialog(parent), profiles_(std::move(profiles))
{
    setObjectName(QStringLiteral("TScanProfilesDialog"));
    setWindowTitle(QStringLiteral("Scanprofile"));
    // Ensures row 0, the "Standard" profile, always exists.
    if (profiles_.empty()) profiles_.emplace_back();

    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    for (std::size_t i = 0; i < profiles_.size(); ++i) {
        auto *item = new QListWidgetItem(platform::toQString(profiles_[i].Name), List);
        // Only own profiles can be renamed in place; row 0 keeps its name.
        if (i > 0) item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    const auto button = [this](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    New = button(QStringLiteral("Neu"), QStringLiteral("New"));
    Rename = button(QStringLiteral("Umbenennen"), QStringLiteral("Rename"));
    Delete = button(QStringLiteral("Löschen"), QStringLiteral("Delete"));
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    Note->setWordWrap(true);

    fields_ = new QWidget(this);
    Folder = new QLineEdit(fields_);
    Folder->setObjectName(QStringLiteral("Folder"));
    Folder->setPlaceholderText(QStringLiteral("der angezeigte Ordner"));
    ChooseFolder = new QPushButton(QStringLiteral("…"), fields_);
    ChooseFolder->setObjectName(QStringLiteral("ChooseFolder"));
    ChooseFolder->setAutoDefault(false);
    NameTemplate = new QLineEdit(fields_);
    NameTemplate->setObjectName(QStringLiteral("NameTemplate"));
    NameTemplate->setToolTip(QStringLiteral(
        "{Name}: Barcode des Trennblatts, sonst der eingegebene Name; {Datum} oder {Datum:dd.MM.yyyy}: Tag des "
        "Scans; {Nr}: Nummer des Dokuments im Stapel; aus dem erkannten Text: {Belegdatum}, {Absender}, {Art}, "
        "{Nummer}, {Betrag}"));
    Resolution = new QSpinBox(fields_);
    Resolution->setObjectName(QStringLiteral("Resolution"));
    // The spin box enforces the allowed resolutions, so TakeFields never stores a value outside
    // them.
    Resolution->setRange(scan::kMinResolution, scan::kMaxResolution);
    Resolution->setSingleStep(25);
    Resolution->setSuffix(QStringLiteral(" dpi"));
    Colour = new QComboBox(fields_);
    Colour->setObjectName(QStringLiteral("Colour"));
    for (const TColourChoice &c : kColourChoices) Colour->addItem(QString::fromUtf8(c.Text));
    const auto checkBox = [this](const QString &text, const QString &name) {
        auto *box = new QCheckBox(text, fields_);
        box->setObjectName(name);
        return box;
    };
    Recognise = checkBox(QStringLiteral("Text erkennen"), QStringLiteral("Recognise"));
    DropBlank = checkBox(QStringLiteral("Leere Rückseiten weglassen"), QStringLiteral("DropBlank"));
    Barcode = checkBox(QStringLiteral("Barcode"), QStringLiteral("Barcode"));
    PatchT = checkBox(QStringLiteral("Patchcode T"), QStringLiteral("PatchT"));
    Compact = checkBox(QStringLiteral("Kompakte Dateien"), QStringLiteral("Compact"));
    Buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Speichern"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(Folder, 1);
    folderRow->addWidget(ChooseFolder);
    auto *separatorRow = new QHBoxLayout;
    separatorRow->addWidget(Barcode);
    separatorRow->addWidget(PatchT);
    separatorRow->addStretch();
    auto *form = new QFormLayout(fields_);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Ordner:"), folderRow);
    form->addRow(QStringLiteral("Dateiname:"), NameTemplate);
    form->addRow(QStringLiteral("Auflösung:"), Resolution);
    form->addRow(QStringLiteral("Farbe:"), Colour);
    form->addRow(QString(), Recognise);
    form->addRow(QString(), DropBlank);
    form->addRow(QStringLiteral("Trennblätter:"), separatorRow);
    form->addRow(QString(), Compact);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(New);
    listButtons->addWidget(Rename);
    listButtons->addWidget(Delete);
    auto *left = new QVBoxLayout;
    left->addWidget(List, 1);
    left->addLayout(listButtons);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(fields_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(Note);
    layout->addWidget(Buttons);
    // About 36 characters wide, so the path stays readable.
    Folder->setMinimumWidth(Folder->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);

    connect(List, &QListWidget::currentRowChanged, this, [this](int row) { ShowProfile(row); });
    // itemChanged also fires when code sets an item's text; NameEdited ignores it while filling_
    // is set.
    connect(List, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { NameEdited(item); });
    connect(New, &QPushButton::clicked, this, [this] { AddProfile(); });
    connect(Rename, &QPushButton::clicked, this, [this] {
        // Rename works only for own profiles, as does the Delete button below.
        if (QListWidgetItem *item = List->currentItem(); item != nullptr && List->currentRow() > 0) List->editItem(item);
    });
    connect(Delete, &QPushButton::clicked, this, [this] { RemoveProfile(); });
    connect(ChooseFolder, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Ordner wählen"), Folder->text());
        if (!folder.isEmpty()) Folder->setText(folder);
    });
    // Any field change rewrites every field of the shown profile, not just the one edited.
    for (QLineEdit *edit : {Folder, NameTemplate}) connect(edit, &QLineEdit::textChanged, this, [this] { TakeFields(); });
    connect(Resolution, &QSpinBox::valueChanged, this, [this] { TakeFields(); });
    connect(Colour, &QComboBox::currentIndexChanged, this, [this] { TakeFields(); });
    for (QCheckBox *box : {Recognise, DropBlank, Barcode, PatchT, Compact})
        connect(box, &QCheckBox::toggled, this, [this] { TakeFields(); });
    // Profiles are written before the dialog closes as accepted.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        Save();
        accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Opens on the first own profile when there is one, else on "Standard".
    List->setCurrentRow(profiles_.size() > 1 ? 1 : 0);
}

void TScanProfilesDialog::ShowProfile(int row)
{
    // While shown_ is -1, TakeFields writes nothing; it stays -1 for an invalid row.
    shown_ = -1;
    const bool valid = row >= 0 && static_cast<std::size_t>(row) < profiles_.size();
    const bool own = valid && row > 0;
    Rename->setEnabled(own);
    Delete->setEnabled(own);
    // "Standard" is shown with its fields disabled. shown_ becomes 0 for it, which TakeFields also
    // refuses.
    fields_->setEnabled(own);
    Note->setText(valid && row == 0 ? kStandardNote : QString());
    if (!valid) return;
    const scan::TScanProfile &p = profiles_[static_cast<std::size_t>(row)];
    // The setters below emit change signals; filling_ keeps TakeFields from writing half-filled
    // fields back.
    filling_ = true;
    Folder->setText(platform::toQString(p.Folder));
    NameTemplate->setText(platform::toQString(p.NameTemplate));
    Resolution->setValue(p.Resolution);
    // A colour not in kColourChoices leaves the box at its previous index.
    for (std::size_t i = 0; i < std::size(kColourChoices); ++i)
        if (kColourChoices[i].Colour == p.Colour) Colour->setCurrentIndex(static_cast<int>(i));
    Recognise->setChecked(p.Recognise);
    DropBlank->setChecked(p.DropBlank);
    Barcode->setChecked((p.Separators & scan::skBarcode) != 0);
    PatchT->setChecked((p.Separators & scan::skPatchT) != 0);
    Compact->setChecked(p.Compact);
    filling_ = false;
    shown_ = row;
}

void TScanProfilesDialog::TakeFields()
{
    if (filling_ || shown_ <= 0) return;
    scan::TScanProfile &p = profiles_[static_cast<std::size_t>(shown_)];
    p.Folder = platform::toStdString(Folder->text().trimmed());
    p.NameTemplate = platform::toStdString(NameTemplate->text());
    p.Resolution = Resolution->value();
    // An index of -1 (no selection) is clamped to the first choice.
    p.Colour = kColourChoices[std::clamp(Colour->currentIndex(), 0, static_cast<int>(std::size(kColourChoices)) - 1)].Colour;
    p.Recognise = Recognise->isChecked();
    p.DropBlank = DropBlank->isChecked();
    // Each checked box adds its separator bit; none checked gives skNone.
    p.Separators = static_cast<scan::TSeparatorKinds>((Barcode->isChecked() ? scan::skBarcode : scan::skNone) |
                                                      (PatchT->isChecked() ? scan::skPatchT : scan::skNone));
    p.Compact = Compact->isChecked();
}

void TScanProfilesDialog::NameEdited(QListWidgetItem *item)
{
    const int row = List->row(item);
    // Row 0 and an item not in the list (row -1) are ignored.
    if (filling_ || row <= 0) return;
    scan::TScanProfile &p = profiles_[static_cast<std::size_t>(row)];
    const std::string name = platform::toStdString(item->text().trimmed());
    const bool taken = std::any_of(profiles_.begin(), profiles_.end(),
                                   [&](const scan::TScanProfile &q) { return &q != &p && q.Name == name; });
    QString refusal;
    if (name.empty()) refusal = QStringLiteral("Ein Profil braucht einen Namen.");
    else if (taken) refusal = QStringLiteral("Ein Profil „%1“ gibt es schon.").arg(platform::toQString(name));
    else p.Name = name;
    // A refused name leaves p.Name unchanged, so the item is reset to the old name. filling_ keeps
    // that setText from calling NameEdited again.
    filling_ = true;
    item->setText(platform::toQString(p.Name));
    filling_ = false;
    Note->setText(refusal);
}

void TScanProfilesDialog::AddProfile()
{
    // profiles_ never is empty, so size - 1 is the number of own profiles; with kMaxProfiles of
    // them, adding is refused.
    if (profiles_.size() - 1 >= static_cast<std::size_t>(scan::kMaxProfiles)) {
        Note->setText(QStringLiteral("Mehr als %1 eigene Profile werden nicht gespeichert.").arg(scan::kMaxProfiles));
        return;
    }
    // A new profile starts as "Standard" scans, in the folder shown.
    scan::TScanProfile p = profiles_.front();
    p.StoredAs.clear();
    const auto taken = [&](const std::string &name) {
        return std::any_of(profiles_.begin(), profiles_.end(), [&](const scan::TScanProfile &q) { return q.Name == name; });
    };
    p.Name = "Neues Profil";
    // "Neues Profil", then "Neues Profil 2", "Neues Profil 3" and on, until a name is free.
    for (int n = 2; taken(p.Name); ++n) p.Name = "Neues Profil " + std::to_string(n);
    profiles_.push_back(p);
    // Any itemChanged while the new item is set up is ignored.
    filling_ = true;
    auto *item = new QListWidgetItem(platform::toQString(p.Name), List);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    filling_ = false;
    // Making it current calls ShowProfile on the new row before the name is opened for editing.
    List->setCurrentItem(item);
    List->editItem(item);
}

void TScanProfilesDialog::RemoveProfile()
{
    const int row = List->currentRow();
    if (row <= 0 || static_cast<std::size_t>(row) >= profiles_.size()) return;
    // Cleared before the erase so that no TakeFields can write to an index that has moved or gone.
    shown_ = -1;
    profiles_.erase(profiles_.begin() + row);
    std::unique_ptr<QListWidgetItem> taken(List->takeItem(row));  // out of the list, the item is ours
    // Selects the profile that moved into the removed row, or the last one; row 0 always remains.
    List->setCurrentRow(std::min(row, List->count() - 1));
}

void TScanProfilesDialog::Save() const { scan::WriteScanProfiles(profiles_); }

bool EditScanProfiles(QWidget *parent, std::string *chosen)
{
    TScanProfilesDialog dialog(scan::ReadScanProfiles(), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // ChoiceAfterEditing maps the previous choice onto the edited list, which may have renamed or
    // removed it.
    if (chosen != nullptr) *chosen = scan::ChoiceAfterEditing(*chosen, dialog.Profiles());
    return true;
}

}  // namespace explorer
