/*
 * Converts file paths into link text that can be carried between workstations, resolves such links
 * back to existing local files, and moves files between the clipboard and a rich edit's copy and
 * paste. For each operation a TInternalRootClass is loaded from the setup file. MakeLink swaps a
 * root for its placeholder; ResolveLink puts the local roots back and tests that the file exists.
 * Copying scans the selected text with GetInternalFiles, resolves each path and either saves one
 * file through a dialog or puts the files on the clipboard. Pasting gathers files from the
 * clipboard's text and URLs and inserts their links.
 */
#include "ui/entry/internal_links.h"

#include "foundation/better_file_stream.h"
#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "platform/string_list.h"
#include "ui/busy_cursor.h"
#include "ui/edit_adapter.h"
#include "ui/entry/suggest_list_file.h"
#include "ui/file_list_mime.h"
#include "ui/html_escape.h"
#include "ui/message_box.h"
#include "ui/shell_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTextEdit>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace ui {
namespace {

constexpr QLatin1StringView kFileScheme("file://");

// A function-local static, created on first use; SetSaveCopyDialog assigns to it and
// CopyLinksToClipboard reads it.
SaveCopyDialog &SaveDialog() {
    static SaveCopyDialog dialog;
    return dialog;
}

// Appends '/' to a non-empty root lacking a separator, so "/srv/x" becomes "/srv/x/"; replacing a
// placeholder then cannot join the root to the following name.
QString WithSeparator(const QString &root) {
    if (root.isEmpty() || root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\')))
        return root;
    return root + QLatin1Char('/');
}

bool IsFile(const QString &path) {
    // Only paths starting with '/' count, so relative paths and drive-letter paths are never files
    // here.
    return path.startsWith(QLatin1Char('/')) && foundation::SafeFileExists(platform::toStdString(path));
}

// The ways a link written elsewhere can name a file here: as it stands, with Windows separators
// turned round, and percent-decoded (file URLs of other programs).
QString ExistingForm(const QString &path) {
    if (IsFile(path))
        return path;
    QString turned = path;
    turned.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The second test is skipped when the text held no backslash, which would repeat the first
    // check.
    if (turned != path && IsFile(turned))
        return turned;
    if (path.contains(QLatin1Char('%'))) {
        // Example: "/a/my%20file" decodes to "/a/my file".
        const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
        if (decoded != path && IsFile(decoded))
            return decoded;
    }
    return {};
}

// Shows the busy cursor for its scope and restores the normal one on every exit from that scope,
// including exceptions.
struct BusyCursor {
    BusyCursor() { ShowBusyCursor(); }
    ~BusyCursor() { ShowNormalCursor(); }
};

}  // namespace

QString GetSetupFileName() {
    // A set user-mode folder takes precedence, and nothing is copied into it.
    const std::string settings = foundation::GetUserModeFolder();
    if (!settings.empty())
        return platform::toQString(foundation::IncludeBackslash(settings) + kInternalRootsSetupFile);
    const std::string folder = foundation::GetClientRootFolder() + "Larkspan.Network.Alias.Docs/";
    const std::string name = folder + kInternalRootsSetupFile;
    if (!foundation::SafeFileExists(name)) {
        // A setup file shipped beside the program is copied over; the original stays where it is.
        const QString shipped = FindProgramDataFile(QString::fromLatin1(kInternalRootsSetupFile));
        if (!shipped.isEmpty()) {
            // Failures creating the folder or copying are swallowed; the name is returned anyway,
            // and LoadRoots then finds no file there.
            try {
                foundation::ForceFolders(folder);
                foundation::CopyFileSafe(platform::toStdString(shipped), name);
            } catch (...) {
            }
        }
    }
    return platform::toQString(name);
}

void TInternalRootClass::LoadRoots() {
    // Both roots are reset first, so a missing setup file yields two empty roots.
    Roots = {};
    const std::string name = platform::toStdString(GetSetupFileName());
    platform::TStringList lines;
    if (foundation::SafeFileExists(name)) {
        try {
            foundation::LoadStringsRetry(lines, name);
        } catch (...) {
            // Configured roots that could not be read now are never replaced by empty ones.
            return;
        }
    }
    // Only the first two lines are used: extra lines are dropped and missing ones leave their root
    // empty. SaveRoots then rewrites the file as exactly two lines, creating it if it is absent.
    for (int i = 0; i < 2; ++i)
        if (i < lines.Count())
            Roots[static_cast<std::size_t>(i)] = WithSeparator(platform::toQString(lines[i]));
    SaveRoots();
}

void TInternalRootClass::SaveRoots() const {
    // Write errors are ignored, so saving never makes loading fail.
    try {
        platform::TStringList lines;
        for (const QString &root : Roots)
            lines.Add(platform::toStdString(root));
        const std::string name = platform::toStdString(GetSetupFileName());
        foundation::ForceFileFolder(name);
        foundation::TBetterFileStream::SaveStrings(lines, name);
    } catch (...) {
    }
}

bool HasPlaceholder(const QString &text) {
    return text.contains(QLatin1StringView(kLinkPlaceholders[0])) || text.contains(QLatin1StringView(kLinkPlaceholders[1]));
}

QString MakeLink(const TInternalRootClass &roots, const QString &path, int flags, int index) {
    QString out = path;
    // index & 1 limits any int to 0 or 1, choosing one of the two roots.
    const QString &root = roots.Roots[static_cast<std::size_t>(index & 1)];
    if (!HasPlaceholder(out) && !root.isEmpty())
        out.replace(root, QLatin1StringView(kLinkPlaceholders[static_cast<std::size_t>(index & 1)]), Qt::CaseInsensitive);
    if (flags & lfAsLink)
        out = kFileScheme + out.replace(QLatin1Char(' '), QLatin1Char('*'));
    if (flags & lfAddLineBreak)
        out += QStringLiteral("\r\n");
    return out;
}

QString ResolveLink(const TInternalRootClass &roots, const QString &text) {
    BusyCursor busy;
    QString s = text;
    s.remove(kFileScheme, Qt::CaseInsensitive);
    s.replace(QLatin1Char('*'), QLatin1Char(' '));
    if (Shell().IsURL(s))
        return {};
    for (std::size_t i = 0; i < 2; ++i) {
        // A placeholder whose root is unset cannot resolve, so that pass is skipped. Text without
        // that placeholder is tried unchanged on the pass, so a plain absolute path already
        // resolves on the first one.
        if (roots.Roots[i].isEmpty() && s.contains(QLatin1StringView(kLinkPlaceholders[i])))
            continue;
        const QString found = ExistingForm(QString(s).replace(QLatin1StringView(kLinkPlaceholders[i]), roots.Roots[i]));
        if (!found.isEmpty())
            return found;
    }
    for (const QString &root : roots.Roots) {
        // Second fallback: a double backslash in the text is replaced by each non-empty root in
        // turn.
        if (root.isEmpty() || !s.contains(QStringLiteral("\\\\")))
            continue;
        const QString found = ExistingForm(QString(s).replace(QStringLiteral("\\\\"), root));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool IsLinkTarget(const QString &text) {
    // The roots are loaded on every call, so GetInternalFiles reads the setup file once per link
    // it finds.
    TInternalRootClass roots;
    roots.LoadRoots();
    return !ResolveLink(roots, text).isEmpty();
}

void AddFileAsLink(const TInternalRootClass &roots, const QString &fileName, QStringList &list) {
    // Comparing against both the stored and the raw form means a file reached twice, for instance
    // directly and through its folder, is added once.
    const QString stored = MakeLink(roots, fileName, 0);
    for (const QString &entry : list)
        if (entry.compare(stored, Qt::CaseInsensitive) == 0 || entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return;
    list << stored;
}

void AddFolderFiles(const TInternalRootClass &roots, QStringList &list, const QString &folder) {
    // Lets painting and timers run during a long recursion while user input waits. The walk is
    // depth-first, sub-folders before files, each sorted by name.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QDir dir(folder);
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        if (!sub.isSymLink())
            AddFolderFiles(roots, list, sub.filePath());
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        AddFileAsLink(roots, file.filePath(), list);
}

QString LinksText(const TInternalRootClass &roots, const QStringList &list, int flags, int index) {
    QString text;
    for (const QString &entry : list)
        text += MakeLink(roots, entry, flags, index);
    return text;
}

QStringList GetInternalFiles(const QString &text, const QString &extensionFilter) {
    QStringList list;
    if (text.isEmpty())
        return list;
    QString d = text;
    // Line breaks become blanks, so a link ends at a line end just as it does at a blank.
    d.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The filter is matched by substring: "pdf;doc" becomes "PDF;DOC" and "a.Pdf" passes. A file
    // without an extension has an empty suffix, which any string contains.
    const QString filter = extensionFilter.toUpper();
    qsizetype pos = 0;
    while (pos < d.size()) {
        if (!QStringView(d).mid(pos, 7).startsWith(kFileScheme, Qt::CaseInsensitive)) {
            ++pos;
            continue;
        }
        qsizetype end = d.indexOf(QLatin1Char(' '), pos);
        if (end < 0)
            end = d.size();
        // mid(7) drops the scheme. The path keeps its stored form with any placeholder, and
        // CopyLinksToClipboard resolves it later.
        QString path = d.mid(pos, end - pos).trimmed().mid(7);
        path.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).replace(QLatin1Char('*'), QLatin1Char(' '));
        path = path.trimmed();
        // Past the whole link, so no part of it is read as a link of its own.
        pos = end;
        // Links that do not resolve to an existing file are dropped.
        if (path.isEmpty() || !IsLinkTarget(path))
            continue;
        if (!filter.isEmpty() && !filter.contains(QFileInfo(path).suffix().toUpper()))
            continue;
        list << path;
    }
    return list;
}

bool GetFilesFromClipboard(QStringList &list) {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return false;
    TInternalRootClass roots;
    roots.LoadRoots();
    bool result = false;
    QString text = data->hasFormat(QStringLiteral("text/plain")) ? data->text() : QString();
    // CR LF and lone CR become LF, and a single trailing break is dropped so it yields no empty
    // last line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    // File managers put the copied files' names beside their URLs as text: those are no text of
    // their own, the URLs below speak for them.
    if (data->hasUrls() && !lines.isEmpty()) {
        QSet<QString> names;
        for (const QUrl &url : data->urls())
            names << url.toString() << url.toLocalFile();
        // The text is ignored only when every non-blank line is one of the URLs or its local path;
        // a single other line keeps all the lines.
        if (std::all_of(lines.begin(), lines.end(),
                        [&](const QString &line) { return line.trimmed().isEmpty() || names.contains(line.trimmed()); }))
            lines.clear();
    }
    {
        for (const QString &line : lines) {
            const QString resolved = ResolveLink(roots, line.trimmed());
            // The first line that does not resolve ends the whole look-up, and the URLs are not
            // read; files added from earlier lines stay in list.
            if (resolved.isEmpty())
                return result;
            AddFileAsLink(roots, resolved, list);
            result = true;
        }
    }
    // Non-local URLs are skipped and folders are walked recursively; result turns true even when
    // nothing was added, so the final check also needs a non-empty list.
    if (const QList<QUrl> urls = FileListUrls(*data); !urls.isEmpty()) {
        for (const QUrl &url : urls) {
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            const QFileInfo info(path);
            if (info.isDir())
                AddFolderFiles(roots, list, path);
            else if (foundation::SafeFileExists(platform::toStdString(path)))
                AddFileAsLink(roots, path, list);
        }
        result = true;
    }
    // list is in-out, so entries it held before the call also count here.
    return result && !list.isEmpty();
}

void PutFilesOnClipboard(const QStringList &files) {
    QStringList trimmed;
    // Blank entries are dropped and the others are kept untrimmed; when all are blank, the
    // clipboard is left untouched.
    for (const QString &file : files)
        if (!file.trimmed().isEmpty())
            trimmed << file;
    if (!trimmed.isEmpty())
        QApplication::clipboard()->setMimeData(FileListMimeData(trimmed).release());
}

void SetSaveCopyDialog(SaveCopyDialog dialog) { SaveDialog() = std::move(dialog); }

bool CopyLinksToClipboard(const QString &text) {
    // GetInternalFiles returns paths in stored form; resolving them here turns placeholders back
    // into the local roots.
    QStringList files = GetInternalFiles(text.trimmed());
    {
        TInternalRootClass roots;
        roots.LoadRoots();
        for (QString &file : files)
            file = ResolveLink(roots, file);
    }
    if (files.isEmpty())
        return false;
    // A single existing file is first offered for saving a copy; several files, a cancelled dialog
    // or a declined overwrite fall through to the clipboard.
    if (files.size() == 1 && IsFile(files[0])) {
        bool done = false;
        try {
            const QString initial = platform::toQString(
                foundation::IncludeBackslash(foundation::ReadUserModeString("XCopy_InitialDir", "")));
            const QString name = QFileInfo(files[0]).fileName();
            QString target;
            // A set test hook replaces the file dialog; DontConfirmOverwrite leaves the overwrite
            // question to the box below.
            if (SaveDialog())
                target = SaveDialog()(initial, name);
            else
                target = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                      QDir(initial).filePath(name), QString(), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
            if (!target.isEmpty()) {
                foundation::WriteUserModeString(
                    "XCopy_InitialDir", foundation::IncludeBackslash(platform::toStdString(QFileInfo(target).path())));
                // The question is asked only when the target exists.
                const bool overwrite =
                    !QFileInfo::exists(target) ||
                    AskQuestionBox(HtmlQuote(target) + QStringLiteral("<BR>existiert bereits.<B> Überschreiben?"));
                if (overwrite) {
                    BusyCursor busy;
                    foundation::CopyFileSafe(platform::toStdString(files[0]), platform::toStdString(target));
                    done = true;
                }
            }
        } catch (const std::exception &error) {
            // After an error, done stays false, so the message is followed by putting the files on
            // the clipboard.
            ShowNormalCursor();
            ShowMessageBox(PossibleErrorPrefix() + HtmlQuote(QString::fromUtf8(error.what())));
        }
        if (done)
            return true;
    }
    PutFilesOnClipboard(files);
    return true;
}

void CopyAsLinks(QWidget *edit) {
    EditAdapter adapter(edit);
    if (!adapter.IsEdit())
        return;
    // Falls back to the edit's own copy when the selection holds no link that resolves.
    if (!CopyLinksToClipboard(adapter.SelText()))
        adapter.Copy();
}

void PasteAsLinks(QWidget *edit) {
    EditAdapter adapter(edit);
    if (!adapter.IsEdit())
        return;
    QStringList files;
    // Only QTextEdit and its subclasses get link pasting; line edits and plain-text edits paste
    // normally.
    if (qobject_cast<QTextEdit *>(edit) && GetFilesFromClipboard(files)) {
        TInternalRootClass roots;
        roots.LoadRoots();
        QString text = LinksText(roots, files, lfAsLink | lfAddLineBreak);
        // CR LF becomes '\n', so each link becomes its own paragraph when the whole text is
        // inserted in one ReplaceSel call.
        adapter.ReplaceSel(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return;
    }
    adapter.Paste();
}

}  // namespace ui
