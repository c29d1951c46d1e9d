#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "scan/scan_profile.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

// "Scanprofile": the user's scan profiles listed after "Standard", made ("Neu"), renamed
// ("Umbenennen") and removed ("Löschen"), each with its folder, name template, resolution, colour,
// recognition, blank backs, separator sheets and compact files. "Speichern" writes them where the
// scan road reads them (scan/scan_profile.h). "Standard" is the road's own: shown, never changed.
namespace explorer {

class TScanProfilesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TScanProfilesDialog(std::vector<scan::TScanProfile> profiles, QWidget *parent = nullptr);

    // The profiles as the controls hold them, "Standard" first.
    const std::vector<scan::TScanProfile> &Profiles() const { return profiles_; }
    void Save() const;

    QListWidget *List = nullptr;
    QPushButton *New = nullptr;
    QPushButton *Rename = nullptr;
    QPushButton *Delete = nullptr;
    QLabel *Note = nullptr;  // why a name was refused; what "Standard" is
    QLineEdit *Folder = nullptr;
    QPushButton *ChooseFolder = nullptr;
    QLineEdit *NameTemplate = nullptr;
    QSpinBox *Resolution = nullptr;
    QComboBox *Colour = nullptr;
    QCheckBox *Recognise = nullptr;
    QCheckBox *DropBlank = nullptr;
    QCheckBox *Barcode = nullptr;
    QCheckBox *PatchT = nullptr;
    QCheckBox *Compact = nullptr;
    QDialogButtonBox *Buttons = nullptr;

private:
    void ShowProfile(int row);
    void TakeFields();
    void NameEdited(QListWidgetItem *item);
    void AddProfile();
    void RemoveProfile();

    std::vector<scan::TScanProfile> profiles_;
    QWidget *fields_ = nullptr;
    int shown_ = -1;
    bool filling_ = false;
};

// Shows the dialog over parent with the stored profiles; true when the user saved them. chosen, a
// profile's name, then names the same profile after a rename ("Standard" once it was deleted).
bool EditScanProfiles(QWidget *parent, std::string *chosen = nullptr);

}  // namespace explorer
