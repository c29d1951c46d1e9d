#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The main window's folder logic without the window: the document folders a root names, the
// entries of one folder, the breadcrumb, the host's hand-over files and the texts built from counts.
namespace explorer {

// One document folder: its path (ending in "/") and its title (empty for a bare root).
struct TDocumentFolder {
    QString Path;
    QString Title;
};

// The document folders of a root (ending in "/"). Without "@" the root itself. Otherwise its last
// component lists "title|folder" entries separated by "@", each a folder beside that component;
// an entry without exactly one "|" is skipped.
QList<TDocumentFolder> ParseDocumentFolders(const QString &root);

// Whether a file or folder name is hidden: on Linux a leading dot does what the hidden attribute
// does elsewhere (lock files of office programs, editors' swap files, ".directory"); the lists and
// counts leave such entries out until asked to show them, as the desktop's file managers do.
bool IsHiddenName(const QString &name);

// The breadcrumb's mini-HTML for the current folder below root (both ending in "/"): "Dokumente"
// in grey at the root; otherwise one anchor per level above the current one ("Dokumente/" for the
// root) and the current folder's name as plain text. Only a leading root is cut off.
QString BreadcrumbHtml(const QString &root, const QString &current);

// The host's hand-over file of a document root: in the per-user temporary folder, named by the
// decimal ElfHash of the root's last component and the extension (".ORDERS", ".INTERN").
QString HandOverFileName(const QString &documentRoot, const QString &extension);

// The lines of the host's hand-over file of that extension, which is deleted once read: the host
// writes it for one start only. Empty when it is missing or cannot be read.
QStringList TakeHandOverLines(const QString &documentRoot, const QString &extension);

// The files of the host's offer (full paths) still there whose names are not yet in folder.
QStringList FilesToOffer(const QStringList &offered, const QString &folder);

// The window caption from the host's caption parameter: CR LF, CR, LF, "<br>", "<b>" and "</b>"
// (any case) become blanks.
QString CleanCaption(const QString &caption);

// A count with "." between groups of three digits; 0 is "0".
QString FormatThousands(std::int64_t count);

// The empty-list text once the file count of all document folders is known (count > 0).
QString EmptyListTextWithTotal(std::int64_t total);

// The status line's count ("12 von 3.001 Dateien" while a filter shows fileCount of ofCount;
// ofCount < 0: no filter) and, while the preview client remembers stamps, the cache link.
QString StatusLineHtml(std::int64_t fileCount, bool cacheLink, std::int64_t ofCount = -1);

// The question of the host's offered files.
QString ImportQuestion(int count);

}  // namespace explorer
