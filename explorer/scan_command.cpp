// The scan command of the main window: a name, the scan road, one new PDF file in the current folder.
#include <filesystem>

#include <QApplication>

#include "explorer/doc_explorer.h"
#include "explorer/instance_name.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "scan/image_to_pdf.h"
#include "scan/scan_run.h"
#include "scan/scan_text.h"
#include "platform/scope_exit.h"
#include "scan/scanner.h"
#include "ui/blend_wait.h"
#include "ui/entry/suggest_forms.h"
#include "ui/message_box.h"

namespace explorer {

namespace {

constexpr int kScanResolution = 200;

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

}  // namespace

void TDocExplorer::FSCANClick()
{
    if (!scan::ScannerFound(scan::ScannerInstance())) return;
    {
        ui::TBlendWait overlay(this, false, 0, 15, true, this);
        QString name;
        {
            ui::TFileNameEdit form;
            const QRect frame = frameGeometry();
            form.move(frame.left() + frame.width() / 2 - form.width() / 2,
                      frame.top() + frame.height() / 2 - form.height() / 2);
            if (form.exec() == QDialog::Accepted) name = form.FileName().trimmed();
        }
        if (!name.isEmpty()) {
            // A name taken now; the writer still never replaces a file that appears meanwhile and
            // reports the name it used.
            const QString cleaned = SanitizeFileName(name, false);
            QString fileName = cleaned + QStringLiteral(".pdf");
            for (int n = 1; foundation::SafeFileExists(platform::toStdString(CurrentFolder() + fileName)); ++n)
                fileName = cleaned + QStringLiteral("[") + QString::number(n) + QStringLiteral("].pdf");
            std::string written;
            if (ScanToPdf(platform::toStdString(CurrentFolder() + fileName), &written))
                ListFolder(platform::toQString(std::filesystem::path(written).filename().string()));
        }
    }
    StartSummary();
}

bool TDocExplorer::ScanToPdf(const std::string &TargetPath, std::string *UsedPath)
{
    DisabledWhileScanning disabled(this);
    try {
        const scan::TScanTextSettings settings = scan::ReadScanTextSettings();
        std::unique_ptr<ocr::TOcrWorkers> recognition;
        if (settings.Recognise || settings.DropBlank) {
            ocr::TOcrOptions options;
            options.Languages = settings.Languages;
            options.DropBlank = settings.DropBlank;
            options.Recognise = options.Straighten = settings.Recognise;
            recognition = std::make_unique<ocr::TOcrWorkers>(options);
        }
        scan::TPageFiles pages;  // its scratch folder goes with it, whatever happens
        pages.Recognition = recognition.get();
        if (!scan::ScanPagesToFiles(pages, scan::soSharpen | scan::soJpeg, kScanResolution)) return false;
        scan::TImage2PDF form;
        form.PdfA = settings.PdfA;
        std::string message;
        if (recognition) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            const platform::ScopeExit normal([] { QApplication::restoreOverrideCursor(); });
            scan::TScanText text = scan::FinishRecognition(pages, settings.DropBlank);
            form.Words = std::move(text.Words);
            message = scan::ScanTextMessage(text);
        }
        if (pages.Files.empty()) {
            ui::ShowMessageBox(QString::fromStdString(message));
            return false;
        }
        if (!form.ConvertImagesToPdf(pages.Files, TargetPath)) return false;
        if (UsedPath != nullptr) *UsedPath = pages.Files.front();
        if (!message.empty()) ui::ShowMessageBox(QString::fromStdString(message));
        return true;
    } catch (const std::exception &error) {
        ui::ShowMessageBox(QStringLiteral("<b>Scanner-Fehler:<br></b>") + QString::fromStdString(error.what()));
        return false;
    }
}

}  // namespace explorer
