// "Scanprofile…" on a real X server: a profile made, named and set in the dialog the scan's name
// entry opens (a taken name refused, "Standard" never changed), kept when saved; after a restart it
// is offered, chosen, and the scan through the scripted source uses its settings. Löschen and
// Abbrechen leave the stored profiles as they were.

#include "explorer/scan/scan_documents.h"
#include "explorer/scan/scan_name_form.h"
#include "explorer/scan/scan_profiles_dialog.h"
#include "foundation/user_mode.h"
#include "platform/scope_exit.h"
#include "scan/feeder_run.h"
#include "scan/scan_profile.h"
#include "scan/separator_pages.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace platform::twain;

// Types text into the list's name editor the dialog opened and commits it with Enter.
void TypeName(explorer::TScanProfilesDialog &dialog, const QString &name)
{
    // Lets the list open its editor after New or Rename first; the first QLineEdit under the list
    // is taken as that editor. A failed ASSERT only leaves this helper.
    QApplication::processEvents();
    auto *editor = dialog.List->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

// Clicks 8 pixels in from the left, on the box of a check box, and also inside any ordinary
// button.
void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }

// Clicks opener and, once the profiles dialog it opens is shown, lets work drive it.
bool DriveDialog(QAbstractButton *opener, const std::function<void(explorer::TScanProfilesDialog &)> &work)
{
    // The opener's click runs a modal dialog and blocks until it closes. A 20 ms timer firing in
    // that dialog's own event loop finds it as the active modal widget, stops itself and runs work
    // once. work must close the dialog, or the click never returns. The result tells whether work
    // ran at all.
    bool driven = false;
    QTimer drive;
    drive.setInterval(20);
    QObject::connect(&drive, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<explorer::TScanProfilesDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        drive.stop();
        driven = true;
        work(*dialog);
    });
    drive.start();
    Click(opener);
    drive.stop();
    return driven;
}

