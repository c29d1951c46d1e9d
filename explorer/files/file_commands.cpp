/*
 * Carries out the explorer's file commands: copy, paste and import, move, rename, new folder,
 * delete, undo, filing into a folder, showing the folder, opening and printing. TFileCommands
 * reaches the shown folder, its dataset, selection and window through the host, and its dialogs,
 * download runner, trash, remove and print helpers through the services; any service left empty
 * falls back to the standard one defined here. Each command that changes files and succeeds stores
 * one undo step in lastStep_, replacing the one before; Undo consumes it. Imports and moves run on
 * a worker thread behind RunImportWithProgress, and printing runs on a pool taken from the
 * services or from the registered TPrintUnit.
 */
#include "explorer/files/file_commands.h"

#include "explorer/base/instance_name.h"
#include "explorer/base/orvik_common.h"
#include "explorer/files/print_dialog.h"
#include "foundation/dataset/virtual_data_set.h"
#include "foundation/folders.h"
#include "foundation/worker_thread_pool.h"
#include "platform/file_fault.h"
#include "platform/file_rename.h"
#include "platform/qt/file_url.h"
#include "platform/qt/qstr.h"
#include "platform/trash.h"
#include "ui/blend_wait.h"
#include "ui/busy_cursor.h"
#include "ui/entry/suggest_forms.h"
#include "ui/file_list_mime.h"
#include "ui/html_escape.h"
#include "ui/message_box.h"
#include "ui/shell_services.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>
#include <cstring>

