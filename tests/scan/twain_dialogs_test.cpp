#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDeadlineTimer>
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

namespace {

TEST(TTwainDialogs, ProgressTextsCountThePages) {
    struct Case {
        int page, received;
        const char *label, *title;
    };
    const Case cases[] = {
        {1, 0, "Seite 1 wird gescannt …", "Scanvorgang"},
        {1, 1, "1 Seite empfangen", "Scanvorgang – 1 Seite empfangen"},
        {2, 1, "Seite 2 wird gescannt …\n1 Seite empfangen", "Scanvorgang – 1 Seite empfangen"},
        {2, 2, "2 Seiten empfangen", "Scanvorgang – 2 Seiten empfangen"},
        {11, 10, "Seite 11 wird gescannt …\n10 Seiten empfangen", "Scanvorgang – 10 Seiten empfangen"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scan::ScanProgressLabel(c.page, c.received), QString::fromUtf8(c.label)) << c.page << "/" << c.received;
        EXPECT_EQ(scan::ScanProgressTitle(c.received), QString::fromUtf8(c.title)) << c.received;
    }
    EXPECT_EQ(scan::ReceivedPagesText(0), QStringLiteral("Noch keine Seite empfangen"));
}

// A page read that ends when the test lets it, or when it is cancelled.
struct HeldPage {
    std::atomic<bool> release{false};
    std::atomic<bool> cancelled{false};
    TransferJob job;

    explicit HeldPage(int page) {
        job.run = [this] {
            while (!release && !cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        job.cancel = [this] { cancelled = true; };
        job.progress = [] { return 0.5; };
        job.page = page;
    }
};

// What the progress window shows while a page is read, seen from inside the transfer's loop.
struct Seen {
    QProgressDialog *window = nullptr;
    QString label, title;
    bool visible = false;
};

Seen ReadPage(scan::TTwainDialogs &dialogs, HeldPage &page, bool waitForWindow) {
    Seen seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QProgressDialog *p = dialogs.Progress();
        if (!p || (waitForWindow && !p->isVisible()))
            return;
        seen = {p, p->labelText(), p->windowTitle(), p->isVisible()};
        page.release = true;
    });
    look.start(5);
    dialogs.RunTransfer(nullptr, true, page.job);
    return seen;
}

// A feeder run: one window from the first page to the end, counting the pages as they arrive;
// a cancel pressed between two pages cancels the next one as it starts.
TEST(TTwainDialogs, OneProgressWindowCountsTheRunsPages) {
    scan::TTwainDialogs dialogs;
    HeldPage first(1);
    const Seen one = ReadPage(dialogs, first, false);
    ASSERT_NE(one.window, nullptr);
    EXPECT_EQ(one.label, QStringLiteral("Seite 1 wird gescannt …"));
    EXPECT_EQ(one.title, QStringLiteral("Scanvorgang"));
    EXPECT_FALSE(first.cancelled);

    dialogs.PageReceived(1);
    ASSERT_EQ(dialogs.Progress(), one.window) << "the window went between two pages";
    EXPECT_EQ(one.window->labelText(), QStringLiteral("1 Seite empfangen"));
    EXPECT_EQ(one.window->windowTitle(), QStringLiteral("Scanvorgang – 1 Seite empfangen"));

    HeldPage second(2);
    const Seen two = ReadPage(dialogs, second, true);
    EXPECT_EQ(two.window, one.window);
    EXPECT_TRUE(two.visible);
    EXPECT_EQ(two.label, QStringLiteral("Seite 2 wird gescannt …\n1 Seite empfangen"));
    dialogs.PageReceived(2);
    EXPECT_EQ(one.window->labelText(), QStringLiteral("2 Seiten empfangen"));
    EXPECT_TRUE(one.window->isVisible());

    // Pressed while the second page is stored: no read runs, the third is cancelled at once.
    ButtonOf(one.window, scan::kCancelButton)->click();
    HeldPage third(3);
    dialogs.RunTransfer(nullptr, true, third.job);
    EXPECT_TRUE(third.cancelled);
    EXPECT_FALSE(third.release);

    dialogs.TransfersEnded();
    EXPECT_EQ(dialogs.Progress(), nullptr);
    // The next run starts from nothing.
    HeldPage again(1);
    EXPECT_EQ(ReadPage(dialogs, again, false).label, QStringLiteral("Seite 1 wird gescannt …"));
    EXPECT_FALSE(again.cancelled);
}

// The bar: busy while a feeder may still bring pages, since no share of an unknown count can be
// shown (a full bar told the user the run was over); the run's share read once its page count is
// known, full when its last page arrived.
TEST(TTwainDialogs, TheBarIsBusyWhileThePageCountIsUnknown) {
    struct Bar {
        int minimum, maximum, value;
        bool operator==(const Bar &) const = default;
    };
    const auto barOf = [](const QProgressDialog *p, bool busy) {
        // A busy bar has no value to speak of.
        return Bar{p->minimum(), p->maximum(), busy ? 0 : p->value()};
    };
    const struct {
        const char *name;
        int pageCount;
        Bar reading, received;  // while the second page is read half, and once it arrived
    } cases[] = {
        {"feeder", 0, {0, 0, 0}, {0, 0, 0}},
        {"two pages known", 2, {0, 100, 75}, {0, 100, 100}},
    };
    for (const auto &c : cases) {
        scan::TTwainDialogs dialogs;
        HeldPage first(1);
        first.job.pageCount = c.pageCount;
        ReadPage(dialogs, first, false);
        dialogs.PageReceived(1);
        HeldPage second(2);
        second.job.pageCount = c.pageCount;
        Bar reading{};
        QTimer look;
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        QObject::connect(&look, &QTimer::timeout, [&] {
            QProgressDialog *p = dialogs.Progress();
            if (!p || !p->isVisible())
                return;
            // The bar follows the read on a timer: its first look at this page is awaited.
            if (c.pageCount != 0 && p->value() <= 50 && !deadline.hasExpired())
                return;
            reading = barOf(p, c.pageCount == 0);
            second.release = true;
        });
        look.start(5);
        dialogs.RunTransfer(nullptr, true, second.job);
        EXPECT_EQ(reading, c.reading) << c.name << ": " << reading.minimum << ".." << reading.maximum << " at " << reading.value;
        dialogs.PageReceived(2);
        const Bar received = barOf(dialogs.Progress(), c.pageCount == 0);
        EXPECT_EQ(received, c.received) << c.name << ": " << received.minimum << ".." << received.maximum << " at " << received.value;
        dialogs.TransfersEnded();
    }
}

}  // namespace
