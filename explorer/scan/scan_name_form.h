#pragma once

#include <string>
#include <vector>

#include "scan/scan_profile.h"
#include "ui/entry/suggest_forms.h"

class QComboBox;
class QLabel;
class QPushButton;

// The scan command's name entry. With profiles of the user's own it also offers "Profil:", the one
// chosen last selected; with "Standard" alone it is the plain name entry. "Scanprofile…" edits the
// profiles (scan_profiles_dialog.h) and offers them as saved.
namespace explorer {

class TScanNameForm : public ui::TFileNameEdit {
    Q_OBJECT
public:
    explicit TScanNameForm(std::vector<scan::TScanProfile> profiles, const std::string &chosen = {},
                           QWidget *parent = nullptr);

    const scan::TScanProfile &Profile() const;
    QComboBox *ProfileBox() const;  // null with "Standard" alone
    QPushButton *ProfilesButton = nullptr;

private:
    void ShowProfiles(const std::string &chosen);

    std::vector<scan::TScanProfile> profiles_;
    QLabel *profileLabel_ = nullptr;
    QComboBox *profileBox_ = nullptr;
    int plainHeight_ = 0;
    int plainButtonTop_ = 0;
};

}  // namespace explorer
