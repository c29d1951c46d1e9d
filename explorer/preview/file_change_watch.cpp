#include "explorer/preview/file_change_watch.h"

#include <QFileInfo>

namespace explorer {

TFileChangeWatch::TFileChangeWatch(QObject *parent) : QObject(parent) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { changed_ = true; });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed_ = true; });
}

void TFileChangeWatch::Follow(const QString &path) {
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty())
        watcher_.removePaths(watched);
    path_ = path;
    changed_ = false;
    watching_ = true;
    watch();
}

void TFileChangeWatch::Settled() {
    changed_ = false;
    watch();
}

void TFileChangeWatch::watch() {
    if (path_.isEmpty())
        return;
    const QString folder = QFileInfo(path_).absolutePath();
    // A file replaced by a rename loses its watch with its old inode; the folder's stays.
    const bool folderWatched = watcher_.directories().contains(folder) || watcher_.addPath(folder);
    const bool fileWatched = watcher_.files().contains(path_) || watcher_.addPath(path_);
    // Without the folder's watch a rename over the name would go unseen; without the file's, a
    // write in place. A file that is gone is seen through the folder when it comes back.
    watching_ = folderWatched && (fileWatched || !QFileInfo::exists(path_));
}

}  // namespace explorer
