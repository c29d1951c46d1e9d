#include "explorer/service/document_service.h"

#include "foundation/folders.h"
#include "platform/clock.h"

#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace explorer {

namespace {

using foundation::DocumentRequestKind;
using End = TExchangeOutcome::End;

// The server renames a reply into place just before it lists it as done: after the file arrived,
// a few polls this far apart find it listed without waiting a whole tick.
constexpr int kQuickPolls = 10;
constexpr int kQuickPauseMs = 2;

// A folder of its own, owner-only, named so that no other client's can be taken for it.
std::filesystem::path makeFolder()
{
    std::string pattern = (std::filesystem::path(foundation::GetTempDirFolder()) / "DocumentReplies-XXXXXX").string();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path(), ec);
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// The reply file's bytes, at most the kind's cap (nothing past it).
std::optional<std::string> readReply(const std::string &file, DocumentRequestKind kind)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || static_cast<std::int64_t>(size) > foundation::DocumentReplyCap(kind)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
    return bytes;
}

// The kinds that come in a file: a thumbnail, an attachment's bytes.
const char *extensionOf(DocumentRequestKind kind)
{
    return kind == DocumentRequestKind::Thumbnail ? ".png" : ".bin";
}

// Reads a reply file into the answer of its kind; false when it is no reply of its kind.
struct ParseReply {
    const std::string &bytes;

    template <class T, class R> static bool take(std::optional<R> read, T &into)
    {
        if (!read) return false;
        into = std::move(*read);
        return true;
    }
    bool operator()(TAskWords &k) const { return take(foundation::ReadPageWords(bytes), k.Pages); }
    bool operator()(TAskLinks &k) const { return take(foundation::ReadPageLinks(bytes), k.Links); }
    bool operator()(TAskAttachments &k) const { return take(foundation::ReadAttachmentList(bytes), k.List); }
    bool operator()(TAskAttachment &) const { return false; }  // its bytes stay in their file
    bool operator()(TAskThumbnail &k) const
    {
        // Decoded here, off the main thread; a picture larger than asked is no thumbnail.
        k.Picture = QImage::fromData(QByteArray::fromStdString(bytes), "PNG");
        if (!k.Picture.isNull() && k.Picture.width() <= k.Size && k.Picture.height() <= k.Size) return true;
        k.Picture = QImage();
        return false;
    }
    bool operator()(TAskOutline &k) const { return take(foundation::ReadDocumentOutline(bytes), k.Outline); }
    bool operator()(TAskSignatures &k) const { return take(foundation::ReadDocumentSignatures(bytes), k.Signatures); }
    bool operator()(TAskForm &k) const { return take(foundation::ReadDocumentForm(bytes), k.Form); }
    bool operator()(TAskFormSave &k) const { return take(foundation::ReadFormSaveResult(bytes), k.Saved); }
};

}  // namespace

