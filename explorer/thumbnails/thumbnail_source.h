#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

// Where the list's "Symbole" view gets its pictures of files. The view asks for the thumbnail of
// each row it paints; the source answers from what it already has (memory or the shared thumbnail
// cache) and otherwise queues the file, to be made in the background, and says thumbnailReady()
// when it has it. Nothing here blocks the list.
namespace explorer {

class TThumbnailSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The thumbnail of the file at path with its longer side at most size pixels (128 or 256),
    // or a null image when there is none yet (then it is queued) or none can be made (a failure
    // entry: an encrypted or unreadable file; Failed() tells these apart).
    virtual QImage Thumbnail(const QString &path, int size) = 0;
    virtual bool Failed(const QString &path, int size) = 0;
    // The files now on screen, first to last: these are made before any other waiting one.
    virtual void SetVisible(const QStringList &paths, int size) = 0;
    // Drops every waiting request (the folder changed).
    virtual void ClearPending() = 0;

signals:
    void thumbnailReady(const QString &path, int size);
};

}  // namespace explorer
