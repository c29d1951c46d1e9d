#include "explorer/file_commands.h"

#include "explorer/instance_name.h"
#include "explorer/orvik_common.h"
#include "explorer/print_dialog.h"
#include "foundation/dataset/virtual_data_set.h"
#include "foundation/folders.h"
#include "foundation/worker_thread_pool.h"
#include "platform/file_rename.h"
#include "platform/qt/qstr.h"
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
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace explorer {

namespace {

constexpr int kPrintThreads = 10;
TPrintUnit *printUnit = nullptr;

class StandardDialogs final : public TFileCommandDialogs {
public:
    bool AskQuestion(const QString &html) override { return ui::AskQuestionBox(html); }
    void ShowMessage(const QString &html) override { ui::ShowMessageBox(html); }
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

struct BusyCursor {
    BusyCursor() { ui::ShowBusyCursor(); }
    ~BusyCursor() { ui::ShowNormalCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

bool isFolderName(const QString &name) { return name.endsWith(u'/'); }

// The name's extension with its point ("" for none); a leading point starts no extension.
qsizetype extensionStart(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > slash + 1 ? dot : name.size();
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool gone(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

int removeOnce(const std::string &path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https");
}

}  // namespace

TFileCommandDialogs &StandardFileCommandDialogs()
{
    static StandardDialogs dialogs;
    return dialogs;
}

TPrintUnit::TPrintUnit() : pool_(std::make_unique<foundation::TWorkerThreadPool>(kPrintThreads)) { printUnit = this; }

TPrintUnit::~TPrintUnit()
{
    if (printUnit == this) printUnit = nullptr;
}

TPrintUnit *TPrintUnit::Find() { return printUnit; }

bool IsFileRowFilter(foundation::TDataSet &dataSet)
{
    return !dataSet.FieldByName("FILENAME").AsString().ends_with('/');
}

void CollectSelection(ui::TVTSDataLink &link, ui::TSelectionList &list, const QString &fieldOrTemplate)
{
    list.Clear();
    link.GetSelection(list, fieldOrTemplate, IsFileRowFilter);
}

std::vector<std::string> PasteEntries(const QMimeData *data)
{
    std::vector<std::string> entries;
    if (!data) return entries;
    const QList<QUrl> urls = ui::FileListUrls(*data);
    for (const QUrl &url : urls)
        if (url.isLocalFile()) entries.push_back(platform::toStdString(url.toLocalFile()));
    if (!entries.empty()) return entries;
    // Browsers offer a dragged or copied address as a URI list, or as Mozilla's "address\ntitle".
    for (const QUrl &url : urls) {
        if (isWebUrl(url)) return {platform::toStdString(url.toString(QUrl::FullyEncoded))};
    }
    const QString moz = QStringLiteral("text/x-moz-url");
    if (data->hasFormat(moz)) {
        const QByteArray raw = data->data(moz);
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
        const QUrl url(text.section(u'\n', 0, 0).trimmed());
        if (isWebUrl(url)) return {platform::toStdString(url.toString(QUrl::FullyEncoded))};
    }
    return entries;
}

QString RenameFileUnique(const QString &folder, const QString &oldName, const QString &typedBase, QString *cleanedBase)
{
    const QString cleaned = SanitizeFileName(typedBase.trimmed(), false);
    if (cleanedBase) *cleanedBase = cleaned;
    if (cleaned.isEmpty()) return {};
    const qsizetype slash = oldName.lastIndexOf(u'/');
    const QString prefix = oldName.left(slash + 1);
    const QString ext = oldName.mid(extensionStart(oldName));
    const std::string from = platform::toStdString(folder + oldName);
    struct stat source;
    if (::lstat(from.c_str(), &source) != 0) return {};
    // A name that differs only in letter case is another file's name on this system: it goes
    // through the same "[n]" search, unless it is this very file (a case-blind file system).
    for (int n = 0; n < platform::kMaxNumberedName; ++n) {
        const QString name = platform::toQString(
            platform::NumberedName(platform::toStdString(prefix + cleaned), n, platform::toStdString(ext)));
        const std::string to = platform::toStdString(folder + name);
        struct stat target;
        // The same file under this name with one link only: a file system blind to letter case.
        if (::lstat(to.c_str(), &target) == 0 && sameFile(source, target) && (to == from || target.st_nlink == 1)) {
            if (to == from) return name;
            return ::rename(from.c_str(), to.c_str()) == 0 ? name : QString();
        }
        if (RenameNoReplace(from, to)) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

void CopyFilesToClipboard(const QStringList &paths)
{
    TFileToClipBrd clipboard;
    clipboard.Files = paths;
    clipboard.CopyToClipboard();
}

void OpenFiles(const QStringList &paths)
{
    for (const QString &path : paths) ui::Shell().ShellOpen(QStringLiteral("open"), path, true);
}

void PrintFilesOf(const QStringList &paths, QWidget *window, platform::HWND replyWindow,
                  const TFileCommandServices &services)
{
    foundation::TWorkerThreadPool *pool = services.printPool;
    if (!pool && TPrintUnit::Find()) pool = &TPrintUnit::Find()->Pool();
    if (!pool || paths.isEmpty()) return;
    TFileCommandDialogs &dialogs = services.dialogs ? *services.dialogs : StandardFileCommandDialogs();
    std::vector<std::string> files;
    for (const QString &path : paths) files.push_back(platform::toStdString(path));
    PrintFiles(files, replyWindow, [&] { return dialogs.AskPrint(window); }, *pool,
               services.spooler ? services.spooler : TPrintSpooler(SpoolWithLp), services.printPauseMs);
}

TFileCommands::TFileCommands(TFileCommandHost &host, TFileCommandServices services)
    : host_(host), services_(std::move(services))
{
}

TFileCommandDialogs &TFileCommands::dialogs()
{
    return services_.dialogs ? *services_.dialogs : StandardFileCommandDialogs();
}

QStringList TFileCommands::SelectedPaths()
{
    ui::TSelectionList list;
    CollectSelection(host_.DataLink(), list);
    const QString folder = host_.CurrentFolder();
    QStringList paths;
    for (int i = 0; i < list.Count(); ++i) paths << folder + list.GetItem(i).Text;
    return paths;
}

void TFileCommands::Copy()
{
    const QStringList paths = SelectedPaths();
    // Nothing selected leaves the clipboard as it is rather than emptying it.
    if (!paths.isEmpty()) CopyFilesToClipboard(paths);
}

void TFileCommands::Paste()
{
    const std::vector<std::string> entries = PasteEntries(QApplication::clipboard()->mimeData());
    if (entries.empty()) return;
    std::string name;
    {
        BusyCursor busy;
        name = ImportFiles(entries, platform::toStdString(host_.CurrentFolder()),
                           services_.download ? services_.download : TDownloadRunner(RunDownloadProgram));
    }
    if (name.empty()) return;
    host_.ListFolder(platform::toQString(name));
    host_.StartSummary();
}

void TFileCommands::Rename()
{
    foundation::TVirtualDataSet &data = host_.DataSet();
    if (data.IsEmpty()) return;
    const QString oldName = platform::toQString(data.FieldByName("FILENAME").AsString());
    if (oldName.isEmpty() || isFolderName(oldName)) return;
    const int recNo = data.RecNo();
    const qsizetype slash = oldName.lastIndexOf(u'/');
    QString typed = oldName.mid(slash + 1, extensionStart(oldName) - slash - 1);
    if (!dialogs().AskName(host_.Window(), typed)) return;
    const QString name = RenameFileUnique(host_.CurrentFolder(), oldName, typed);
    if (!name.isEmpty() && name != oldName) {
        if (data.RecNo() != recNo) data.SetRecNo(recNo);
        data.Edit();
        data.FieldByName("FILENAME").SetAsString(platform::toStdString(name));
        data.Post();
    }
    host_.RefreshList();
}

void TFileCommands::Delete()
{
    ui::TSelectionList list;
    CollectSelection(host_.DataLink(), list);
    if (list.Count() == 0) return;
    if (!dialogs().AskQuestion(QString::number(list.Count()) + QStringLiteral(" Dateien<br><b> Wirklich löschen?")))
        return;
    const QString folder = host_.CurrentFolder();
    const auto remove = services_.removeFile ? services_.removeFile : std::function<int(const std::string &)>(removeOnce);
    foundation::TDeleteList rows;
    QStringList remaining;
    for (int i = 0; i < list.Count(); ++i) {
        const ui::TVTSelection &row = list.GetItem(i);
        const std::string path = platform::toStdString(folder + row.Text);
        remove(path);
        // Only a row whose file is really gone leaves the list.
        if (gone(path))
            rows.AddRecord(row.RecNo - 1);
        else
            remaining << row.Text;
    }
    if (rows.Count() > 0) {
        foundation::TVirtualDataSet &data = host_.DataSet();
        foundation::TControlsDisabler disabled(data);
        data.DeleteRecords(rows);
    }
    host_.FilesDeleted(list.Count() - static_cast<int>(remaining.size()));
    if (!remaining.isEmpty()) {
        QStringList names;
        for (const QString &name : remaining) names << ui::HtmlQuote(name);
        dialogs().ShowMessage(QStringLiteral("<b>Nicht gelöscht:</b><br>") + names.join(QStringLiteral("<br>")));
    }
}

void TFileCommands::ShowFolder()
{
    const QString folder = host_.CurrentFolder();
    foundation::TVirtualDataSet &data = host_.DataSet();
    const QString focused = data.IsEmpty() ? QString() : platform::toQString(data.FieldByName("FILENAME").AsString());
    if (isFolderName(focused)) {
        ui::Shell().ShellOpen(QStringLiteral("explore"), folder + focused, false);
        return;
    }
    foundation::ForceFolders(platform::toStdString(folder));
    ui::Shell().ShellOpen(QStringLiteral("explore"), folder, false);
}

void TFileCommands::Open() { OpenFiles(SelectedPaths()); }

void TFileCommands::Print() { PrintFilesOf(SelectedPaths(), host_.Window(), host_.PrintReplyWindow(), services_); }

}  // namespace explorer
