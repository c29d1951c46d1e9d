#pragma once

// The file commands of a file list: copy to the clipboard, paste (import), rename, delete, show the
// folder, open and print, on the selected rows that are files. The window that shows the list is
// the host; dialogs, the download program and the print queue come in through seams so tests run
// without a user.

#include "explorer/files/file_undo.h"
#include "explorer/files/import_files.h"
#include "explorer/files/pdf_print.h"
#include "explorer/files/rename_failure.h"
#include "platform/file_rename.h"
#include "platform/qt/messages.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace foundation {
class TDataSet;
class TVirtualDataSet;
class TWorkerThreadPool;
}  // namespace foundation

namespace ui {
class TSelectionList;
class TVTSDataLink;
}  // namespace ui

namespace explorer {

// The questions and forms the commands show; tests answer them.
class TFileCommandDialogs {
public:
    virtual ~TFileCommandDialogs() = default;
    // The yes/no question box; true for yes.
    virtual bool AskQuestion(const QString &html) = 0;
    // The message box.
    virtual void ShowMessage(const QString &html) = 0;
    // The name-entry form over the dimmed window, its field filled with name; true when confirmed
    // (name then holds the text as typed).
    virtual bool AskName(QWidget *window, QString &name) = 0;
    // The print dialog: the printer and copy count, nothing when cancelled.
    virtual std::optional<TPrintChoice> AskPrint(QWidget *window) = 0;
};

// The program's dialogs: the HTML message box and question, the name-entry form, the print dialog.
TFileCommandDialogs &StandardFileCommandDialogs();

// What the commands need besides the host. Empty members take the program's own.
struct TFileCommandServices {
    TFileCommandDialogs *dialogs = nullptr;         // StandardFileCommandDialogs()
    TDownloadRunner download;                       // RunDownloadProgram
    foundation::TWorkerThreadPool *printPool = nullptr;  // TPrintUnit's pool
    TPrintSpooler spooler;                          // SpoolWithLp
    int printPauseMs = kPrintPauseMs;
    // Deletes one file for good (one try); the error number on failure, 0 when done.
    std::function<int(const std::string &path)> removeFile;
    // Moves one file to the desktop's trash; where it went, nothing when no trash can take it
    // (platform::MoveToTrash).
    std::function<std::optional<platform::TTrashedFile>(const std::string &path)> trashFile;
};

// The print unit: the pool of ten threads print jobs run on. One lives while the program runs
// (created in main); Find() is null otherwise, and printing then does nothing.
class TPrintUnit {
public:
    TPrintUnit();
    ~TPrintUnit();
    TPrintUnit(const TPrintUnit &) = delete;
    TPrintUnit &operator=(const TPrintUnit &) = delete;
    static TPrintUnit *Find();
    foundation::TWorkerThreadPool &Pool() { return *pool_; }

private:
    std::unique_ptr<foundation::TWorkerThreadPool> pool_;
};

// The window that shows a file list bound to a dataset with the field FILENAME (a file's name, a
// sub-folder's name with a trailing "/").
class TFileCommandHost {
public:
    virtual ~TFileCommandHost() = default;
    // Parent of the dialogs.
    virtual QWidget *Window() = 0;
    // The window the print job reports its progress to (0: none).
    virtual platform::HWND PrintReplyWindow() { return 0; }
    // The folder of the rows, with a trailing "/".
    virtual QString CurrentFolder() = 0;
    // The list's dataset and its link to the tree; the dataset stands on the focused row.
    virtual foundation::TVirtualDataSet &DataSet() = 0;
    virtual ui::TVTSDataLink &DataLink() = 0;
    // Refills the list and focuses the row named selectName (the first row when empty or absent).
    virtual void ListFolder(const QString &selectName) = 0;
    // After files were added: the total count of all document folders is recomputed.
    virtual void StartSummary() = 0;
    // After deleting: removedFiles rows went; the file count drops by that many, the status line,
    // the total count and the buttons follow.
    virtual void FilesDeleted(int removedFiles) = 0;
    // After renaming: the list is repainted and focused.
    virtual void RefreshList() = 0;
};

// A selected row is taken when it is a file (its FILENAME does not end in "/").
bool IsFileRowFilter(foundation::TDataSet &dataSet);
// The selected file rows in list order; each entry's Text is the row's fieldOrTemplate
// ("FILENAME", or "[CurrentDir][FILENAME]" for rows that carry their folder).
void CollectSelection(ui::TVTSDataLink &link, ui::TSelectionList &list, const QString &fieldOrTemplate = "FILENAME");

// The clipboard's files for pasting: the local files it offers, else one web address (http or
// https), else nothing (plain text is neither).
std::vector<std::string> PasteEntries(const QMimeData *data);

// Renames folder + oldName so that the new name is typedBase (cleaned of characters a file name
// cannot hold) with oldName's extension, "[n]" added before the extension while the name is taken
// by another file; no file is ever replaced. cleanedBase receives the cleaned text. The new name,
// empty when the rename failed (error then receives the error number) or the cleaned text is empty
// (error 0).
QString RenameFileUnique(const QString &folder, const QString &oldName, const QString &typedBase,
                         QString *cleanedBase = nullptr, int *error = nullptr);

// Makes the folder base inside folder (ending in "/"), "[n]" added while the name is taken by a
// file or folder, as a rename does. The new folder's name, empty when it could not be made (error
// then receives the error number).
QString MakeFolderUnique(const QString &folder, const QString &base, int *error = nullptr);

// The question before deleting the named files: one file is named, more are counted. forGood:
// no trash can take them, so they are deleted for good and the question says so.
QString DeleteQuestion(const QStringList &names, bool forGood);

// The paste progress dialog's text for a paste of count entries.
QString PasteProgressText(std::size_t count);

using platform::RenameByLink;
using platform::RenameNoReplace;

// Copy, open and print on full paths, for the views too.
void CopyFilesToClipboard(const QStringList &paths);
void OpenFiles(const QStringList &paths);
void PrintFilesOf(const QStringList &paths, QWidget *window, platform::HWND replyWindow,
                  const TFileCommandServices &services = {});

// The commands of one window.
class TFileCommands {
public:
    explicit TFileCommands(TFileCommandHost &host, TFileCommandServices services = {});

