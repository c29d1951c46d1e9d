#include "scan/twain_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/scope_exit.h"

namespace scan {

namespace {

QWidget *ParentOf(platform::twain::TW_HANDLE parent) { return static_cast<QWidget *>(parent); }

// A page read sooner than this shows no progress window.
constexpr int kShowAfterMs = 300;
constexpr int kBarSteps = 100;

// The bar's value when done of the run's pageCount pages are read.
int BarValue(double done, int pageCount) {
    return static_cast<int>(std::lround(std::clamp(done / pageCount, 0.0, 1.0) * kBarSteps));
}

// The scanner's own English mode names, shown in German; names not listed are shown as they come.
struct ModeName {
    const char *scanner;
    const char *shown;
};
constexpr ModeName kModeNames[] = {
    {"Color", "Farbe"},
    {"Gray", "Graustufen"},
    {"Lineart", "Schwarzweiß"},
    {"Halftone", "Raster"},
};

QString ShownMode(const std::string &mode) {
    for (const ModeName &name : kModeNames)
        if (mode == name.scanner)
            return QString::fromUtf8(name.shown);
    return QString::fromStdString(mode);
}

QDialogButtonBox *Buttons(QDialog *dialog, const char *accept) {
    auto *box = new QDialogButtonBox(dialog);
    box->addButton(QString::fromUtf8(accept), QDialogButtonBox::AcceptRole);
    box->addButton(QString::fromUtf8(kCancelButton), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

TTwainDialogs::TTwainDialogs() = default;

TTwainDialogs::~TTwainDialogs() { CloseSourceDialog(); }

int TTwainDialogs::ChooseSource(platform::twain::TW_HANDLE parent, const std::vector<std::string> &names, int current) {
    QDialog dialog(ParentOf(parent));
    dialog.setWindowTitle(QString::fromUtf8(kChooseSourceTitle));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    for (const std::string &name : names)
        list->addItem(QString::fromStdString(name));
    list->setCurrentRow(current);
    layout->addWidget(list);
    layout->addWidget(Buttons(&dialog, "OK"));
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return list->currentRow();
}

void TTwainDialogs::ShowSourceDialog(platform::twain::TW_HANDLE parent, platform::twain::SourceSettings &settings,
                                     std::function<void(bool)> done) {
    CloseSourceDialog();
    auto *dialog = new QDialog(ParentOf(parent));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf8(kSourceDialogTitle));
    auto *form = new QFormLayout(dialog);
    auto *mode = new QComboBox(dialog);
    mode->setObjectName("mode");
    for (const std::string &m : settings.modes)
        mode->addItem(ShownMode(m), QString::fromStdString(m));
    mode->setCurrentIndex(std::max(0, mode->findData(QString::fromStdString(settings.mode))));
    form->addRow(QString::fromUtf8(kModeLabel), mode);
    auto *resolution = new QSpinBox(dialog);
    resolution->setObjectName("resolution");
    resolution->setRange(std::max(1, settings.resolutionMin), std::max(settings.resolutionMin, settings.resolutionMax));
    resolution->setValue(settings.resolution);
    form->addRow(QString::fromUtf8(kResolutionLabel), resolution);
    auto *source = new QComboBox(dialog);
    source->setObjectName("source");
    source->addItem(QString::fromUtf8(kFlatbed));
    if (settings.hasFeeder)
        source->addItem(QString::fromUtf8(kFeeder));
    source->setCurrentIndex(settings.feeder ? 1 : 0);
    source->setEnabled(settings.hasFeeder);
    form->addRow(QString::fromUtf8(kSourceLabel), source);
    form->addRow(Buttons(dialog, kScanButton));
    // The answer comes when the user closes the dialog; a dialog taken away by the source manager
    // (CloseSourceDialog) answers nothing, since the settings it edits are gone by then.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &settings, mode, resolution, source, done](int result) {
        if (dialog->property("withdrawn").toBool())
            return;
        if (result == QDialog::Accepted) {
            settings.mode = mode->currentData().toString().toStdString();
            settings.resolution = resolution->value();
            settings.feeder = source->currentIndex() == 1;
        }
        done(result == QDialog::Accepted);
    });
    sourceDialog_ = dialog;
    dialog->open();
}

void TTwainDialogs::CloseSourceDialog() {
    if (!sourceDialog_)
        return;
    QDialog *dialog = sourceDialog_;
    sourceDialog_ = nullptr;
    dialog->setProperty("withdrawn", true);
    dialog->close();
}

void TTwainDialogs::ShowProgress(platform::twain::TW_HANDLE parent) {
    if (progress_)
        return;
    progress_ = std::make_unique<QProgressDialog>(QString(), QString::fromUtf8(kCancelButton), 0, 100, ParentOf(parent));
    progress_->setWindowTitle(ScanProgressTitle(received_));
    progress_->setWindowModality(Qt::WindowModal);
    // One window for the whole run: a page read to its end neither resets nor hides it.
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->setMinimumDuration(kShowAfterMs);
    // A press between two pages finds no read running; it cancels the next one as it starts.
    QObject::connect(progress_.get(), &QProgressDialog::canceled, [this] {
        cancelled_ = true;
        if (job_)
            job_->cancel();
    });
}

void TTwainDialogs::ShowCount(int page) {
    if (!progress_ || cancelled_)
        return;
    progress_->setWindowTitle(ScanProgressTitle(received_));
    progress_->setLabelText(ScanProgressLabel(page, received_));
}

void TTwainDialogs::RunTransfer(platform::twain::TW_HANDLE parent, bool showProgress,
                                const platform::twain::TransferJob &job) {
    QEventLoop loop;
    std::atomic<bool> finished{false};
    job_ = &job;
    const platform::ScopeExit noJob([this] { job_ = nullptr; });
    std::thread worker([&] {
        job.run();
        finished = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer update;
    if (showProgress) {
        ShowProgress(parent);
        ShowCount(std::max(job.page, received_ + 1));
        // A feeder brings pages until it runs dry: no share of the run is known, and the bar
        // only shows that the scan goes on. A run of known length shows its share read.
        pageCount_ = job.pageCount;
        const bool busy = pageCount_ <= 0;
        if (!cancelled_)
            progress_->setRange(0, busy ? 0 : kBarSteps);
        // A quick single page shows nothing; once a feeder brings a second one, the run is
        // long enough to be seen.
        if (!cancelled_ && job.page > 1)
            progress_->show();
        else if (!cancelled_)
            progress_->setValue(0);
        if (!busy) {
            QObject::connect(&update, &QTimer::timeout, [&] {
                if (!cancelled_)
                    progress_->setValue(BarValue(job.page - 1 + job.progress(), pageCount_));
            });
            update.start(100);
        }
    }
    if (cancelled_)
        job.cancel();
    if (!finished)
        loop.exec();
    // The loop may also end for the application's quit: the page is not waited for then.
    if (!finished)
        job.cancel();
    worker.join();
}

void TTwainDialogs::PageReceived(int pages) {
    received_ = pages;
    ShowCount(pages);
    if (!progress_ || cancelled_)
        return;
    // The bar is set on its own, since the dialog's setValue would run events here.
    if (auto *bar = progress_->findChild<QProgressBar *>(); bar && pageCount_ > 0)
        bar->setValue(BarValue(pages, pageCount_));
    // The page is stored and the next one started before events run again: painted now, the
    // count is seen while that happens.
    if (progress_->isVisible())
        progress_->repaint();
}

void TTwainDialogs::TransfersEnded() {
    progress_.reset();
    cancelled_ = false;
    received_ = 0;
    pageCount_ = 0;
}

QString ReceivedPagesText(int received) {
    if (received <= 0)
        return QStringLiteral("Noch keine Seite empfangen");
    if (received == 1)
        return QStringLiteral("1 Seite empfangen");
    return QString::number(received) + QStringLiteral(" Seiten empfangen");
}

QString ScanProgressLabel(int page, int received) {
    if (page <= received)
        return ReceivedPagesText(received);
    QString text = QStringLiteral("Seite ") + QString::number(page) + QStringLiteral(" wird gescannt …");
    if (received > 0)
        text += u'\n' + ReceivedPagesText(received);
    return text;
}

QString ScanProgressTitle(int received) {
    const QString title = QString::fromUtf8(kProgressTitle);
    return received > 0 ? title + QStringLiteral(" – ") + ReceivedPagesText(received) : title;
}

}  // namespace scan
