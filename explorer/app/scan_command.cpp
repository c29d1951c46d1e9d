// The scan command of the main window: a name and a profile, the scan road, a new PDF file per
// document in the profile's folder (the current one for "Standard").
#include <filesystem>

#include "explorer/app/doc_explorer.h"
#include "explorer/scan/scan_documents.h"
#include "explorer/scan/scan_name_form.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "scan/scan_profile.h"
#include "scan/scan_run.h"
#include "scan/scanner.h"
#include "ui/blend_wait.h"

namespace explorer {

namespace {

// Keeps the window disabled while the scanner runs its own message loop; enabled again and in
// front in every case.
struct DisabledWhileScanning {
    QWidget *window;
    explicit DisabledWhileScanning(QWidget *w) : window(w) { window->setEnabled(false); }
    ~DisabledWhileScanning() {
        window->setEnabled(true);
        window->activateWindow();
        window->raise();
    }
};

QString WithSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    return folder;
}

}  // namespace

void TDocExplorer::FSCANClick()
{
    if (!scan::ScannerFound(scan::ScannerInstance())) return;
    {
        ui::TBlendWait overlay(this, false, 0, 15, true, this);
        TScanRequest request;
        {
            TScanNameForm form(scan::ReadScanProfiles(), foundation::ReadUserModeString(scan::kProfileChoiceKey, ""));
            const QRect frame = frameGeometry();
            form.move(frame.left() + frame.width() / 2 - form.width() / 2,
                      frame.top() + frame.height() / 2 - form.height() / 2);
            if (form.exec() == QDialog::Accepted) request.TypedName = form.FileName().trimmed();
            request.Profile = form.Profile();
            if (form.ProfileBox() != nullptr && !request.TypedName.isEmpty())
                foundation::WriteUserModeString(scan::kProfileChoiceKey, request.Profile.Name);
        }
        if (!request.TypedName.isEmpty()) {
            const QString profileFolder = WithSlash(platform::toQString(request.Profile.Folder));
            request.Folder = profileFolder.isEmpty() ? CurrentFolder() : profileFolder;
            std::vector<std::string> written;
            {
                DisabledWhileScanning disabled(this);
                written = ScanDocuments(request);
            }
            // A name taken meanwhile was numbered by the writer: the list focuses the name it used.
            if (!written.empty() && request.Folder == CurrentFolder())
                ListFolder(platform::toQString(std::filesystem::path(written.front()).filename().string()));
        }
    }
    StartSummary();
}

bool TDocExplorer::ScanToPdf(const std::string &TargetPath, std::string *UsedPath)
{
    DisabledWhileScanning disabled(this);
    TScanRequest request;
    request.Profile = scan::ReadScanProfiles().front();
    request.Target = TargetPath;
    const std::vector<std::string> written = ScanDocuments(request);
    if (written.empty()) return false;
    if (UsedPath != nullptr) *UsedPath = written.front();
    return true;
}

}  // namespace explorer
