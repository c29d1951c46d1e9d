/*
 * Keeps the root, the current folder and the breadcrumb targets of the list as strings that each
 * end in "/". Start sets root and current to the document root, and TakeDocumentFolders may
 * replace the root with the first of several document folders. Arrive must run after each move,
 * because LevelFolder and GoUp read the targets the last Arrive built.
 */
#include "explorer/list/folder_navigation.h"

#include "foundation/folders.h"
#include "platform/qt/qstr.h"

#include <QFileInfo>

namespace explorer {

void TFolderNavigation::Start(const QString &documentRoot) {
    current_ = platform::toQString(foundation::IncludeBackslash(platform::toStdString(documentRoot)));
    root_ = current_;
}

QList<TDocumentFolder> TFolderNavigation::TakeDocumentFolders() {
    const QList<TDocumentFolder> folders = ParseDocumentFolders(current_);
    // Only several folders are kept, with an empty last entry that SwitchRoot and GoTo both skip.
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
    // A current folder outside the root gives an empty relative part and only the root as target.
    relative_ = current_.startsWith(root_) ? current_.mid(root_.size()) : QString();
    // The anchors carry the level; the targets turn it into the folder.
    breadcrumbTargets_ = QStringList{root_};
    QString target = root_;
    // Root "/r/" with current "/r/a/b/" gives the targets "/r/", "/r/a/" and "/r/a/b/", so anchor
    // "1" leads to "/r/a/".
    for (const QString &part : relative_.split(u'/', Qt::SkipEmptyParts)) {
        target += part + u'/';
        breadcrumbTargets_ << target;
    }
}

void TFolderNavigation::Enter(const QString &subFolder) { current_ += subFolder; }

QString TFolderNavigation::LevelFolder(const QString &anchor) const {
    bool ok = false;
    const int level = anchor.toInt(&ok);
    // An anchor that is no number, is negative or lies past the last level names no folder.
    return ok && level >= 0 && level < breadcrumbTargets_.size() ? breadcrumbTargets_[level] : QString();
}

std::optional<QString> TFolderNavigation::GoUp(const QString &anchor) {
    const QString target = LevelFolder(anchor);
    if (target.isEmpty())
        return std::nullopt;
    // The relative part before the move, e.g. "a/b/", is returned for the caller to focus; it is
    // brought up to date only by the next Arrive.
    const QString previous = relative_;
    current_ = target;
    return previous;
}

bool TFolderNavigation::SwitchRoot(int index) {
    if (index < 0 || index >= documentFolders_.size() || documentFolders_[index].Path.isEmpty())
        return false;
    current_ = root_ = documentFolders_[index].Path;
    return true;
}

std::optional<int> TFolderNavigation::GoTo(const QString &folder) {
    // The folder is a real path, so each root is compared in canonical form and the result is
    // spelled under the root as given; a root that cannot be resolved matches nothing.
    const auto below = [&](const QString &root) -> std::optional<QString> {
        QString real = QFileInfo(root).canonicalFilePath();
        if (real.isEmpty())
            return std::nullopt;
        if (!real.endsWith(u'/'))
            real += u'/';
        if (!folder.startsWith(real))
            return std::nullopt;
        return root + folder.mid(real.size());
    };
    // The document folders are tried in order and the first one holding the folder wins; the
    // single root is tried only after them.
    for (int i = 0; i < documentFolders_.size(); ++i) {
        if (documentFolders_[i].Path.isEmpty())
            continue;
        if (const std::optional<QString> inside = below(documentFolders_[i].Path)) {
            root_ = documentFolders_[i].Path;
            current_ = *inside;
            return i;
        }
    }
    if (const std::optional<QString> inside = below(root_)) {
        current_ = *inside;
        return -1;
    }
    return std::nullopt;
}

}  // namespace explorer