TDocumentService::TDocumentService(QObject *parent, TRenderTransport transport, std::filesystem::path folder,
                                   Lanes lanes)
    : QObject(parent), transport_(std::move(transport)), folder_(folder.empty() ? makeFolder() : std::move(folder)),
      lanes_{std::max(0, lanes.pages), std::max(0, lanes.documents), std::max(0, lanes.thumbnails)}
{
    qRegisterMetaType<explorer::TDocumentReply>();
    qRegisterMetaType<explorer::TFilePreviewRecord>();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    arrivals_ = std::make_unique<TReplyArrivals>([this](const std::filesystem::path &file) { replyArrived(file); });
    arrivals_->Watch(folder_);
    int workers = 0;
    for (int lane : lanes_) workers += lane;
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TDocumentService::~TDocumentService()
{
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        for (auto &lane : waiting_) lane.clear();
    }
    stop_.request_stop();
    changed_.notify_all();
    for (std::thread &worker : workers_) worker.join();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

void TDocumentService::RequestPage(TPageImageRequest request)
{
    auto job = std::make_shared<Job>();
    job->lane = PageLane;
    job->timeoutMs = request.TimeoutMs;
    job->page = std::move(request);
    {
        // Whatever page this service still waits for, this request replaces it.
        std::lock_guard guard(mutex_);
        waiting_[PageLane].clear();
        if (runningPage_) runningPage_->cancelled = true;
        waiting_[PageLane].push_back(std::move(job));
    }
    changed_.notify_all();
}

void TDocumentService::AnswerPage(TFilePreviewRecord record)
{
    {
        // As a request would, this answer replaces whatever page this service still waits for.
        std::lock_guard guard(mutex_);
        waiting_[PageLane].clear();
        if (runningPage_) runningPage_->cancelled = true;
    }
    changed_.notify_all();
    record.Valid = true;
    QMetaObject::invokeMethod(
        this, [this, record = std::move(record)] { emit pageArrived(record); }, Qt::QueuedConnection);
}

std::uint64_t TDocumentService::RequestWords(const std::string &pdf, int firstPage, int lastPage,
                                             const std::string &password)
{
    return Ask({pdf, password, TAskWords{.First = firstPage, .Last = std::max(firstPage, lastPage), .Pages = {}}});
}

std::uint64_t TDocumentService::RequestLinks(const std::string &pdf, int page, const std::string &password)
{
    return Ask({pdf, password, TAskLinks{.Page = page, .Links = {}}});
}

std::uint64_t TDocumentService::RequestAttachments(const std::string &pdf, const std::string &password)
{
    return Ask({pdf, password, TAskAttachments{}});
}

std::uint64_t TDocumentService::RequestAttachment(const std::string &pdf, int index, const std::string &password)
{
    return Ask({pdf, password, TAskAttachment{.Index = index, .File = {}}});
}

std::uint64_t TDocumentService::RequestThumbnail(const std::string &pdf, int size, int page)
{
    return Ask({pdf, {}, TAskThumbnail{.Page = page, .Size = size, .Picture = {}}});
}

std::uint64_t TDocumentService::RequestOutline(const std::string &pdf, const std::string &password, int branch)
{
    return Ask({pdf, password, TAskOutline{.Branch = branch, .Outline = {}}});
}

std::uint64_t TDocumentService::RequestSignatures(const std::string &pdf, const std::string &trustFolder,
                                                 const std::string &password)
{
    return Ask({pdf, password, TAskSignatures{.TrustFolder = trustFolder, .Signatures = {}}});
}

std::uint64_t TDocumentService::RequestForm(const std::string &pdf, const std::string &password)
{
    return Ask({pdf, password, TAskForm{}});
}

std::uint64_t TDocumentService::SaveForm(const std::string &pdf, const foundation::FormSave &save,
                                         const std::string &password)
{
    return Ask({pdf, password, TAskFormSave{.Save = save, .Saved = {}}});
}

std::uint64_t TDocumentService::Ask(TDocumentAsk ask)
{
    auto job = std::make_shared<Job>();
    job->kind = KindOf(ask.What);
    job->lane = job->kind == DocumentRequestKind::Thumbnail ? ThumbnailLane : DocumentLane;
    job->reply.PDFFileName = ask.PDFFileName;
    job->reply.What = ask.What;
    job->ask = std::move(ask);
    std::lock_guard guard(mutex_);
    job->reply.Id = nextId_++;
    job->timeoutMs = TimeoutMs;
    const std::uint64_t id = job->reply.Id;
    waiting_[job->lane].push_back(std::move(job));
    changed_.notify_all();
    return id;
}

void TDocumentService::ClearPending()
{
    std::lock_guard guard(mutex_);
    // A save the user asked for goes out whatever the pane moves on to.
    std::erase_if(waiting_[DocumentLane],
                  [](const std::shared_ptr<Job> &job) { return job->kind != DocumentRequestKind::FormSave; });
}

void TDocumentService::ClearPending(DocumentRequestKind kind)
{
    std::lock_guard guard(mutex_);
    std::erase_if(waiting_[kind == DocumentRequestKind::Thumbnail ? ThumbnailLane : DocumentLane], [kind](const std::shared_ptr<Job> &job) { return job->kind == kind; });
}

int TDocumentService::PendingCount()
{
    std::lock_guard guard(mutex_);
    return static_cast<int>(waiting_[DocumentLane].size());
}

void TDocumentService::ForgetFile(const std::string &attachmentFile)
{
    // Only a file of our own folder.
    if (std::filesystem::path(attachmentFile).parent_path() != folder_) return;
    std::error_code ec;
    std::filesystem::remove(attachmentFile, ec);
}

void TDocumentService::SetServerRestart(TRenderServerRestart restart)
{
    std::lock_guard guard(mutex_);
    restart_ = std::move(restart);
}

std::shared_ptr<TDocumentService::Job> TDocumentService::takeNext()
{
    for (int lane = 0; lane < LaneCount; ++lane) {
        if (waiting_[lane].empty() || running_[lane] >= lanes_[lane]) continue;
        std::shared_ptr<Job> job = std::move(waiting_[lane].front());
        waiting_[lane].pop_front();
        ++running_[lane];
        if (lane == PageLane) runningPage_ = job;
        return job;
    }
    return nullptr;
}

void TDocumentService::work()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || (job = takeNext()) != nullptr; });
            if (stopping_ && !job) return;
        }
        if (job->lane == PageLane)
            servePage(job);
        else
            serveDocument(job);
        {
            std::lock_guard guard(mutex_);
            --running_[job->lane];
            if (runningPage_ == job) runningPage_.reset();
            if (stopping_) return;
        }
        // A lane became free: another worker may take what waits for it.
        changed_.notify_all();
    }
}

