#pragma once

#include "explorer/preview/password_dialog.h"
#include "explorer/preview/pdf_page_count.h"
#include "explorer/service/document_service.h"
#include "platform/color.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What a host tells the preview pane: the row it previews and the options that differ between the
// main window and the all-documents views.
namespace explorer {

// What the host's list holds at its focused row.
struct TPreviewRow {
    bool listEmpty = true;
    QString folder;    // the row's folder, ending with "/"
    QString fileName;  // the row's FILENAME, relative to folder; a folder row ends with "/"

    QString Path() const { return folder + fileName; }
};

struct TPreviewPaneOptions {
    // The page images stay in the cache folder when the pane goes (the views).
    bool KeepCache = false;
    // The spinner's moving segment: orange in the main window, amber in the views.
    platform::TColor SpinnerColor = 52479;
    // FPAGELAST's caption until a PDF sets it.
    QString LastPageCaption = QStringLiteral("999");
    // Shown while the list is empty (the main window changes it as counts arrive).
    QString EmptyText = QStringLiteral("Keine Dateien hier!");
    // Null: the render server's socket. Tests give a fake server.
    TRenderTransport Transport;
    // Empty: "FilePreview" in the explorer's temporary folder.
    std::filesystem::path CacheFolder;
    // Milliseconds of the timer that follows the focused row.
    int TimerInterval = 200;
    // The passwords of encrypted PDFs; null: the pane keeps its own.
    std::shared_ptr<TPdfPasswords> Passwords;
    // Asks for the password of an encrypted PDF (the file's name, whether the last one was
    // wrong); nothing when cancelled. Null: the program's password dialog. Asked only when the
    // user asks: the message's "Kennwort eingeben" link or a click on that message.
    std::function<std::optional<QString>(const QString &fileName, bool wrongBefore)> AskPassword;
    // The settings key that keeps the "Ganze Seite" choice; empty: not kept.
    std::string WholePageKey;
    // The settings key that keeps the continuous pages' choice; empty: not kept.
    std::string ContinuousPagesKey;
    // Where the target of "Speichern" is asked for (the proposed name in); empty: cancelled. Null:
    // the file dialog.
    std::function<QString(const QString &proposedName)> AskSaveName;
    // Asked before a saved attachment replaces a file, and before an opened one may run something.
    // Null: the message box's question.
    std::function<bool(const QString &question)> Ask;
    // The CPU time the pane's own opening of a PDF may use to count its pages; past it the count is
    // unknown and the render server still shows the page.
    std::chrono::nanoseconds PageCountBudget = kPageCountBudget;
};

}  // namespace explorer
