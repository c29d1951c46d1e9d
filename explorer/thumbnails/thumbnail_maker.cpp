/*
 * Supplies list thumbnails on the GUI thread from an in-memory QCache, and queues a look-up job
 * for every miss. One worker thread takes the jobs from a deque shared under a mutex. It reads the
 * shared cache or decodes pictures, and posts each outcome back to the GUI thread with queued
 * calls. PDFs not found in the cache go through a lazily made document service, with a limit on
 * how many are in flight. Every rendered result, whether picture or failure, comes back as a store
 * job placed at the front of the deque, and the destructor lets the worker drain store jobs before
 * joining it.
 */
#include "explorer/thumbnails/thumbnail_maker.h"

#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_files.h"
#include "platform/qt/qstr.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace explorer {

namespace {

// Only the extension is checked, so "A.PDF" counts and a PDF with another name does not.
bool isPdf(const QString &path) { return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); }

// The server could not be asked: no fault of the file, so no failure entry for others to see.
bool serverFault(TServiceFailure failure) {
    return failure == TServiceFailure::NotAnswering || failure == TServiceFailure::TimedOut;
}

// Waiting jobs of the files on screen move to the front, in the order they are shown.
template <class TJob>
void promote(std::deque<TJob> &jobs, const QHash<QString, int> &rank) {
    // Paths not on screen get rank.size(), which places them after every visible path; stable_sort
    // keeps their order, so with b ranked 0 and a ranked 1 the jobs c, a, b become b, a, c.
    std::stable_sort(jobs.begin(), jobs.end(), [&rank](const auto &a, const auto &b) {
        return rank.value(a.path, rank.size()) < rank.value(b.path, rank.size());
    });
}

}  // namespace

TThumbnailMaker::TThumbnailMaker(Options options, QObject *parent)
    : TThumbnailSource(parent), options_(std::move(options)), memory_(options_.memoryKiB) {
    // worker_ is declared last, so every other member is initialised before the thread first
    // touches them.
    worker_ = std::thread([this] { work(); });
}

TThumbnailMaker::~TThumbnailMaker() {
    {
        // What was made is still written to the cache; nothing more is looked up.
        std::lock_guard guard(mutex_);
        stopping_ = true;
        // The worker leaves its loop only once jobs_ is empty, so the remaining store jobs are all
        // written before the join returns.
        std::erase_if(jobs_, [](const Job &job) { return !job.store; });
    }
    changed_.notify_all();
    worker_.join();
}

TThumbnailMaker::Key TThumbnailMaker::keyOf(const QString &path, int size) {
    // "128:/home/x.pdf": the size comes first and contains no colon, so colons in the path cannot
    // make two keys equal.
    return QString::number(size) + QLatin1Char(':') + path;
}

QImage TThumbnailMaker::Thumbnail(const QString &path, int size) {
    const Key key = keyOf(path, size);
    if (const QImage *image = memory_.object(key))
        return *image;
    // asked_ keeps a file from being queued twice while it is in flight, and failed_ keeps it from
    // being asked again after a failure.
    if (!failed_.contains(key) && !asked_.contains(key))
        queueLook(path, size);
    return {};
}

bool TThumbnailMaker::Failed(const QString &path, int size) { return failed_.contains(keyOf(path, size)); }

int TThumbnailMaker::RenderWaiting() const { return static_cast<int>(renderWaiting_.size()); }

void TThumbnailMaker::SetVisible(const QStringList &paths, int size) {
    QHash<QString, int> rank;
    for (const QString &path : paths) {
        rank.insert(path, static_cast<int>(rank.size()));
        // Calling Thumbnail first queues any misses, so they are already in jobs_ when the
        // promotion below reorders it.
        Thumbnail(path, size);
    }
    {
        std::lock_guard guard(mutex_);
        // Results to store keep their place ahead of every look-up.
        const auto looks = std::stable_partition(jobs_.begin(), jobs_.end(), [](const Job &job) { return job.store; });
        std::deque<Job> waiting(std::make_move_iterator(looks), std::make_move_iterator(jobs_.end()));
        jobs_.erase(looks, jobs_.end());
        promote(waiting, rank);
        std::move(waiting.begin(), waiting.end(), std::back_inserter(jobs_));
    }
    // renderWaiting_ is touched only on the GUI thread, so it needs no lock.
    promote(renderWaiting_, rank);
}

void TThumbnailMaker::ClearPending() {
    // Files the server did not answer for are asked again in the next folder.
    for (const Key &key : unanswered_)
        failed_.remove(key);
    unanswered_.clear();
    std::lock_guard guard(mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (it->store) {
            ++it;
            continue;
        }
        // Clearing asked_ lets the file be queued again later, and needsRender uses it to drop
        // jobs the worker had already taken.
        asked_.remove(keyOf(it->path, it->size));
        it = jobs_.erase(it);
    }
    for (const Job &job : renderWaiting_)
        asked_.remove(keyOf(job.path, job.size));
    renderWaiting_.clear();
}

void TThumbnailMaker::queueLook(const QString &path, int size) {
    asked_.insert(keyOf(path, size));
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back({path, size, {}, false});
    }
    changed_.notify_all();
}