TServerExchange TDocumentService::exchangeFor(const std::shared_ptr<Job> &job)
{
    TServerExchange with;
    with.transport = transport_;
    {
        std::lock_guard guard(mutex_);
        with.restart = restart_;
    }
    with.pollPauseMs = PollPauseMs;
    with.stop = stop_.get_token();
    with.pauseCancelled = [this, job](int ms) {
        std::unique_lock lock(mutex_);
        if (job->quickPolls > 0) {
            --job->quickPolls;
            ms = std::min(ms, kQuickPauseMs);
        }
        const auto until = platform::clock().now() + platform::Clock::Duration(ms);
        while (!stopping_ && !job->cancelled) {
            if (job->arrived) {
                job->arrived = false;
                job->quickPolls = kQuickPolls;
                return false;
            }
            const auto now = platform::clock().now();
            if (now >= until) return false;
            platform::clock().waitFor(changed_, lock,
                                      std::chrono::duration_cast<platform::Clock::Duration>(until - now));
        }
        return true;
    };
    return with;
}

TExchangeOutcome TDocumentService::exchange(const std::shared_ptr<Job> &job, const foundation::TStreamStorage &start,
                                            const std::string &pollFile, int timeoutMs)
{
    {
        // Listed before the start goes out, so that no arrival is missed.
        std::lock_guard guard(mutex_);
        polling_[pollFile] = job;
    }
    TExchangeOutcome outcome = RunExchange(exchangeFor(job), start, pollFile, timeoutMs);
    std::lock_guard guard(mutex_);
    if (const auto it = polling_.find(pollFile); it != polling_.end() && it->second == job) polling_.erase(it);
    return outcome;
}

void TDocumentService::replyArrived(const std::filesystem::path &file)
{
    {
        std::lock_guard guard(mutex_);
        if (file.empty()) {
            for (auto &entry : polling_) entry.second->arrived = true;
        } else if (const auto it = polling_.find(file.string()); it != polling_.end()) {
            it->second->arrived = true;
        } else {
            return;
        }
    }
    changed_.notify_all();
}