    // Ctrl+C, "Kopieren": the selected files to the clipboard.
    void Copy();
    // Ctrl+V, "Einfügen": the clipboard's files (or one address) imported into the current folder.
    void Paste();
    // The files (or one address) imported into the current folder, the copying off the main
    // thread; the last one is focused and the entries that failed are named in a message.
    void Import(const std::vector<std::string> &entries);
    // The files moved into the current folder under free names as Import names its copies, with
    // its progress and cancel; the last one is focused and the entries that failed are named.
    void Move(const std::vector<std::string> &entries);
    // F2, "Namen ändern": the focused file renamed through the name-entry form.
    void Rename();
    // F10, "Neuer Ordner": a new folder in the current folder, focused in the list; a folder that
    // cannot take one says why.
    void NewFolder();
    // Ctrl+X, Delete, "Löschen": the selected files moved to the trash after a question; those no
    // trash takes are deleted for good after a second question that says so. Only rows whose file
    // is gone leave the list; the files that remain are named in a message.
    void Delete();
    // Ctrl+Z: the last delete's files back from the trash (a delete for good says it cannot be
    // undone) or the last rename taken back; what did not go back is named in a message.
    void Undo();
    // "Ablegen": the file at path moved into folder (ending in "/") as name, "[n]" added while the
    // name is taken, as Move moves; Ctrl+Z moves it back and then calls undone. Then the list
    // focuses nextName. The name it took, empty when it failed (a message says why).
    QString FileInto(const QString &path, const QString &folder, const QString &name, const QString &nextName,
                     std::function<void()> undone = {});
    // F6, "Verzeichnis": the focused folder row, else the current folder, in the file manager.
    void ShowFolder();
    // F8, "Öffnen": each selected file opened with its program.
    void Open();
    // F7, "Drucken": the selected files printed after the print dialog.
    void Print();

    // The full paths of the selected file rows, in list order.
    QStringList SelectedPaths();
    // The dialogs the commands ask through: the seam's, else the program's own.
    TFileCommandDialogs &Dialogs();

private:
    // Import and Move: work copies or moves into the folder on a thread of its own, with the
    // paste's progress; the last name is focused and the failures named under notDone.
    using TTransfer = std::function<std::string(const std::string &folder, std::vector<std::string> &failures,
                                                TImportProgress &progress)>;
    void transfer(const std::vector<std::string> &entries, const char *notDone, const TTransfer &work);

    TFileCommandHost &host_;
    TFileCommandServices services_;
    TUndoStep lastStep_;
};

}  // namespace explorer
