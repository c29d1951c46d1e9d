#pragma once

#include <QPointer>

#include "platform/twain/sane_dsm.h"

class QDialog;

// The source manager's dialogs on the Qt side: the list of scanners to choose from, the source
// dialog (mode, resolution, flatbed or feeder) and the progress of a page with its cancel button.
// The scan run installs it with platform::twain::SetTwainHost for as long as it runs.
namespace scan {

class TTwainDialogs : public platform::twain::TwainHost {
public:
    ~TTwainDialogs() override;

    int ChooseSource(platform::twain::TW_HANDLE parent, const std::vector<std::string> &names, int current) override;
    void ShowSourceDialog(platform::twain::TW_HANDLE parent, platform::twain::SourceSettings &settings,
                          std::function<void(bool)> done) override;
    void CloseSourceDialog() override;
    void RunTransfer(platform::twain::TW_HANDLE parent, bool showProgress,
                     const platform::twain::TransferJob &job) override;

private:
    QPointer<QDialog> sourceDialog_;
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
inline constexpr const char *kProgressText = "Seite wird gescannt …";

}  // namespace scan
