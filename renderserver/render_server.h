#pragma once

#include "foundation/message_data.h"
#include "foundation/stream_storage.h"
#include "platform/qt/ipc/pipe_server.h"
#include "renderserver/document_reader.h"
#include "renderserver/done_list.h"
#include "renderserver/page_renderer.h"
#include "renderserver/thumbnail_workers.h"
#include "pdf/base/worker_pool.h"
#include "platform/clock.h"

#include <any>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace renderserver {

// The fixed name of the render server's single-instance mutex.
inline constexpr const char *RenderServerMutexName = "Global\\{3B8E0C52-6F1D-4A97-B2C4-95E7A1D03F68}";
// Pages are written as JPEG of this quality.
inline constexpr int RenderJpegQuality = 75;

// How the server makes thumbnails: on threads threads at once (the main thread among them),
// within memory.
struct ThumbnailWork {
    int threads = pdf::TWorkerPool::DefaultThreads();
    ThumbnailMemory memory;
};

// The render server: it owns the pipe server and the list of finished pages. Requests are
// answered on the pipe server's workers; start requests of page images and thumbnails travel
// through the post queue to the main thread, which renders one page at a time, so polls are
// answered while a page renders. A document request (words, links, outline, attachments,
// signatures, form) is answered on the worker that took it, on its own connection, several at
// once: it never waits behind a page, and a slow one holds no page back.
class TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA {
public:
    explicit TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA(PageRenderer renderer,
                                                          platform::ipc::PipeServer::Options pipeOptions = {},
                                                          DocumentReader documents = PDFDocumentReader(),
                                                          ThumbnailWork thumbnails = {});
    ~TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA();

    // On the main thread, with the post queue running: registers the queue handler and starts
    // the pipe server at socketPath. False, with the reason, when it cannot listen.
    bool FormCreate(const std::filesystem::path &socketPath, std::string *error = nullptr);
    // Stops the pipe server first, so no request runs any more, then leaves the post queue.
    void FormDestroy();

    // Render jobs waiting at most; past it the oldest is dropped and reported failed. Thumbnails
    // have a bound of their own.
    static constexpr std::size_t MaxWaitingRenders = 64;
    static constexpr std::size_t MaxWaitingThumbnails = 256;

    // On a pipe-server worker: a start request is queued and answered at once with no values; a
    // poll takes its TempFileName off the done-list and echoes it, or gets Error with the reason
    // of a failed page, or no values while the page is not done. A thumbnail (a start request
    // with Kind Thumbnail) waits behind every page image and is polled for like one. The other
    // kinds are no start requests of this road (DocumentAsk); their poll finds Error.
    void HandleExecuteRequest(const foundation::TMessageData &Request, foundation::TMessageData &Response);
    // On a pipe-server worker, several at once: answers a document request (a start request whose
    // Kind is answered on its connection) with the answer's bytes, the file written for an
    // attachment's bytes, or Error with the reason.
    void DocumentAsk(const foundation::TMessageData &Request, foundation::TMessageData &Response);
    // On the main thread: render jobs from the post queue.
    void HandleQueueMessage(int Id, const std::any &Obj);
    // On the main thread: renders one page, writes its JPEG and adds it to the done-list. A page
    // that fails reaches the list too, with its reason; nothing is thrown.
    void RenderPageJob(const foundation::TStreamStorage &Values);
    // On the thumbnail workers: makes one thumbnail into its reply file, or reports why not.
    void DocumentJob(const foundation::TStreamStorage &Values);

    TDoneList &DoneList() { return doneList_; }

    // On the main thread: tick runs there every period while the server runs, with how long no
    // request has been served (what was kept for the next request let go, the heap handed back
    // once the server is idle; never after each request, which would have the next take it all in
    // again).
    void SetHousekeeping(platform::Clock::Duration period, std::function<void(platform::Clock::Duration idle)> tick);

private:
    // Queues a render job; the newest request for a page image replaces the waiting ones.
    void queueRender(foundation::TStreamStorage job);
    // Makes the thumbnail, then those waiting right behind it, for a slice of time, several at
    // once on the thumbnail workers; a page request that comes meanwhile ends the run.
    void thumbnailRun(const foundation::TStreamStorage &first);
    // Queues a thumbnail at the very end (id QM_THUMBNAIL).
    void queueThumbnail(foundation::TStreamStorage job);
    // A document request's answer, or the reason there is none; nothing is thrown.
    DocumentAnswer documentAnswer(const foundation::TStreamStorage &Values);

    PageRenderer renderer_;
    DocumentReader documents_;
    TDoneList doneList_;
    platform::ipc::PipeServer pipe_;
    bool registered_ = false;
    ThumbnailMemory thumbnailMemory_;
    std::atomic<platform::Clock::TimePoint> lastServed_;
    std::atomic<int> asking_{0};  // document requests being answered
    std::unique_ptr<QTimer> housekeeping_;
    // Last: its threads end before what the thumbnails they make use.
    pdf::TWorkerPool thumbnailWorkers_;
};

// The program body: single instance, the server until SIGTERM, SIGINT or SIGHUP, a clean end.
// 0 also when another render server runs; 1 when it cannot start.
// forgetRenders: lets go of what renderer keeps that was unused for the duration given.
int RenderServerMain(int argc, char **argv, PageRenderer renderer,
                     std::function<void(platform::Clock::Duration)> forgetRenders = {});

}  // namespace renderserver
