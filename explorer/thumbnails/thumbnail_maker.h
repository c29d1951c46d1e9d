#pragma once

#include "explorer/service/document_service.h"
#include "explorer/service/document_service_restart.h"
#include "explorer/thumbnails/thumbnail_cache.h"
#include "explorer/thumbnails/thumbnail_source.h"

#include <QCache>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The list's thumbnails: from memory, else from the shared thumbnail cache, else made. A worker
// thread reads the cache and makes pictures' thumbnails (read as the preview reads pictures); PDF
// thumbnails are asked of the render server, which serves them after every page and document
// request. What is made is written to the
// shared cache, a file that cannot be made as a failure entry. The GUI thread only looks into
// memory and queues; files on screen (SetVisible) go first. PDF thumbnails are asked of the
// render server through a document service whose thumbnail lanes are the render clients.
//
// Use, on the main thread: see MakeThumbnailSource.
namespace explorer {

class TThumbnailMaker : public TThumbnailSource {
    Q_OBJECT

public:
    struct Options {
        TThumbnailCache cache;
        TRenderTransport transport = PipeTransport();
        TRenderServerRestart restart;  // null: a server that is gone stays gone
        int renderClients = 4;         // PDF thumbnails asked of the server at once
        qsizetype memoryKiB = 96 * 1024;  // thumbnails kept in memory, by their pixels' size
    };

    explicit TThumbnailMaker(Options options, QObject *parent = nullptr);
    // Stops the worker once the thumbnails made are written to the cache (a file it works on is
    // finished first), and the render clients.
    ~TThumbnailMaker() override;

    QImage Thumbnail(const QString &path, int size) override;
    bool Failed(const QString &path, int size) override;
    void SetVisible(const QStringList &paths, int size) override;
    void ClearPending() override;

    // Files queued or being made; of them, PDFs waiting for a free render client.
    int Pending() const { return static_cast<int>(asked_.size()); }
    int RenderWaiting() const;

private:
    struct Job {
        QString path;
        int size = 0;
        QImage image;         // for a store: the picture; null for a failure
        bool store = false;   // a result to write to the cache, not a file to look up
    };
    using Key = QString;
    static Key keyOf(const QString &path, int size);

    void queueLook(const QString &path, int size);
    void work();
    void lookUp(const Job &job);
    void storeResult(const Job &job);
    // On the GUI thread.
    void arrived(const QString &path, int size, const QImage &image);
    void failed(const QString &path, int size);
    void needsRender(const QString &path, int size);
    void dispatchRenders();
    void rendered(const TDocumentReply &reply);

    Options options_;
    // GUI thread.
    QCache<Key, QImage> memory_;
    QSet<Key> failed_, asked_;
    QSet<Key> unanswered_;  // failed because the server did not answer
    std::deque<Job> renderWaiting_;
    TDocumentService *service_ = nullptr;  // made with the first PDF
    int rendering_ = 0;
    // Shared with the worker.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

// The main window's thumbnail source, a child of parent: the shared cache in the user's cache
// folder, PDFs through transport, or when null the program's render server (started again when
// it ended), as the preview has it.
TThumbnailSource *MakeThumbnailSource(QObject *parent, TRenderTransport transport = {});

}  // namespace explorer
