/*
 * Tracks the folder the explorer shows as a path ending in a separator, together with the root it
 * is measured from and the breadcrumb targets for each level between them. Start,
 * TakeDocumentFolders and SwitchRoot set the root, and Enter descends. Arrive rebuilds relative_
 * and the targets from the current folder, and GoUp resolves a level against the targets of the
 * last Arrive.
 */
#include "explorer/folder_navigation.h"

#include "foundation/folders.h"
#include "platform/qt/qstr.h"

namespace explorer {

void TFolderNavigation::Start(const QString &documentRoot) {
    current_ = platform::toQString(foundation::IncludeBackslash(platform::toStdString(documentRoot)));
    root_ = current_;
}

QList<TDocumentFolder> TFolderNavigation::TakeDocumentFolders() {
    const QList<TDocumentFolder> folders = ParseDocumentFolders(current_);
    // The list is kept for SwitchRoot only when there are several folders. It is followed by an
    // empty entry, which SwitchRoot refuses.
    if (folders.size() > 1) {
        documentFolders_.append(folders);
        documentFolders_.append(TDocumentFolder{});
    }
    if (!folders.isEmpty()) {
        current_ = folders.first().Path;
        root_ = current_;
    }
    return folders;
}

void TFolderNavigation::Arrive() {
    // Example: root "/d/" and current "/d/a/b/" give relative "a/b/" and targets "/d/", "/d/a/",
    // "/d/a/b/", so level 2 is the folder itself. A current folder outside the root leaves only
    // the root target.
    relative_ = current_.startsWith(root_) ? current_.mid(root_.size()) : QString();
    // The anchors carry the level; the targets turn it into the folder.
    breadcrumbTargets_ = QStringList{root_};
    QString target = root_;
    for (const QString &part : relative_.split(u'/', Qt::SkipEmptyParts)) {
        target += part + u'/';
        breadcrumbTargets_ << target;
    }
}

void TFolderNavigation::Enter(const QString &subFolder) { current_ += subFolder; }

std::optional<QString> TFolderNavigation::GoUp(const QString &anchor) {
    bool ok = false;
    const int level = anchor.toInt(&ok);
    // A non-numeric or out-of-range anchor changes nothing and yields nullopt.
    if (!ok || level < 0 || level >= breadcrumbTargets_.size())
        return std::nullopt;
    // The caller gets the path relative to the root from before the move.
    const QString previous = relative_;
    current_ = breadcrumbTargets_[level];
    return previous;
}

bool TFolderNavigation::SwitchRoot(int index) {
    if (index < 0 || index >= documentFolders_.size() || documentFolders_[index].Path.isEmpty())
        return false;
    current_ = root_ = documentFolders_[index].Path;
    return true;
}

}  // namespace explorer
