#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "scan/twain_dialogs.h"

namespace {

using platform::twain::SourceSettings;
using platform::twain::TransferJob;

// The top-level widget of that class; visible ones only unless asked (a progress dialog shows
// itself only when a page takes a while).
template <class W>
W *Shown(bool visibleOnly = true) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<W *>(w); found && (found->isVisible() || !visibleOnly))
            return found;
    }
    return nullptr;
}

QPushButton *ButtonOf(QWidget *dialog, const char *text) {
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == QString::fromUtf8(text))
            return b;
    }
    return nullptr;
}

TEST(TTwainDialogs, ChooseSourceGivesTheRowOrMinusOne) {
    scan::TTwainDialogs dialogs;
    QTimer::singleShot(0, [] {
        QDialog *d = Shown<QDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(scan::kChooseSourceTitle));
        d->findChild<QListWidget *>()->setCurrentRow(1);
        d->accept();
    });
    EXPECT_EQ(dialogs.ChooseSource(nullptr, {"A", "B"}, 0), 1);
    QTimer::singleShot(0, [] { Shown<QDialog>()->reject(); });
    EXPECT_EQ(dialogs.ChooseSource(nullptr, {"A", "B"}, 0), -1);
}

TEST(TTwainDialogs, SourceDialogLetsTheUserChooseTheFeeder) {
    scan::TTwainDialogs dialogs;
    SourceSettings settings;
    settings.modes = {"Gray", "Color"};
    settings.mode = "Color";
    settings.resolutionMin = 1;
    settings.resolutionMax = 1200;
    settings.resolution = 200;
    settings.hasFeeder = true;
    int answer = -1;
    dialogs.ShowSourceDialog(nullptr, settings, [&](bool scan) { answer = scan; });
    QDialog *d = Shown<QDialog>();
    ASSERT_NE(d, nullptr);
    d->findChild<QComboBox *>("source")->setCurrentIndex(1);
    auto *mode = d->findChild<QComboBox *>("mode");
    // The scanner's English names are shown in German.
    EXPECT_EQ(mode->currentText(), QStringLiteral("Farbe"));
    mode->setCurrentText(QStringLiteral("Graustufen"));
    ButtonOf(d, scan::kScanButton)->click();
    QApplication::processEvents();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(settings.feeder);
    EXPECT_EQ(settings.mode, "Gray");
    // A dialog the source manager takes away answers nothing.
    answer = -1;
    dialogs.ShowSourceDialog(nullptr, settings, [&](bool scan) { answer = scan; });
    dialogs.CloseSourceDialog();
    QApplication::processEvents();
    EXPECT_EQ(answer, -1);
}

TEST(TTwainDialogs, CancelInTheProgressDialogCancelsTheRead) {
    scan::TTwainDialogs dialogs;
    std::atomic<bool> cancelled{false};
    TransferJob job;
    job.run = [&] {
        while (!cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    job.cancel = [&] { cancelled = true; };
    job.progress = [] { return 0.5; };
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (QProgressDialog *p = Shown<QProgressDialog>(false))
            ButtonOf(p, scan::kCancelButton)->click();
    });
    press.start(50);
    dialogs.RunTransfer(nullptr, true, job);
    EXPECT_TRUE(cancelled);
}

}  // namespace
