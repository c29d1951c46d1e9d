#pragma once

#include "explorer/list/doc_explorer_folders.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace explorer {

// Where the main window's list stands: the root of the document folder shown, the current folder
// below it, the way back up the breadcrumb offers, and the document folders the paths menu
// switches between. Every folder ends in "/".
class TFolderNavigation {
public:
    // Starts at the host's document root (a "/" is added when missing).
    void Start(const QString &documentRoot);
    // The document folders the current root names (none for a single root). With several, the
    // list gets an empty last entry for the all-documents item; the first folder becomes the root.
    QList<TDocumentFolder> TakeDocumentFolders();

    // The current folder is about to be listed: its place below the root and the breadcrumb's
    // targets follow it.
    void Arrive();
    // Into a sub-folder of the current one (its name ends in "/").
    void Enter(const QString &subFolder);
    // A breadcrumb anchor (its level, 0 = the root): the current folder becomes that level; the
    // name to focus there is the folder left. Nothing for an anchor that names no level.
    std::optional<QString> GoUp(const QString &anchor);
    // The folder a breadcrumb anchor names; empty for an anchor that names no level.
    QString LevelFolder(const QString &anchor) const;
    // A document folder by its index in DocumentFolders(): it becomes the root. False when the
    // index names no folder (the all-documents entry included).
    bool SwitchRoot(int index);

    // A folder (a real path, ending in "/", as the search index names it) inside one of the
    // document folders becomes the current one, that document folder the root: its index in
    // DocumentFolders(), -1 for the single root. Nothing when it lies outside all of them.
    std::optional<int> GoTo(const QString &folder);

    const QString &Root() const { return root_; }
    const QString &Current() const { return current_; }
    const QString &Relative() const { return relative_; }
    const QList<TDocumentFolder> &DocumentFolders() const { return documentFolders_; }
    // The breadcrumb's mini-HTML for the current folder.
    QString Breadcrumb() const { return BreadcrumbHtml(root_, current_); }

private:
    QString root_;
    QString current_;
    QString relative_;
    QStringList breadcrumbTargets_;
    QList<TDocumentFolder> documentFolders_;
};

}  // namespace explorer
