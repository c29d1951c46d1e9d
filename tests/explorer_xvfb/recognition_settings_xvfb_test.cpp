// "Texterkennung einstellen" on a real X server: the dialog shows the stored settings, every control
// inside it and readable, a malformed language list stops Speichern, and Speichern writes the keys
// the scan road and "Text erkennen" read; Abbrechen writes nothing.

#include "explorer/recognition/recognition_settings_dialog.h"
#include "foundation/user_mode.h"
#include "platform/scope_exit.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(RecognitionSettingsDialog, ShowsStoredSettingsAndSavesWhatTheUserSet)
{
    testsupport::TempDir dir;
    // Points the user-mode settings at a temporary folder; ScopeExit puts the previous folder back
    // when the test leaves, even when an ASSERT ends it early.
    const std::string previous = foundation::GetUserModeFolder();
    foundation::SetUserModeFolder(dir.path().string() + "/");
    const platform::ScopeExit restore([&] { foundation::SetUserModeFolder(previous); });
    // Written before the dialog is built, since the dialog reads the stored settings when made.
    foundation::WriteUserModeString(scan::kLanguagesKey, "deu");
    foundation::WriteUserModeBool(scan::kDropBlankKey, true);
    foundation::WriteUserModeInteger(scan::kBlankThresholdKey, 300);

    explorer::TRecognitionSettingsDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Texterkennung einstellen");
    EXPECT_EQ(dialog.Languages->text(), "deu");
    // No key was written for it, yet it is shown checked.
    EXPECT_TRUE(dialog.Recognise->isChecked());
    EXPECT_TRUE(dialog.DropBlank->isChecked());
    EXPECT_TRUE(dialog.BlankThreshold->isEnabled());
    // The dialog shows the stored threshold divided by 1000: 300 becomes 0.3, and setting 0.25
    // below stores 250.
    EXPECT_DOUBLE_EQ(dialog.BlankThreshold->value(), 0.3);
    EXPECT_FALSE(dialog.PdfA->isChecked());
    EXPECT_FALSE(dialog.Compact->isChecked());
    QPushButton *save = dialog.Buttons->button(QDialogButtonBox::Save);
    EXPECT_EQ(save->text(), "Speichern");
    // Every control lies inside the dialog, wide enough for its text, none over another.
    const QList<QWidget *> controls{dialog.Languages, dialog.Recognise, dialog.DropBlank, dialog.BlankThreshold,
                                    dialog.PdfA, dialog.Compact, save};
    // Each control's rectangle is taken in the dialog's coordinates; each must lie inside the
    // dialog, be at least as wide as its size hint, and meet no other control (each pair is
    // checked both ways).
    for (QWidget *c : controls) {
        const QRect place(c->mapTo(&dialog, QPoint(0, 0)), c->size());
        EXPECT_TRUE(dialog.rect().contains(place)) << c->objectName().toStdString();
        EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString();
        for (QWidget *other : controls)
            if (other != c)
                EXPECT_FALSE(place.intersects(QRect(other->mapTo(&dialog, QPoint(0, 0)), other->size())))
                    << c->objectName().toStdString() << " / " << other->objectName().toStdString();
    }

    // A list the recognition cannot take: a note, and nothing to save.
    dialog.Languages->selectAll();
    // selectAll before typing makes the keystrokes replace the old text rather than add to it.
    QTest::keyClicks(dialog.Languages, "deu fra!");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(dialog.LanguageNote->isVisible());
    dialog.Languages->selectAll();
    QTest::keyClicks(dialog.Languages, "deu+eng");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(dialog.LanguageNote->isVisible()) << dialog.LanguageNote->text().toStdString();

    // Clicks 8 pixels from the left edge, where the check box's box sits, which turns each box
    // over: PdfA and Compact on, Recognise off.
    QTest::mouseClick(dialog.PdfA, Qt::LeftButton, {}, QPoint(8, dialog.PdfA->height() / 2));
    QTest::mouseClick(dialog.Compact, Qt::LeftButton, {}, QPoint(8, dialog.Compact->height() / 2));
    QTest::mouseClick(dialog.Recognise, Qt::LeftButton, {}, QPoint(8, dialog.Recognise->height() / 2));
    dialog.BlankThreshold->setValue(0.25);
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    dialog.grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + QStringLiteral("/recognition_settings.png"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Read back through the same reader the rest of the program uses, then checked as raw INI
    // lines, where strings are quoted and on and off are 1 and 0.
    const scan::TScanTextSettings stored = scan::ReadScanTextSettings();
    EXPECT_EQ(stored.Languages, "deu+eng");
    EXPECT_FALSE(stored.Recognise);
    EXPECT_TRUE(stored.DropBlank);
    EXPECT_EQ(stored.BlankThreshold, 250);
    EXPECT_TRUE(stored.PdfA);
    EXPECT_TRUE(stored.Compact);
    const std::string ini = testsupport::readFile(dir / "UserMode.INI");
    for (const char *line : {"Scan.Sprachen=\"deu+eng\"", "Scan.Texterkennung=0", "Scan.LeereSeitenWeglassen=1",
                             "Scan.PDFA=1", "Scan.LeerseitenSchwelle=250", "Scan.Kompakt=1"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;

    // Abbrechen leaves the file as it was.
    explorer::TRecognitionSettingsDialog again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.PdfA->isChecked());
    QTest::mouseClick(again.PdfA, Qt::LeftButton, {}, QPoint(8, again.PdfA->height() / 2));
    QTest::mouseClick(again.Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(testsupport::readFile(dir / "UserMode.INI"), ini);
}

}  // namespace
