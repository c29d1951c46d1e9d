#pragma once

#include "explorer/files/file_commands.h"
#include "explorer/service/document_service_exchange.h"
#include "facts/document_facts.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace explorer {

// What tests replace: the commands' dialogs and programs, the render server and the page cache.
struct TDocExplorerSeams {
    TFileCommandServices Commands;
    TRenderTransport Transport;             // null: the render server
    std::filesystem::path PreviewCacheFolder;  // empty: "FilePreview" in the temporary folder
    // The hyphenation dictionary loads on a thread of its own and the lists are measured again
    // once it is there; off, the first cells that need it wait for it.
    bool HyphenateInBackground = true;
    // The full-text indexer (orvik-search) over the document folders; off in tests of other things.
    bool Indexing = false;
    // The indexer's program; empty: orvik-search beside Orvik, else on PATH.
    QString IndexProgram;
    // The index's database; empty: the default place.
    QString IndexFile;
    // "Text erkennen"'s program; empty: orvik-ocr beside Orvik, else on PATH.
    QString RecognitionProgram;
    // "Speichern unter" for a file "Text erkennen" may not change: the copy's name chosen from the
    // offered one, empty when cancelled; empty: the save dialog.
    std::function<QString(QWidget *window, const QString &offered)> AskCopyName;
    // "Vorlage…" of the filing panel: the template edited for a document's facts; nullopt when
    // cancelled. Null: the dialog asks.
    std::function<std::optional<QString>(const QString &nameTemplate, const facts::TDocumentFacts &facts,
                                         const QString &extension)>
        EditFilingTemplate;
    // "Angabe korrigieren…": the value typed for the column's caption, offered the value shown;
    // nullopt when cancelled. Null: a dialog asks.
    std::function<std::optional<QString>(const QString &caption, const QString &shown)> AskFactValue;
};

}  // namespace explorer