namespace explorer {

namespace {

// Size of the worker pool each TPrintUnit creates for print jobs.
constexpr int kPrintThreads = 10;
// Wait before the progress dialog appears, its refresh interval, and the bar's range: 3 of 12
// bytes done shows 3 * 1000 / 12 = 250 steps.
constexpr int kImportProgressDelayMs = 500;
constexpr int kImportProgressTickMs = 100;
constexpr int kImportProgressSteps = 1000;
// The most recently constructed TPrintUnit, which Find returns; its destructor clears it only
// while it still points at that unit.
TPrintUnit *printUnit = nullptr;

// Dialogs used when the services supply none; each call forwards to the ui boxes.
class StandardDialogs final : public TFileCommandDialogs {
public:
    bool AskQuestion(const QString &html) override { return ui::AskQuestionBox(html); }
    void ShowMessage(const QString &html) override { ui::ShowMessageBox(html); }
    // Centres the name form on the window's frame; on any answer but OK it returns false and
    // leaves name as it was.
    bool AskName(QWidget *window, QString &name) override
    {
        ui::TFileNameEdit form;
        form.SetFileName(name);
        if (window) {
            const QRect frame = window->frameGeometry();
            form.move(frame.left() + frame.width() / 2 - form.width() / 2,
                      frame.top() + frame.height() / 2 - form.height() / 2);
        }
        if (ui::ShowModalDimmed(&form, false) != ui::kModalOk) return false;
        name = form.FileName();
        return true;
    }
    std::optional<TPrintChoice> AskPrint(QWidget *window) override { return AskPrintDialog(window); }
};

// Shows the busy cursor for one scope; copying is deleted so the normal cursor is restored once.
struct BusyCursor {
    BusyCursor() { ui::ShowBusyCursor(); }
    ~BusyCursor() { ui::ShowNormalCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Folder rows carry a trailing '/' in FILENAME.
bool isFolderName(const QString &name) { return name.endsWith(u'/'); }

// The name's extension with its point ("" for none); a leading point starts no extension.
qsizetype extensionStart(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // "sub/b.txt" gives 5 (slash 3, dot 5); ".bashrc" and "sub/.x" give the size, because their
    // point sits right after the slash or at the start.
    return dot > slash + 1 ? dot : name.size();
}

// Two stat results name one file when device and inode both match.
bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Only a failed lstat with ENOENT counts as gone; any other error counts as still present, so its
// row stays listed. Because lstat is used, a dangling symlink still counts as present.
bool gone(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// 0 on success, otherwise the errno of unlink.
int removeOnce(const std::string &path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

// Wraps the platform call so it can serve as the default trash function.
std::optional<platform::TTrashedFile> moveToTrash(const std::string &path) { return platform::MoveToTrash(path); }

// Runs an import on a thread of its own and waits for it in an event loop that paints but takes
// no input, so no other command starts meanwhile; its exception comes back here. One still
// copying after half a second shows its progress in a modal dialog whose Cancel stops it.
void RunImportWithProgress(QWidget *parent, const QString &text, TImportProgress &progress,
                           const std::function<void()> &work)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    // The worker captures everything by reference; join below keeps loop, failure and progress
    // alive until it ends.
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        // Queued, so the quit runs in the loop's own thread rather than on the worker.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The first wait ends on the worker's quit or after the delay, whichever comes first.
    QTimer::singleShot(kImportProgressDelayMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        QProgressDialog dialog(text, QStringLiteral("Abbrechen"), 0, kImportProgressSteps, parent);
        dialog.setObjectName(QStringLiteral("ImportProgress"));
        dialog.setWindowTitle(QStringLiteral("Einfügen"));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        // With auto close and auto reset off, the dialog stays up through the cancel until the
        // worker has actually stopped.
        dialog.setMinimumDuration(0);
        const auto update = [&] {
            // Done is clamped to Total, and a Total of 0 shows an empty bar instead of dividing by
            // zero.
            const std::uint64_t total = progress.Total, done = std::min<std::uint64_t>(progress.Done, total);
            dialog.setValue(total == 0 ? 0 : static_cast<int>(done * kImportProgressSteps / total));
        };
        // Cancel only raises the flag; the loop keeps running until the worker notices the flag
        // and posts its quit.
        QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
            progress.Cancelled = true;
            dialog.setLabelText(QStringLiteral("Einfügen wird abgebrochen …"));
        });
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, &dialog, update);
        ticks.start(kImportProgressTickMs);
        update();
        dialog.show();
        // While the dialog is shown the pointer is normal, so the Cancel button looks clickable.
        ui::ShowNormalCursor();
        // Checked again, so a worker that finished while the dialog was being set up needs no
        // second wait.
        if (!finished) loop.exec();
        ticks.stop();
    }
    // Joined on every path before any rethrow, so the worker never outlives the locals it uses.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

// Only http and https count, in any letter case, and only for a valid URL.
bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https");
}

}  // namespace

// One function-local instance serves the whole program.
TFileCommandDialogs &StandardFileCommandDialogs()
{
    static StandardDialogs dialogs;
    return dialogs;
}

// Constructing the unit registers it as the one Find returns.
TPrintUnit::TPrintUnit() : pool_(std::make_unique<foundation::TWorkerThreadPool>(kPrintThreads)) { printUnit = this; }

TPrintUnit::~TPrintUnit()
{
    if (printUnit == this) printUnit = nullptr;
}

TPrintUnit *TPrintUnit::Find() { return printUnit; }

// Keeps file rows only; folder rows end in '/'.
bool IsFileRowFilter(foundation::TDataSet &dataSet)
{
    return !dataSet.FieldByName("FILENAME").AsString().ends_with('/');
}

// The list is emptied first, so it holds just the current file selection.
void CollectSelection(ui::TVTSDataLink &link, ui::TSelectionList &list, const QString &fieldOrTemplate)
{
    list.Clear();
    link.GetSelection(list, fieldOrTemplate, IsFileRowFilter);
}

// Local files come first; when any are found, web addresses in the same data are ignored.
// Otherwise only the first web address is taken, and an empty result means nothing to paste.
std::vector<std::string> PasteEntries(const QMimeData *data)
{
    std::vector<std::string> entries;
    if (!data) return entries;
    const QList<QUrl> urls = ui::FileListUrls(*data);
    for (const QUrl &url : urls)
        if (url.isLocalFile()) entries.push_back(platform::toStdString(platform::LocalFileOf(url)));
    if (!entries.empty()) return entries;
    // Browsers offer a dragged or copied address as a URI list, or as Mozilla's "address\ntitle".
    for (const QUrl &url : urls) {
        if (isWebUrl(url)) return {platform::toStdString(url.toString(QUrl::FullyEncoded))};
    }
    const QString moz = QStringLiteral("text/x-moz-url");
    if (data->hasFormat(moz)) {
        const QByteArray raw = data->data(moz);
        // This format is read as UTF-16, so an odd trailing byte is dropped by the size / 2; the
        // address is its first line.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
        const QUrl url(text.section(u'\n', 0, 0).trimmed());
        if (isWebUrl(url)) return {platform::toStdString(url.toString(QUrl::FullyEncoded))};
    }
    return entries;
}

// Renames within the old name's subfolder, keeping its extension: "sub/a.txt" typed as "b" tries
// "sub/b.txt" and then the numbered names. An empty cleaned name returns empty with error 0. After
// kMaxNumberedName taken names the error is EEXIST.
QString RenameFileUnique(const QString &folder, const QString &oldName, const QString &typedBase, QString *cleanedBase,
                         int *error)
{
    if (error) *error = 0;
    const QString cleaned = SanitizeFileName(typedBase.trimmed(), false);
    if (cleanedBase) *cleanedBase = cleaned;
    if (cleaned.isEmpty()) return {};
    // Reads errno when it is called, so it must run right after the call that failed.
    const auto failed = [error] {
        if (error) *error = errno;
        return QString();
    };
    const qsizetype slash = oldName.lastIndexOf(u'/');
    const QString prefix = oldName.left(slash + 1);
    const QString ext = oldName.mid(extensionStart(oldName));
    const std::string from = platform::toStdString(folder + oldName);
    struct stat source;
    if (::lstat(from.c_str(), &source) != 0) return failed();
    // A name that differs only in letter case is another file's name on this system: it goes
    // through the same "[n]" search, unless it is this very file (a case-blind file system).
    for (int n = 0; n < platform::kMaxNumberedName; ++n) {
        const QString name = platform::toQString(
            platform::NumberedName(platform::toStdString(prefix + cleaned), n, platform::toStdString(ext)));
        const std::string to = platform::toStdString(folder + name);
        struct stat target;
        // The same file under this name with one link only: a file system blind to letter case.
        if (::lstat(to.c_str(), &target) == 0 && sameFile(source, target) && (to == from || target.st_nlink == 1)) {
            // A name equal to the old one returns unchanged, with nothing renamed.
            if (to == from) return name;
            return ::rename(from.c_str(), to.c_str()) == 0 ? name : failed();
        }
        if (RenameNoReplace(from, to)) return name;
        // Only a taken name moves on to the next number; any other failure ends the search.
        if (errno != EEXIST) return failed();
    }
    errno = EEXIST;
    return failed();
}

// Tries the numbered names in turn. An injected fault stands in for mkdir's result, and only
// EEXIST moves on to the next name. The mode is still reduced by the umask.
QString MakeFolderUnique(const QString &folder, const QString &base, int *error)
{
    for (int n = 0; n < platform::kMaxNumberedName; ++n) {
        const QString name = platform::toQString(platform::NumberedName(platform::toStdString(base), n, {}));
        const std::string path = platform::toStdString(folder + name);
        int fault = platform::InjectedFileFault(platform::FileOp::MakeDir, path);
        if (fault == 0 && ::mkdir(path.c_str(), 0777) == 0) return name;
        if (fault == 0) fault = errno;
        if (fault != EEXIST) {
            if (error) *error = fault;
            return {};
        }
    }
    if (error) *error = EEXIST;
    return {};
}

// One name is quoted in the text; several are given as a count, such as "3 Dateien". forGood picks
// the wording for a delete without a trash.
QString DeleteQuestion(const QStringList &names, bool forGood)
{
    const bool one = names.size() == 1;
    const QString subject = one ? QStringLiteral("Datei „") + ui::HtmlQuote(names.front()) + QStringLiteral("“")
                                : QString::number(names.size()) + QStringLiteral(" Dateien");
    if (!forGood) return subject + QStringLiteral("<br><b>In den Papierkorb verschieben?");
    // A delete for good asks in the words it always used, their leading space included.
    return subject + QStringLiteral("<br><b> Wirklich löschen?</b><br>Kein Papierkorb möglich: ") +
           (one ? QStringLiteral("Die Datei wird") : QStringLiteral("Die Dateien werden")) +
           QStringLiteral(" endgültig gelöscht.");
}

QString PasteProgressText(std::size_t count)
{
    return count == 1 ? QStringLiteral("Datei wird eingefügt …") : QStringLiteral("Dateien werden eingefügt …");
}

void CopyFilesToClipboard(const QStringList &paths)
{
    TFileToClipBrd clipboard;
    clipboard.Files = paths;
    clipboard.CopyToClipboard();
}

// Each path is handed to the shell's "open" verb in turn.
void OpenFiles(const QStringList &paths)
{
    for (const QString &path : paths) ui::Shell().ShellOpen(QStringLiteral("open"), path, true);
}

void PrintFilesOf(const QStringList &paths, QWidget *window, platform::HWND replyWindow,
                  const TFileCommandServices &services)
{
    // The services' pool comes first, then the registered unit's pool; with no pool or no paths
    // nothing happens.
    foundation::TWorkerThreadPool *pool = services.printPool;
    if (!pool && TPrintUnit::Find()) pool = &TPrintUnit::Find()->Pool();
    if (!pool || paths.isEmpty()) return;
    TFileCommandDialogs &dialogs = services.dialogs ? *services.dialogs : StandardFileCommandDialogs();
    std::vector<std::string> files;
    for (const QString &path : paths) files.push_back(platform::toStdString(path));
    const auto ask = [&]() -> std::optional<TPrintChoice> {
        std::optional<TPrintChoice> choice = dialogs.AskPrint(window);
        // Without a print queue the dialog offers only printing to a file, which lp cannot do.
        if (choice && choice->printer.empty()) {
            dialogs.ShowMessage(QStringLiteral("<b>Nicht gedruckt:</b><br>Es ist kein Drucker eingerichtet."));
            return std::nullopt;
        }
        return choice;
    };
    // The job ends on a pool thread; the message box belongs to the main thread.
    const auto refused = [&dialogs](const std::vector<std::string> &failed) {
        QStringList names;
        for (const std::string &file : failed) names << ui::HtmlQuote(platform::toQString(file));
        QMetaObject::invokeMethod(
            qApp,
            [&dialogs, names] {
                dialogs.ShowMessage(QStringLiteral("<b>Nicht gedruckt:</b><br>") + names.join(QStringLiteral("<br>")));
            },
            Qt::QueuedConnection);
    };
    // Jobs are spooled with lp when the services name no spooler.
    PrintFiles(files, replyWindow, ask, *pool, services.spooler ? services.spooler : TPrintSpooler(SpoolWithLp),
               services.printPauseMs, refused);
}

TFileCommands::TFileCommands(TFileCommandHost &host, TFileCommandServices services)
    : host_(host), services_(std::move(services))
{
}

TFileCommandDialogs &TFileCommands::Dialogs()
{
    return services_.dialogs ? *services_.dialogs : StandardFileCommandDialogs();
}

// Joins the shown folder with each selected row's text; folder rows are left out by the filter.
QStringList TFileCommands::SelectedPaths()
{
    ui::TSelectionList list;
    CollectSelection(host_.DataLink(), list);
    const QString folder = host_.CurrentFolder();
    QStringList paths;
    for (int i = 0; i < list.Count(); ++i) paths << folder + list.GetItem(i).Text;
    return paths;
}

// Leaves the clipboard unchanged when nothing is selected.
void TFileCommands::Copy()
{
    const QStringList paths = SelectedPaths();
    // Nothing selected leaves the clipboard as it is rather than emptying it.
    if (!paths.isEmpty()) CopyFilesToClipboard(paths);
}

void TFileCommands::Paste() { Import(PasteEntries(QApplication::clipboard()->mimeData())); }

void TFileCommands::Import(const std::vector<std::string> &entries)
{
    // The download program runner is the default when the services name none.
    const TDownloadRunner runner = services_.download ? services_.download : TDownloadRunner(RunDownloadProgram);
    transfer(entries, "Nicht eingefügt:", [&](const std::string &folder, std::vector<std::string> &failures, TImportProgress &progress) {
        return ImportFiles(entries, folder, runner, &failures, &progress);
    });
}

void TFileCommands::Move(const std::vector<std::string> &entries)
{
    transfer(entries, "Nicht verschoben:", [&](const std::string &folder, std::vector<std::string> &failures, TImportProgress &progress) {
        return MoveFiles(entries, folder, &failures, &progress);
    });
}

// Nothing happens for no entries, not even a busy cursor. An exception from work passes out of
// RunImportWithProgress and ends the command after the cursor is restored.
void TFileCommands::transfer(const std::vector<std::string> &entries, const char *notDone, const TTransfer &work)
{
    if (entries.empty()) return;
    std::string name;
    std::vector<std::string> failures;
    {
        BusyCursor busy;
        const std::string folder = platform::toStdString(host_.CurrentFolder());
        // A full disk costs the copy's retries with their pauses: the window keeps painting meanwhile.
        TImportProgress progress;
        RunImportWithProgress(host_.Window(), PasteProgressText(entries.size()), progress,
                              [&] { name = work(folder, failures, progress); });
    }
    // The name work returns is focused in the relisted folder; an empty name skips the relist.
    if (!name.empty()) {
        host_.ListFolder(platform::toQString(name));
        host_.StartSummary();
    }
    if (!failures.empty()) {
        QStringList lines;
        for (const std::string &failure : failures) lines << ui::HtmlQuote(platform::toQString(failure));
        Dialogs().ShowMessage(QStringLiteral("<b>") + QString::fromUtf8(notDone) + QStringLiteral("</b><br>") +
                              lines.join(QStringLiteral("<br>")));
    }
}

// Works only on the focused row, and only on a file: an empty list, an empty name or a folder row
// returns at once.
void TFileCommands::Rename()
{
    foundation::TVirtualDataSet &data = host_.DataSet();
    if (data.IsEmpty()) return;
    const QString oldName = platform::toQString(data.FieldByName("FILENAME").AsString());
    if (oldName.isEmpty() || isFolderName(oldName)) return;
    const int recNo = data.RecNo();
    const qsizetype slash = oldName.lastIndexOf(u'/');
    // The edit starts from the base name alone: "sub/a.txt" offers "a".
    QString typed = oldName.mid(slash + 1, extensionStart(oldName) - slash - 1);
    if (!Dialogs().AskName(host_.Window(), typed)) return;
    int error = 0;
    const QString name = RenameFileUnique(host_.CurrentFolder(), oldName, typed, nullptr, &error);
    // An empty or unchanged name only refreshes the list; a message appears only when errno was
    // recorded, so a declined or empty entry stays silent.
    if (name.isEmpty() || name == oldName) {
        host_.RefreshList();
        if (error != 0)
            Dialogs().ShowMessage(QStringLiteral("<b>Name nicht geändert:</b><br>") + ui::HtmlQuote(oldName) +
                                  QStringLiteral("<br>") + ui::HtmlQuote(RenameFailureText(error)));
        return;
    }
    {
        // Between edit and post the list must not read other rows: a row read moves the dataset,
        // which ends the edit.
        const foundation::TControlsDisabler controls(data);
        // The row is put back on the saved record number before editing, should it have moved
        // meanwhile.
        if (data.RecNo() != recNo) data.SetRecNo(recNo);
        data.Edit();
        data.FieldByName("FILENAME").SetAsString(platform::toStdString(name));
        data.Post();
    }
    // Only the latest step is kept, so this rename replaces any earlier undo step.
    lastStep_ = TUndoRename{host_.CurrentFolder(), oldName, name};
    // Listed afresh, the row stands in its sorted place.
    host_.ListFolder(name);
    host_.RefreshList();
}

void TFileCommands::NewFolder()
{
    int error = 0;
    const QString name = MakeFolderUnique(host_.CurrentFolder(), QStringLiteral("Neuer Ordner"), &error);
    if (name.isEmpty()) {
        Dialogs().ShowMessage(QStringLiteral("<b>Kein neuer Ordner angelegt:</b><br>") +
                              ui::HtmlQuote(RenameFailureText(error)));
        return;
    }
    // The new folder's row is named with its trailing '/', so that is the name focused.
    host_.ListFolder(name + u'/');
    host_.RefreshList();
}

// Each selected file is first moved to the trash. Those still present are offered a delete for
// good in one question, and only rows whose file is really gone leave the dataset.
void TFileCommands::Delete()
{
    ui::TSelectionList list;
    CollectSelection(host_.DataLink(), list);
    if (list.Count() == 0) return;
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.GetItem(i).Text;
    if (!Dialogs().AskQuestion(DeleteQuestion(names, false))) return;
    const QString folder = host_.CurrentFolder();
    const auto trash = services_.trashFile ? services_.trashFile
                                           : std::function<std::optional<platform::TTrashedFile>(const std::string &)>(moveToTrash);
    const auto remove = services_.removeFile ? services_.removeFile : std::function<int(const std::string &)>(removeOnce);
    foundation::TDeleteList rows;
    QStringList remaining;
    std::vector<const ui::TVTSelection *> noTrash;
    TUndoDelete undo;
    for (int i = 0; i < list.Count(); ++i) {
        const ui::TVTSelection &row = list.GetItem(i);
        const std::string path = platform::toStdString(folder + row.Text);
        const std::optional<platform::TTrashedFile> trashed = trash(path);
        // Only a row whose file is really gone leaves the list.
        if (gone(path)) {
            // AddRecord takes the selection's RecNo minus one.
            rows.AddRecord(row.RecNo - 1);
            if (trashed) undo.trashed.push_back({path, *trashed});
        } else {
            noTrash.push_back(&row);
        }
    }
    if (!noTrash.empty()) {
        QStringList forGood;
        for (const ui::TVTSelection *row : noTrash) forGood << row->Text;
        // Declined, the files stay where they are: that is the user's answer, no failure.
        if (Dialogs().AskQuestion(DeleteQuestion(forGood, true))) {
            for (const ui::TVTSelection *row : noTrash) {
                const std::string path = platform::toStdString(folder + row->Text);
                // Its result is not used; gone decides success.
                remove(path);
                if (gone(path)) {
                    rows.AddRecord(row->RecNo - 1);
                    undo.deletedForGood << row->Text;
                } else {
                    remaining << row->Text;
                }
            }
        }
    }
    const int removed = static_cast<int>(rows.Count());
    // An empty undo leaves the earlier step in place.
    if (!undo.trashed.empty() || !undo.deletedForGood.isEmpty()) lastStep_ = std::move(undo);
    if (removed > 0) {
        foundation::TVirtualDataSet &data = host_.DataSet();
        foundation::TControlsDisabler disabled(data);
        data.DeleteRecords(rows);
    }
    // Told even when no file was removed.
    host_.FilesDeleted(removed);
    if (!remaining.isEmpty()) {
        QStringList quoted;
        for (const QString &name : remaining) quoted << ui::HtmlQuote(name);
        Dialogs().ShowMessage(QStringLiteral("<b>Nicht gelöscht:</b><br>") + quoted.join(QStringLiteral("<br>")));
    }
}

void TFileCommands::Undo()
{
    // The step is consumed whatever the outcome, so a second Undo has nothing left to undo.
    const TUndoOutcome outcome = UndoStep(lastStep_);
    lastStep_ = {};
    if (!outcome.restored.isEmpty()) {
        // The first file back is focused when it is in the shown folder.
        const QString folder = host_.CurrentFolder();
        const QString &first = outcome.restored.front();
        const QString focused = host_.DataSet().IsEmpty()
                                    ? QString()
                                    : platform::toQString(host_.DataSet().FieldByName("FILENAME").AsString());
        // Folder "/d/" with first "/d/a.txt" focuses "a.txt"; "/d/s/a.txt" lies in a subfolder, so
        // the row focused before stays focused.
        host_.ListFolder(first.startsWith(folder) && !first.mid(folder.size()).contains(u'/') ? first.mid(folder.size())
                                                                                            : focused);
        host_.StartSummary();
        host_.RefreshList();
    }
    if (!outcome.message.isEmpty()) Dialogs().ShowMessage(outcome.message);
}

QString TFileCommands::FileInto(const QString &path, const QString &folder, const QString &name, const QString &nextName,
                                std::function<void()> undone)
{
    std::string failure;
    // The returned name may differ from the one asked for; empty means failure, with the reason in
    // failure.
    const std::string taken = MoveFileAs(platform::toStdString(path), platform::toStdString(folder), platform::toStdString(name), &failure);
    if (taken.empty()) {
        Dialogs().ShowMessage(QStringLiteral("<b>Nicht abgelegt:</b><br>") + ui::HtmlQuote(path) + QStringLiteral("<br>") +
                              ui::HtmlQuote(platform::toQString(failure)));
        return {};
    }
    // The undo holds the original path, the new full path and the callback run when it is undone.
    lastStep_ = TUndoMove{platform::toStdString(path), platform::toStdString(folder) + taken, std::move(undone)};
    host_.ListFolder(nextName);
    return platform::toQString(taken);
}

void TFileCommands::ShowFolder()
{
    const QString folder = host_.CurrentFolder();
    foundation::TVirtualDataSet &data = host_.DataSet();
    const QString focused = data.IsEmpty() ? QString() : platform::toQString(data.FieldByName("FILENAME").AsString());
    // A focused folder row opens that subfolder; otherwise the shown folder is created if missing
    // and then opened.
    if (isFolderName(focused)) {
        ui::Shell().ShellOpen(QStringLiteral("explore"), folder + focused, false);
        return;
    }
    foundation::ForceFolders(platform::toStdString(folder));
    ui::Shell().ShellOpen(QStringLiteral("explore"), folder, false);
}

void TFileCommands::Open() { OpenFiles(SelectedPaths()); }

// Prints the selected files through the same pool and spooler rules as PrintFilesOf.
void TFileCommands::Print() { PrintFilesOf(SelectedPaths(), host_.Window(), host_.PrintReplyWindow(), services_); }

}  // namespace explorer