void TDocumentService::servePage(const std::shared_ptr<Job> &job)
{
    const TPageImageRequest &request = job->page;
    arrivals_->Watch(std::filesystem::path(request.ImageFile).parent_path());
    const TExchangeOutcome outcome = exchange(job, StartValues(request), request.ImageFile, request.TimeoutMs);
    {
        // A newer request took over: its answer is the one the window waits for.
        std::lock_guard guard(mutex_);
        if (outcome.end == End::Cancelled || job->cancelled) return;
    }
    TFilePreviewRecord record;
    record.Valid = true;
    record.PDFFileName = request.PDFFileName;
    record.Dpi = request.Dpi;
    record.RenderError = outcome.end != End::Delivered;
    switch (outcome.end) {
    case End::Delivered: record.TempFileName = outcome.file; break;
    case End::ServerFailed:
    case End::RestartFailed:
        record.RenderErrorText = record.Error = outcome.error;
        record.ErrorKind = outcome.kind;
        break;
    case End::TimedOut: record.RenderErrorText = kRenderTimedOut; break;
    case End::NotAnswering:
    case End::Cancelled: record.RenderErrorText = kRenderNotAnswering; break;
    }
    QMetaObject::invokeMethod(
        this, [this, record = std::move(record)] { emit pageArrived(record); }, Qt::QueuedConnection);
}

void TDocumentService::serveDocument(const std::shared_ptr<Job> &job)
{
    TDocumentReply &reply = job->reply;
    // A thumbnail is polled for in its reply file, and an attachment's bytes come in one; every
    // other answer comes on the connection that asked.
    const bool onConnection = foundation::AnsweredOnConnection(job->kind);
    const bool toFile = !onConnection || job->kind == DocumentRequestKind::AttachmentBytes;
    const std::string file =
        toFile ? (folder_ / ("r" + std::to_string(reply.Id) + extensionOf(job->kind))).string() : std::string();
    reply.Version = FileVersionOf(reply.PDFFileName);
    TExchangeOutcome outcome = onConnection ? RunAsk(exchangeFor(job), StartValues(job->ask, file), job->timeoutMs)
                                            : exchange(job, StartValues(job->ask, file), file, job->timeoutMs);
    switch (outcome.end) {
    case End::Delivered: break;
    case End::ServerFailed:
    case End::RestartFailed:
        reply.Failure = TServiceFailure::Server;
        reply.Reason = outcome.error;
        reply.ErrorKind = outcome.kind;
        break;
    case End::TimedOut: reply.Failure = TServiceFailure::TimedOut; break;
    case End::NotAnswering: reply.Failure = TServiceFailure::NotAnswering; break;
    case End::Cancelled: return;  // the service goes
    }
    if (TAskAttachment *bytes = std::get_if<TAskAttachment>(&reply.What); reply.Ok() && bytes) {
        if (outcome.file == file) {
            // Owner-only whatever the server's umask gave it.
            ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
            bytes->File = file;
        } else {
            reply.Failure = TServiceFailure::Unreadable;
        }
    } else if (reply.Ok()) {
        std::optional<std::string> read;
        if (onConnection) {
            if (static_cast<std::int64_t>(outcome.answer.size()) <= foundation::DocumentReplyCap(job->kind))
                read = std::move(outcome.answer);
        } else {
            read = readReply(file, job->kind);
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        if (!read || !std::visit(ParseReply{*read}, reply.What)) reply.Failure = TServiceFailure::Unreadable;
    }
    // Crowded pages make a words reply stop short of its range: the rest is asked for at once, as
    // a reply of its own.
    std::shared_ptr<Job> rest;
    if (const TAskWords *got = reply.As<TAskWords>(); reply.Ok() && got && !got->Pages.empty() &&
        got->Pages.back().page >= got->First && got->Pages.back().page < got->Last) {
        rest = std::make_shared<Job>();
        rest->kind = job->kind;
        rest->lane = job->lane;
        rest->ask = job->ask;
        std::get<TAskWords>(rest->ask.What).First = got->Pages.back().page + 1;
        rest->reply.Id = reply.Id;
        rest->reply.PDFFileName = reply.PDFFileName;
        rest->reply.What = rest->ask.What;
        rest->timeoutMs = job->timeoutMs;
    }
    QMetaObject::invokeMethod(
        this, [this, reply = std::move(reply)] { emit replied(reply); }, Qt::QueuedConnection);
    if (rest) serveDocument(rest);
}

}  // namespace explorer