void TThumbnailMaker::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The predicate guards against spurious wake-ups; jobs_ can be empty here only while
            // stopping.
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job.store)
            storeResult(job);
        else
            lookUp(job);
    }
}

void TThumbnailMaker::lookUp(const Job &job) {
    // The queued call runs the lambda on the maker's own thread, so arrived and failed touch the
    // GUI-only sets without a lock.
    const auto post = [this](auto call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
    const QString path = job.path;
    const int size = job.size;
    const bool pdf = isPdf(path);
    // A file that is neither a picture nor a PDF fails only in memory; no failure entry is written
    // for it.
    if (!pdf && !IsImageFile(platform::toStdString(path))) {
        post([this, path, size] { failed(path, size); });
        return;
    }
    const TThumbnailCache::Lookup cached = options_.cache.Find(path, size);
    if (cached.state == TThumbnailCache::State::Found) {
        post([this, path, size, image = cached.image] { arrived(path, size, image); });
        return;
    }
    if (cached.state == TThumbnailCache::State::Failed) {
        post([this, path, size] { failed(path, size); });
        return;
    }
    if (pdf) {
        // The render service is driven from the GUI thread, so the worker only hands the PDF over.
        post([this, path, size] { needsRender(path, size); });
        return;
    }
    // The preview's own way of reading a picture (turned as its metadata says), shrunk to fit.
    QImage picture = ImageView::ReadPicture(path);
    if (picture.width() > size || picture.height() > size)
        picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Stored directly on the worker, which is already off the GUI thread; a null picture becomes a
    // failure entry.
    storeResult({path, size, picture, true});
    if (picture.isNull())
        post([this, path, size] { failed(path, size); });
    else
        post([this, path, size, picture] { arrived(path, size, picture); });
}

void TThumbnailMaker::storeResult(const Job &job) {
    if (job.image.isNull())
        options_.cache.StoreFailure(job.path);
    else
        options_.cache.Store(job.path, job.size, job.image);
}

void TThumbnailMaker::arrived(const QString &path, int size, const QImage &image) {
    const Key key = keyOf(path, size);
    asked_.remove(key);
    // The cost is in KiB with a minimum of 1: a 128×128 ARGB32 picture is 65536 bytes, a cost of
    // 64. The QCache owns the new QImage.
    memory_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    emit thumbnailReady(path, size);
}

void TThumbnailMaker::failed(const QString &path, int size) {
    const Key key = keyOf(path, size);
    asked_.remove(key);
    failed_.insert(key);
    // The signal fires for failures too, so the view can repaint the row as failed.
    emit thumbnailReady(path, size);
}

void TThumbnailMaker::needsRender(const QString &path, int size) {
    // Dropped by ClearPending while the worker looked it up.
    if (!asked_.contains(keyOf(path, size)))
        return;
    renderWaiting_.push_back({path, size, {}, false});
    dispatchRenders();
}

void TThumbnailMaker::dispatchRenders() {
    // The third lane count is the number of thumbnail clients; at least one is used even if the
    // option is zero or negative.
    const int clients = std::max(1, options_.renderClients);
    if (!service_) {
        const TDocumentService::Lanes lanes{0, 0, clients};
        service_ = new TDocumentService(this, options_.transport, {}, lanes);
        service_->SetServerRestart(options_.restart);
        connect(service_, &TDocumentService::replied, this, &TThumbnailMaker::rendered);
    }
    while (rendering_ < clients && !renderWaiting_.empty()) {
        const Job job = std::move(renderWaiting_.front());
        renderWaiting_.pop_front();
        ++rendering_;
        service_->RequestThumbnail(platform::toStdString(job.path), job.size);
    }
}

void TThumbnailMaker::rendered(const TDocumentReply &reply) {
    // Every reply frees one slot, and the dispatch at the end fills it again.
    --rendering_;
    const TAskThumbnail *thumbnail = reply.As<TAskThumbnail>();
    if (!thumbnail)
        return;
    const QString path = platform::toQString(reply.PDFFileName);
    const int size = thumbnail->Size;
    if (reply.Ok())
        arrived(path, size, thumbnail->Picture);
    else
        failed(path, size);
    // Server faults are not written to the cache; they stay only in failed_ until ClearPending.
    // Other results go to the front of jobs_, ahead of look-ups.
    if (serverFault(reply.Failure)) {
        unanswered_.insert(keyOf(path, size));
    } else {
        {
            std::lock_guard guard(mutex_);
            jobs_.push_front({path, size, reply.Ok() ? thumbnail->Picture : QImage(), true});
        }
        changed_.notify_all();
    }
    dispatchRenders();
}

TThumbnailSource *MakeThumbnailSource(QObject *parent, TRenderTransport transport) {
    TThumbnailMaker::Options options;
    // A restart is set only for the program's own server, not for a transport passed in.
    if (transport)
        options.transport = std::move(transport);
    else
        options.restart = ProgramServerRestart();
    return new TThumbnailMaker(std::move(options), parent);
}

}  // namespace explorer