TEST(ScanProfilesDialog, ProfileMadeInTheDialogIsKeptChosenAndScannedWith)
{
    testsupport::TempDir dir;
    const std::string previous = foundation::GetUserModeFolder();
    foundation::SetUserModeFolder(dir.path().string() + "/");
    const platform::ScopeExit restore([&] { foundation::SetUserModeFolder(previous); });
    // The variable points at the temporary folder while the test runs.
    testsupport::ScopedEnv documents("LARKSPAN_COMMON_DOCUMENTS", dir.path().c_str());
    const fs::path out = dir / "Ablage";

    explorer::TScanNameForm form(scan::ReadScanProfiles());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // With only "Standard" stored the form shows no profile box.
    EXPECT_EQ(form.ProfileBox(), nullptr);
    EXPECT_EQ(form.ProfilesButton->text(), "Scanprofile…");
    EXPECT_TRUE(form.rect().contains(form.ProfilesButton->geometry()));
    EXPECT_FALSE(form.ProfilesButton->geometry().intersects(form.FlatButton1->geometry()));

    ASSERT_TRUE(DriveDialog(form.ProfilesButton, [&](explorer::TScanProfilesDialog &shown) {
        explorer::TScanProfilesDialog *dialog = &shown;
        EXPECT_EQ(dialog->windowTitle(), "Scanprofile");
        ASSERT_EQ(dialog->List->count(), 1);
        EXPECT_EQ(dialog->List->item(0)->text(), "Standard");
        // "Standard" is selected, and its delete, rename and resolution controls are all off.
        EXPECT_FALSE(dialog->Delete->isEnabled());
        EXPECT_FALSE(dialog->Rename->isEnabled());
        EXPECT_FALSE(dialog->Resolution->isEnabled());

        // New adds a second profile and selects it, which turns Delete on.
        Click(dialog->New);
        ASSERT_EQ(dialog->List->count(), 2);
        EXPECT_TRUE(dialog->Delete->isEnabled());
        // The taken name leaves the item's first name in place and shows the note.
        TypeName(*dialog, QStringLiteral("Standard"));  // taken: refused
        EXPECT_EQ(dialog->List->item(1)->text(), "Neues Profil");
        EXPECT_EQ(dialog->Note->text(), "Ein Profil „Standard“ gibt es schon.");
        Click(dialog->Rename);
        // The surrounding blanks are trimmed from the name, and the note clears once a name is
        // accepted.
        TypeName(*dialog, QStringLiteral("  Rechnungen "));
        EXPECT_EQ(dialog->List->item(1)->text(), "Rechnungen");
        EXPECT_TRUE(dialog->Note->text().isEmpty()) << dialog->Note->text().toStdString();

        dialog->Folder->setText(QString::fromStdString(out.string()));
        dialog->NameTemplate->selectAll();
        // With the scan's date of 15 December 2026 and typed name "Post", this template makes
        // "2026 Post".
        QTest::keyClicks(dialog->NameTemplate, QStringLiteral("{Datum:yyyy} {Name}"));
        dialog->Resolution->setValue(300);
        dialog->Colour->setCurrentIndex(dialog->Colour->findText(QStringLiteral("Graustufen")));
        Click(dialog->Recognise);  // off: the new profile began as "Standard", which recognises
        Click(dialog->PatchT);
        Click(dialog->Compact);
        // Every control lies inside the dialog, none over another.
        const QList<QWidget *> controls{dialog->List,       dialog->New,      dialog->Rename,    dialog->Delete,
                                        dialog->Folder,     dialog->ChooseFolder, dialog->NameTemplate,
                                        dialog->Resolution, dialog->Colour,   dialog->Recognise, dialog->DropBlank,
                                        dialog->Barcode,    dialog->PatchT,   dialog->Compact,
                                        dialog->Buttons->button(QDialogButtonBox::Save)};
        for (QWidget *c : controls) {
            const QRect place(c->mapTo(dialog, QPoint(0, 0)), c->size());
            EXPECT_TRUE(dialog->rect().contains(place)) << c->objectName().toStdString();
            for (QWidget *other : controls)
                if (other != c)
                    EXPECT_FALSE(place.intersects(QRect(other->mapTo(dialog, QPoint(0, 0)), other->size())))
                        << c->objectName().toStdString() << " / " << other->objectName().toStdString();
        }
        QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
        dialog->grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + QStringLiteral("/scan_profiles.png"));
        // Save closes the dialog, which lets the opener's click and DriveDialog return.
        Click(dialog->Buttons->button(QDialogButtonBox::Save));
    }));
    // The name entry offers what was saved at once.
    ASSERT_NE(form.ProfileBox(), nullptr);
    EXPECT_EQ(form.ProfileBox()->count(), 2);
    // Saving offers the new profile in a box of two but keeps "Standard" chosen.
    EXPECT_EQ(form.Profile().Name, "Standard");
    EXPECT_TRUE(form.rect().contains(form.ProfilesButton->geometry()));
    EXPECT_FALSE(form.ProfilesButton->geometry().intersects(form.ProfileBox()->geometry()));
    EXPECT_FALSE(form.ProfilesButton->geometry().intersects(form.FlatButton1->geometry()));
    form.close();

    // Restarted: the stored profile is offered and chosen, and the scan runs as it says.
    explorer::TScanNameForm again(scan::ReadScanProfiles());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    ASSERT_NE(again.ProfileBox(), nullptr);
    again.ProfileBox()->setCurrentIndex(again.ProfileBox()->findText(QStringLiteral("Rechnungen")));
    QTest::keyClicks(again.DFILENAME, QStringLiteral("Post"));
    const scan::TScanProfile chosen = again.Profile();
    EXPECT_EQ(chosen.Name, "Rechnungen");
    EXPECT_EQ(chosen.Resolution, 300);
    EXPECT_EQ(chosen.Colour, scan::TScanColour::Grey);
    EXPECT_FALSE(chosen.Recognise);
    EXPECT_EQ(chosen.Separators, scan::skPatchT);
    EXPECT_TRUE(chosen.Compact);
    const std::string ini = testsupport::readFile(dir / "UserMode.INI");
    // Profiles are stored as a count and numbered keys; the Trennblaetter value 1 is what the
    // PatchT box turned on.
    for (const char *line : {"Scan.Profile=1", "Scan.Profil1.Name=\"Rechnungen\"", "Scan.Profil1.Aufloesung=300",
                             "Scan.Profil1.Trennblaetter=1", "Scan.Profil1.Kompakt=1"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;

    constexpr int dpi = 300;
    // Content, a patch sheet and content at 300 dpi; the patch sheet splits the scan into two
    // documents, the second named with "[1]" added.
    scan_test::FeederRun run({scan_test::ContentPage(dpi, 0), scan_test::PatchSheet(dpi), scan_test::ContentPage(dpi, 1)},
                             dpi);
    explorer::TScanRequest request;
    request.Profile = chosen;
    // The folder is passed with a trailing slash added.
    request.Folder = QString::fromStdString(chosen.Folder + "/");
    request.TypedName = again.FileName();
    request.Date = QDate(2026, 12, 15);
    const std::vector<std::string> written = explorer::ScanDocuments(request, &run.scanner);
    EXPECT_EQ(written, (std::vector<std::string>{(out / "2026 Post.pdf").string(), (out / "2026 Post[1].pdf").string()}));
    // The scripted source records the capability values the scan set on it: the profile's 300 dpi
    // and grey pixels.
    EXPECT_EQ(run.CapSet(ICAP_XRESOLUTION), 300u);
    EXPECT_EQ(run.CapSet(ICAP_PIXELTYPE), TW_UINT32{TWPT_GRAY});
    again.close();

    // Löschen takes a profile out of the list, never "Standard"; Abbrechen keeps the stored ones.
    explorer::TScanProfilesDialog dialog(scan::ReadScanProfiles());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Opened directly, the dialog selects the stored "Rechnungen".
    EXPECT_EQ(dialog.List->currentItem()->text(), "Rechnungen");
    // Deleting it leaves only "Standard", selected, so Delete turns off again.
    Click(dialog.Delete);
    ASSERT_EQ(dialog.List->count(), 1);
    EXPECT_FALSE(dialog.Delete->isEnabled());
    Click(dialog.Buttons->button(QDialogButtonBox::Cancel));
    // Abbrechen leaves the file byte for byte as before and both profiles stored.
    EXPECT_EQ(testsupport::readFile(dir / "UserMode.INI"), ini);
    EXPECT_EQ(scan::ReadScanProfiles().size(), 2u);
    dialog.close();

    // The profile chosen last follows its rename in the dialog the name entry opens, and once
    // deleted leaves "Standard" chosen.
    foundation::WriteUserModeString(scan::kProfileChoiceKey, "Rechnungen");
    // The second argument is the last chosen name, which the form selects.
    explorer::TScanNameForm chosenForm(scan::ReadScanProfiles(),
                                       foundation::ReadUserModeString(scan::kProfileChoiceKey, ""));
    chosenForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chosenForm));
    EXPECT_EQ(chosenForm.Profile().Name, "Rechnungen");
    // Renaming the chosen profile makes the form choose it under its new name, with its settings
    // kept, and rewrites the stored choice.
    ASSERT_TRUE(DriveDialog(chosenForm.ProfilesButton, [](explorer::TScanProfilesDialog &d) {
        ASSERT_EQ(d.List->currentItem()->text(), "Rechnungen");
        Click(d.Rename);
        TypeName(d, QStringLiteral("Belege"));
        Click(d.Buttons->button(QDialogButtonBox::Save));
    }));
    EXPECT_EQ(chosenForm.Profile().Name, "Belege");
    EXPECT_EQ(chosenForm.Profile().Resolution, 300);
    EXPECT_EQ(foundation::ReadUserModeString(scan::kProfileChoiceKey, ""), "Belege");
    // Deleting the chosen profile leaves only "Standard", so the box goes and "Standard" becomes
    // both chosen and stored.
    ASSERT_TRUE(DriveDialog(chosenForm.ProfilesButton, [](explorer::TScanProfilesDialog &d) {
        ASSERT_EQ(d.List->currentItem()->text(), "Belege");
        Click(d.Delete);
        Click(d.Buttons->button(QDialogButtonBox::Save));
    }));
    EXPECT_EQ(chosenForm.ProfileBox(), nullptr);
    EXPECT_EQ(chosenForm.Profile().Name, "Standard");
    EXPECT_EQ(foundation::ReadUserModeString(scan::kProfileChoiceKey, ""), "Standard");
    chosenForm.close();
}

}  // namespace
