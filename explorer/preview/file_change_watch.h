#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

// Whether the previewed file may have changed on disk, told by the system's file notifications:
// the preview's timer looks at the file only then, so a window at rest reads nothing. The file
// and its folder are watched, so a write in place and a rename over the name are both seen.
// Where no notification can be had (a file system without them, the system's limit reached),
// the file may always have changed and is looked at on every tick, as before.
namespace explorer {

class TFileChangeWatch : public QObject {
public:
    explicit TFileChangeWatch(QObject *parent = nullptr);

    // Watches path from now on (empty: nothing); it counts as unchanged until a notification.
    void Follow(const QString &path);
    // Since the last Follow or Settled, a notification came (or none can come).
    bool MayHaveChanged() const { return changed_ || !watching_; }
    // The caller read the file as it is now: it counts as unchanged again, and a watch lost with
    // a replaced file is taken up on the new one.
    void Settled();

private:
    void watch();

    QFileSystemWatcher watcher_;
    QString path_;
    bool changed_ = false;
    bool watching_ = true;  // notifications come for path_ (nothing followed: nothing to come)
};

}  // namespace explorer
