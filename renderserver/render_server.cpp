#include "renderserver/render_server.h"

#include "foundation/file_retry.h"
#include "foundation/document_protocol.h"
#include "foundation/folders.h"
#include "foundation/render_protocol.h"
#include "platform/case_fold.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/qt/quit_signals.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"
#include "renderserver/idle_memory.h"
#include "renderserver/open_failure.h"
#include "renderserver/post_queue.h"
#include "renderserver/render_failure.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace renderserver {

namespace rv = foundation::render_value;

namespace {

constexpr int DefaultDpi = 72;
// How many requests a waiting render job answers (internal; never on the wire), and at most.
constexpr const char *kRequests = "Requests";
constexpr std::int32_t kMaxRequestsPerPage = 16;
// How long one turn of the queue goes on making thumbnails that wait back to back. A page request
// ends the turn anyway as soon as it waits, so this bounds only how long the
// main thread's event loop (the quit signals) waits; each turn's end leaves the cores idle until
// the slowest thumbnail is done and the queue's next cycle, so a screen's worth fits in one.
constexpr platform::Clock::Duration kThumbnailSlice{1000};

// Why a page failed, as the explorer shows it.
constexpr const char *kBadPageImageName = "Ungültiger Name für das Seitenbild.";
constexpr const char *kPdfMissing = "PDF-Datei nicht gefunden.";
constexpr const char *kTooManyRequests = "Zu viele Seiten auf einmal angefordert.";
constexpr const char *kOutputIsInput = "Das Seitenbild würde die PDF-Datei überschreiben.";
constexpr const char *kNothingDrawn = "Die Seite kann nicht gezeigt werden.";
constexpr const char *kUnknownRequest = "Unbekannte Anfrage.";

// Names from a request are written to or read from as they are, so only full paths without ".."
// steps (and without a NUL, which would cut the name short) are accepted: a request cannot make
// the server write relative to wherever it happens to run, or climb out of the folder it names.
bool isSafeFullPath(const std::string &path) {
    if (path.empty() || path.front() != '/' || path.back() == '/' || path.find('\0') != std::string::npos)
        return false;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return a == b || (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
                      sa.st_ino == sb.st_ino);
}

// Written beside the name and renamed over it: a reader never sees half a file, and a symlink
// planted at the name is replaced, not followed. Only a file in use is waited for; a name that
// can never be written fails at once, so it cannot hold the pages behind it. No folder is made:
// a client could otherwise have folders made anywhere the server may write, and the explorer's
// cache folder is there before it asks.
void writePageImage(std::string jpeg, const std::string &tempFileName, const std::string &pdfFileName) {
    if (sameFile(tempFileName, pdfFileName))
        throw platform::Exception(kOutputIsInput);
    platform::TMemoryStream stream(std::move(jpeg));
    foundation::SaveStreamRetry(stream, tempFileName, foundation::SymlinkAtTarget::Replace,
                                foundation::RetryOn::PassingErrors, foundation::MissingFolder::Fail);
}

// Drops the oldest waiting items of id while there are bound or more of them, noting each
// dropped item's name and how many requests it answered.
void dropOldest(std::deque<std::unique_ptr<TPostQueueItem>> &pending, int id, std::size_t bound,
                std::vector<std::pair<std::string, std::int32_t>> &dropped) {
    std::size_t count = static_cast<std::size_t>(
        std::count_if(pending.begin(), pending.end(), [id](const auto &item) { return item->Id == id; }));
    for (auto it = pending.begin(); count >= bound && it != pending.end();) {
        if ((*it)->Id != id) {
            ++it;
            continue;
        }
        if (const auto *values = std::any_cast<foundation::TStreamStorage>(&(*it)->Obj))
            dropped.emplace_back(values->ReadString(rv::TempFileName), std::max(1, values->ReadInteger(kRequests)));
        it = pending.erase(it);
        --count;
    }
}

// Why a render is reported failed; nothing when it gave a page to write. Nothing drawn (the file
// or the page could not be read, or the page took more work than one render may) is a failure; a
// page drawn in part before a content error is a page. A file or page that is not there has the
// renderer's own reason; otherwise the reason follows the server's own words.
struct Failure {
    std::string text;
    foundation::RenderFailure kind = foundation::RenderFailure::Other;
};

std::optional<Failure> failureReason(const PageImage &image) {
    RenderOutcome outcome = image.outcome;
    if (image.jpeg.empty() && (outcome == RenderOutcome::Drawn || outcome == RenderOutcome::DrawnInPart))
        outcome = RenderOutcome::NothingDrawn;
    // A page stopped at one of the renderer's limits: the renderer's own text stays in the log.
    if (const char *limit = RenderLimitText(outcome))
        return Failure{limit};
    switch (outcome) {
    case RenderOutcome::Drawn:
    case RenderOutcome::DrawnInPart:
        return std::nullopt;
    case RenderOutcome::NothingDrawn:
        if (!image.errorText.empty())
            return Failure{std::string(kNothingDrawn) + " " + image.errorText};
        break;
    default:
        if (!image.errorText.empty())
            return Failure{image.errorText, FailureKindOf(outcome)};
        return Failure{kNothingDrawn, FailureKindOf(outcome)};
    }
    return Failure{kNothingDrawn};
}

// A start request of a kind answered on the connection that asked, rather than queued.
bool isDocumentAsk(const foundation::TStreamStorage &values) {
    const auto request = foundation::RenderRequest::Read(values);
    const auto document = foundation::DocumentRequest::Read(values);
    return request.StartRender && document && foundation::AnsweredOnConnection(document->kind);
}

// The replies the pipe server makes itself for a document request, in the protocol's values.
platform::ipc::PipeServer::Options withOwnReplies(platform::ipc::PipeServer::Options options) {
    const auto replyWith = [](const char *name) {
        return [name](const platform::ipc::Frame &request) {
            foundation::TMessageData reply;
            reply.ID = request.id;
            reply.Data.WriteBoolean(name, true);
            return reply.ToFrame();
        };
    };
    options.busyReply = replyWith(rv::Busy);
    options.timedOutReply = replyWith(rv::TimedOut);
    return options;
}

}  // namespace

TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA(
    PageRenderer renderer, platform::ipc::PipeServer::Options pipeOptions, DocumentReader documents,
    ThumbnailWork thumbnails)
    : renderer_(std::move(renderer)), documents_(std::move(documents)),
      pipe_(
          [this](const platform::ipc::Frame &frame) -> platform::ipc::PipeServer::Answer {
              auto request = std::make_shared<const foundation::TMessageData>(foundation::TMessageData::FromFrame(frame));
              if (isDocumentAsk(request->Data))
                  return platform::ipc::PipeServer::Answer::Held([this, request](std::stop_token) {
                      foundation::TMessageData response;
                      DocumentAsk(*request, response);
                      return response.ToFrame();
                  });
              foundation::TMessageData response;
              HandleExecuteRequest(*request, response);
              return response.ToFrame();
          },
          withOwnReplies(std::move(pipeOptions))),
      thumbnailMemory_(std::move(thumbnails.memory)), lastServed_(platform::clock().now()),
      // The main thread makes thumbnails beside the workers.
      thumbnailWorkers_(std::max(1, thumbnails.threads - 1)) {}

TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::~TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA() { FormDestroy(); }

bool TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::FormCreate(const std::filesystem::path &socketPath,
                                                              std::string *error) {
    RegisterQueueHandler({this, &TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleQueueMessage});
    registered_ = true;
    return pipe_.Listen(socketPath, error);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::FormDestroy() {
    pipe_.Stop();
    if (registered_ && PostQueue::Find())
        UnregisterQueueHandler({this, &TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleQueueMessage});
    registered_ = false;
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleExecuteRequest(const foundation::TMessageData &Request,
                                                                        foundation::TMessageData &Response) {
    Response.ID = Request.ID;
    const auto request = foundation::RenderRequest::Read(Request.Data);
    if (request.StartRender) {
        // A request that could only fail is answered like any other but not queued: it would
        // hold up the pages behind it for a queue cycle and produce nothing. Its poller learns
        // why at once.
        if (!isSafeFullPath(request.TempFileName)) {
            if (!request.TempFileName.empty())
                doneList_.Add(request.TempFileName, kBadPageImageName);
            return;
        }
        if (!isSafeFullPath(request.PDFFileName) || !foundation::SafeFileExists(request.PDFFileName)) {
            doneList_.Add(request.TempFileName, kPdfMissing);
            return;
        }
        const std::optional<foundation::DocumentRequest> document = foundation::DocumentRequest::Read(Request.Data);
        if (!document) {
            doneList_.Add(request.TempFileName, kUnknownRequest);
            return;
        }
        foundation::TStreamStorage job;
        job.WriteString(rv::PDFFileName, request.PDFFileName);
        job.WriteInteger(rv::CurrentPage, request.CurrentPage);
        job.WriteString(rv::TempFileName, request.TempFileName);
        job.WriteInteger(rv::DPI, request.DPI);
        // Kept in the job alone, in memory, for the one open of this page's render.
        job.WriteString(rv::Password, request.Password);
        document->AddTo(job);
        if (document->kind == foundation::DocumentRequestKind::PageImage)
            queueRender(std::move(job));
        else if (document->kind == foundation::DocumentRequestKind::Thumbnail)
            queueThumbnail(std::move(job));
        else
            doneList_.Add(request.TempFileName, kUnknownRequest);  // answered on its connection only
        return;
    }
    std::string error;
    foundation::RenderFailure kind = foundation::RenderFailure::Other;
    if (!request.TempFileName.empty() && doneList_.Take(request.TempFileName, &error, &kind))
        Response.Data = error.empty() ? foundation::RenderPollReply(request.TempFileName)
                                      : foundation::RenderPollErrorReply(error, kind);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::queueRender(foundation::TStreamStorage job) {
    // The newest request for a page image takes the place of those still waiting for it (their
    // pollers are answered by its one render), and past the bound the oldest waiting page is
    // dropped and reported failed: the queue cannot grow without end.
    const std::string key = platform::AnsiUpperCase(job.ReadString(rv::TempFileName));
    std::int32_t requests = 1;
    std::vector<std::pair<std::string, std::int32_t>> dropped;
    PostQueue::Instance().Thread().EditPending([&](std::deque<std::unique_ptr<TPostQueueItem>> &pending) {
        for (auto it = pending.begin(); it != pending.end();) {
            const auto *values = std::any_cast<foundation::TStreamStorage>(&(*it)->Obj);
            if ((*it)->Id == QM_RENDERPAGE && values &&
                platform::AnsiUpperCase(values->ReadString(rv::TempFileName)) == key) {
                requests += std::max(1, values->ReadInteger(kRequests));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        dropOldest(pending, QM_RENDERPAGE, MaxWaitingRenders, dropped);
        job.WriteInteger(kRequests, std::min(requests, kMaxRequestsPerPage));
        // Ahead of every waiting thumbnail: the page on screen comes first.
        const auto firstThumbnail = std::find_if(pending.begin(), pending.end(),
                                                 [](const auto &item) { return item->Id == QM_THUMBNAIL; });
        pending.insert(firstThumbnail, std::make_unique<TPostQueueItem>(TPostQueueItem{std::move(job), QM_RENDERPAGE}));
    });
    for (const auto &[name, count] : dropped)
        for (std::int32_t i = 0; i < count; ++i)
            doneList_.Add(name, kTooManyRequests);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::queueThumbnail(foundation::TStreamStorage job) {
    std::vector<std::pair<std::string, std::int32_t>> dropped;
    PostQueue::Instance().Thread().EditPending([&](std::deque<std::unique_ptr<TPostQueueItem>> &pending) {
        dropOldest(pending, QM_THUMBNAIL, MaxWaitingThumbnails, dropped);
        pending.push_back(std::make_unique<TPostQueueItem>(TPostQueueItem{std::move(job), QM_THUMBNAIL}));
    });
    for (const auto &dropped_item : dropped)
        doneList_.Add(dropped_item.first, kTooManyRequests);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleQueueMessage(int Id, const std::any &Obj) {
    const auto *values = std::any_cast<foundation::TStreamStorage>(&Obj);
    if (values && Id == QM_RENDERPAGE)
        RenderPageJob(*values);
    else if (values && Id == QM_THUMBNAIL)
        thumbnailRun(*values);
    lastServed_ = platform::clock().now();
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::SetHousekeeping(
    platform::Clock::Duration period, std::function<void(platform::Clock::Duration idle)> tick) {
    housekeeping_ = std::make_unique<QTimer>();
    QObject::connect(housekeeping_.get(), &QTimer::timeout, [this, tick = std::move(tick)] {
        // Not idle while a document request is being answered.
        const auto idle = asking_ > 0 ? platform::Clock::Duration::zero()
                                      : std::chrono::duration_cast<platform::Clock::Duration>(platform::clock().now() -
                                                                                              lastServed_.load());
        tick(idle);
    });
    housekeeping_->start(static_cast<int>(period.count()));
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::thumbnailRun(const foundation::TStreamStorage &first) {
    // A screen of thumbnails comes at once and only ever waits last: one per queue cycle would
    // leave the server idle most of the time, and one after another the other cores. Whatever
    // else arrives is queued ahead of them, so no thumbnail starts after it and the run ends when
    // those under way are done.
    const auto until = platform::clock().now() + kThumbnailSlice;
    std::optional<foundation::TStreamStorage> next = first;
    const auto take = [&]() -> std::optional<foundation::TStreamStorage> {
        if (next)
            return std::exchange(next, std::nullopt);
        if (platform::clock().now() >= until)
            return std::nullopt;
        std::optional<foundation::TStreamStorage> waiting;
        PostQueue::Instance().Thread().EditPending([&](std::deque<std::unique_ptr<TPostQueueItem>> &pending) {
            if (pending.empty() || pending.front()->Id != QM_THUMBNAIL)
                return;
            if (const auto *values = std::any_cast<foundation::TStreamStorage>(&pending.front()->Obj))
                waiting = *values;
            pending.pop_front();
        });
        return waiting;
    };
    MakeThumbnails(thumbnailWorkers_, take, [this](const foundation::TStreamStorage &job) { DocumentJob(job); },
                   thumbnailMemory_);
}

DocumentAnswer TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::documentAnswer(const foundation::TStreamStorage &Values) {
    const std::string pdfFileName = Values.ReadString(rv::PDFFileName);
    const std::optional<foundation::DocumentRequest> request = foundation::DocumentRequest::Read(Values);
    try {
        if (!request)
            return {{}, kUnknownRequest};
        if (!isSafeFullPath(pdfFileName) || !foundation::SafeFileExists(pdfFileName))
            return {{}, kPdfMissing};
        return documents_(pdfFileName, Values.ReadString(rv::Password), Values.ReadInteger(rv::CurrentPage), *request);
    } catch (const std::exception &e) {
        return {{}, *e.what() ? e.what() : kNothingDrawn};
    } catch (...) {
        return {{}, kNothingDrawn};
    }
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::DocumentJob(const foundation::TStreamStorage &Values) {
    const std::string tempFileName = Values.ReadString(rv::TempFileName);
    if (!isSafeFullPath(tempFileName))
        return;  // no name a poll could ask for
    DocumentAnswer answer = documentAnswer(Values);
    if (!answer.errorText.empty()) {
        doneList_.Add(tempFileName, answer.errorText, answer.kind);
        return;
    }
    try {
        writePageImage(std::move(answer.bytes), tempFileName, Values.ReadString(rv::PDFFileName));
        doneList_.Add(tempFileName);
    } catch (const std::exception &e) {
        doneList_.Add(tempFileName, *e.what() ? e.what() : kNothingDrawn);
    }
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::DocumentAsk(const foundation::TMessageData &Request,
                                                               foundation::TMessageData &Response) {
    Response.ID = Request.ID;
    ++asking_;
    const platform::ScopeExit served([this] {
        lastServed_ = platform::clock().now();
        --asking_;
    });
    DocumentAnswer answer = documentAnswer(Request.Data);
    // An attachment's bytes go to the file the request names, as a page image does: the client
    // wants a file, and a large one would be held several times over on its way through a frame.
    const std::optional<foundation::DocumentRequest> request = foundation::DocumentRequest::Read(Request.Data);
    if (answer.errorText.empty() && request && request->kind == foundation::DocumentRequestKind::AttachmentBytes) {
        const std::string file = Request.Data.ReadString(rv::TempFileName);
        try {
            if (!isSafeFullPath(file))
                throw platform::Exception(kBadPageImageName);
            writePageImage(std::move(answer.bytes), file, Request.Data.ReadString(rv::PDFFileName));
            answer.bytes = file;
        } catch (const std::exception &e) {
            answer.errorText = *e.what() ? e.what() : kNothingDrawn;
        }
    }
    if (!answer.errorText.empty())
        Response.Data = foundation::RenderPollErrorReply(answer.errorText, answer.kind);
    else if (request->kind == foundation::DocumentRequestKind::AttachmentBytes)
        Response.Data = foundation::RenderPollReply(answer.bytes);
    else
        Response.Data = foundation::DocumentAnswerReply(answer.bytes);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::RenderPageJob(const foundation::TStreamStorage &Values) {
    const std::string pdfFileName = Values.ReadString(rv::PDFFileName);
    const int currentPage = Values.ReadInteger(rv::CurrentPage);
    const std::string tempFileName = Values.ReadString(rv::TempFileName);
    const int dpi = Values.ReadInteger(rv::DPI);
    // Every request this render answers gets its entry: finished, or failed with the reason.
    const int requests = std::max(1, Values.ReadInteger(kRequests));
    const auto report = [&](const std::string &error, foundation::RenderFailure kind = foundation::RenderFailure::Other) {
        for (int i = 0; i < requests; ++i)
            doneList_.Add(tempFileName, error, kind);
    };
    if (!isSafeFullPath(tempFileName))
        return;  // no name a poll could ask for
    try {
        if (!isSafeFullPath(pdfFileName)) {
            report(kPdfMissing);
            return;
        }
        PageImage image = renderer_(pdfFileName, currentPage, dpi == 0 ? DefaultDpi : dpi, RenderJpegQuality,
                                    Values.ReadString(rv::Password));
        if (!image.warningText.empty())
            std::fprintf(stderr, "pelmora: %s, page %d: %s\n", pdfFileName.c_str(), currentPage,
                         image.warningText.c_str());
        if (RenderLimitText(image.outcome))
            std::fprintf(stderr, "pelmora: %s, page %d: %s\n", pdfFileName.c_str(), currentPage,
                         image.errorText.c_str());
        if (const std::optional<Failure> reason = failureReason(image)) {
            report(reason->text, reason->kind);
            return;
        }
        writePageImage(std::move(image.jpeg), tempFileName, pdfFileName);
        report({});
    } catch (const std::exception &e) {
        report(*e.what() ? e.what() : kNothingDrawn);
    } catch (...) {
        report(kNothingDrawn);
    }
}

int RenderServerMain(int argc, char **argv, PageRenderer renderer,
                     std::function<void(platform::Clock::Duration)> forgetRenders) {
    // A client that hangs up before its reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    try {
        const std::filesystem::path folder = platform::RuntimeFolder();
        if (const std::string notice = platform::TakeFolderNotice(); !notice.empty())
            std::fprintf(stderr, "pelmora: %s\n", notice.c_str());
        // Held before the socket is touched: only the one running server may remove a stale socket.
        auto mutex = platform::NamedMutex::Create(folder, RenderServerMutexName, platform::NamedMutex::Ownership::Owned);
        if (mutex.AlreadyExisted() || !mutex.Held())
            return 0;  // another render server runs
        platform::QuitOnSignals quit;
        PostQueue queue;
        // A find asks for the words of a file a few requests at once, each answered on a worker
        // through an opening of its own: kept for the next ones, and one more.
        const auto documents = std::make_shared<OpenDocuments>(4);
        const auto thumbnails = std::make_shared<OpenDocuments>(ThumbnailWork{}.threads);
        TIdleMemory idle({[documents](platform::Clock::Duration unused) { documents->ForgetUnusedFor(unused); },
                          [thumbnails](platform::Clock::Duration unused) { thumbnails->ForgetUnusedFor(unused); },
                          std::move(forgetRenders)},
                         TrimHeap);
        TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form(std::move(renderer), {}, PDFDocumentReader(documents, thumbnails));
        form.SetHousekeeping(platform::Clock::Duration(1000), [&idle](platform::Clock::Duration since) { idle.Tick(since); });
        std::string error;
        if (!form.FormCreate(foundation::RenderServerSocket(folder), &error)) {
            std::fprintf(stderr, "pelmora: cannot listen: %s\n", error.c_str());
            return 1;
        }
        app.exec();
        form.FormDestroy();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pelmora: %s\n", e.what());
        return 1;
    }
}

}  // namespace renderserver
