/*
 * TScanNameForm adds a profile row to the file-name entry. The constructor records the plain
 * entry's height and FlatButton1's top before anything is added. ShowProfiles grows the form by
 * one row and moves that button down only when there are two or more profiles. Profile reads the
 * choice from the combo box, falling back to the first profile. The "Scanprofile…" button reopens
 * the editor and reloads the profiles from storage after a save.
 */
#include "explorer/scan/scan_name_form.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "explorer/scan/scan_profiles_dialog.h"
#include "platform/qt/qstr.h"

namespace explorer {

TScanNameForm::TScanNameForm(std::vector<scan::TScanProfile> profiles, const std::string &chosen, QWidget *parent)
    : ui::TFileNameEdit(parent), profiles_(std::move(profiles)), plainHeight_(height()), plainButtonTop_(FlatButton1->y())
{
    // Guarantees index 0 exists, which Profile falls back on.
    if (profiles_.empty()) profiles_.emplace_back();
    profileLabel_ = new QLabel(QStringLiteral("Profil:"), this);
    profileLabel_->setGeometry(16, 78, 50, 24);
    profileBox_ = new QComboBox(this);
    profileBox_->setObjectName(QStringLiteral("Profile"));
    profileBox_->setGeometry(66, 78, 203, 24);
    // Beside "Fertig!", below the suggestions' link: the plain entry keeps its size.
    ProfilesButton = new QPushButton(QStringLiteral("Scanprofile…"), this);
    ProfilesButton->setObjectName(QStringLiteral("ProfilesButton"));
    ProfilesButton->setFlat(true);
    ProfilesButton->setAutoDefault(false);
    ProfilesButton->setCursor(Qt::PointingHandCursor);
    // A cancelled edit changes nothing. After a save the list is read again and the profile
    // EditScanProfiles reports as chosen is selected.
    connect(ProfilesButton, &QPushButton::clicked, this, [this] {
        std::string current = Profile().Name;
        if (!EditScanProfiles(this, &current)) return;
        profiles_ = scan::ReadScanProfiles();
        ShowProfiles(current);
    });
    ShowProfiles(chosen);
}

void TScanNameForm::ShowProfiles(const std::string &chosen)
{
    // Extra height the profile row takes, and how far the widgets below it move.
    constexpr int kRow = 40;  // the profile row between the name and "Fertig!"
    const bool choice = profiles_.size() >= 2;
    const int row = choice ? kRow : 0;
    // Sizes are computed from the plain values, so repeated calls after edits never add the row
    // twice.
    setFixedSize(width(), plainHeight_ + row);
    FlatButton1->move(FlatButton1->x(), plainButtonTop_ + row);
    ProfilesButton->setGeometry(12, 80 + row, 140, 24);
    profileLabel_->setVisible(choice);
    profileBox_->setVisible(choice);
    profileBox_->clear();
    for (const scan::TScanProfile &profile : profiles_) profileBox_->addItem(platform::toQString(profile.Name));
    // When no name matches chosen, the selection stays on the first item the refill put there.
    for (std::size_t i = 0; i < profiles_.size(); ++i)
        if (profiles_[i].Name == chosen) profileBox_->setCurrentIndex(static_cast<int>(i));
}

QComboBox *TScanNameForm::ProfileBox() const { return profiles_.size() >= 2 ? profileBox_ : nullptr; }

const scan::TScanProfile &TScanNameForm::Profile() const
{
    // With a single profile, or an index of -1, the first profile is used.
    const int index = ProfileBox() != nullptr ? profileBox_->currentIndex() : 0;
    return profiles_[index >= 0 && static_cast<std::size_t>(index) < profiles_.size() ? static_cast<std::size_t>(index) : 0];
}

}  // namespace explorer
