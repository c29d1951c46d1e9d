#pragma once

#include <memory>

#include <QPointer>
#include <QString>

#include "platform/twain/sane_dsm.h"

class QDialog;
class QProgressDialog;

// The source manager's dialogs on the Qt side: the list of scanners to choose from, the source
// dialog (mode, resolution, flatbed or feeder) and the progress of the run: one window from the
// first page to the source's end, with the page being read, the pages received, a bar (busy while
// a feeder may bring more pages) and a cancel button.
// The scan run installs it with platform::twain::SetTwainHost for as long as it runs.
namespace scan {

class TTwainDialogs : public platform::twain::TwainHost {
public:
    TTwainDialogs();
    ~TTwainDialogs() override;

    int ChooseSource(platform::twain::TW_HANDLE parent, const std::vector<std::string> &names, int current) override;
    void ShowSourceDialog(platform::twain::TW_HANDLE parent, platform::twain::SourceSettings &settings,
                          std::function<void(bool)> done) override;
    void CloseSourceDialog() override;
    void RunTransfer(platform::twain::TW_HANDLE parent, bool showProgress,
                     const platform::twain::TransferJob &job) override;
    void PageReceived(int pages) override;
    void TransfersEnded() override;

    // The run's progress window while it is there (shown once a page takes a while).
    QProgressDialog *Progress() const { return progress_.get(); }

private:
    void ShowProgress(platform::twain::TW_HANDLE parent);
    void ShowCount(int page);

    QPointer<QDialog> sourceDialog_;
    std::unique_ptr<QProgressDialog> progress_;
    const platform::twain::TransferJob *job_ = nullptr;  // the page being read, if any
    bool cancelled_ = false;  // pressed between two pages: the next page is cancelled at once
    int received_ = 0;
    int pageCount_ = 0;  // the run's pages when known; 0: a feeder's, shown by a busy bar
};

// The texts of the dialogs.
inline constexpr const char *kChooseSourceTitle = "Scanner wählen";
inline constexpr const char *kSourceDialogTitle = "Scannen";
inline constexpr const char *kScanButton = "Scannen";
inline constexpr const char *kCancelButton = "Abbrechen";
inline constexpr const char *kModeLabel = "Modus:";
inline constexpr const char *kResolutionLabel = "Auflösung (dpi):";
inline constexpr const char *kSourceLabel = "Vorlage:";
inline constexpr const char *kFlatbed = "Flachbett";
inline constexpr const char *kFeeder = "Einzug";
inline constexpr const char *kProgressTitle = "Scanvorgang";

// The progress window's texts for the page being read (page, from 1) and the pages received so
// far: "Seite 3 wird gescannt …" over "2 Seiten empfangen" while page 3 is read, then
// "3 Seiten empfangen" until the next page starts; the title carries the count as well.
QString ReceivedPagesText(int received);
QString ScanProgressLabel(int page, int received);
QString ScanProgressTitle(int received);

}  // namespace scan
