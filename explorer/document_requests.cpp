#include "explorer/document_requests.h"

#include "foundation/folders.h"
#include "foundation/render_protocol.h"
#include "platform/clock.h"

#include <QMetaObject>

#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

namespace explorer {

namespace {

namespace rv = foundation::render_value;
using foundation::DocumentRequestKind;

constexpr int kTries = 3;
constexpr int kConnectWaitMs = 5000;
constexpr int kReadTimeoutMs = 1000;
constexpr int kPollPauseMs = 100;
constexpr int kRestartWaitMs = 5000;

constexpr const char *kUnreadable = "Die Antwort des PDF-Servers ist unlesbar.";

// A folder of its own, owner-only, named so that no other client's can be taken for it.
std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::path(foundation::GetTempDirFolder()) / "DocumentReplies-XXXXXX").string();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path(), ec);
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// The reply file's bytes, at most the kind's cap (nothing past it).
std::optional<std::string> readReply(const std::string &file, DocumentRequestKind kind) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || static_cast<std::int64_t>(size) > foundation::DocumentReplyCap(kind))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return std::nullopt;
    return bytes;
}

const char *extensionOf(DocumentRequestKind kind) {
    switch (kind) {
    case DocumentRequestKind::Words: return ".words";
    case DocumentRequestKind::Links: return ".links";
    case DocumentRequestKind::Attachments: return ".list";
    case DocumentRequestKind::Thumbnail: return ".png";
    default: return ".bin";
    }
}

}  // namespace

TDocumentRequests::TDocumentRequests(QObject *parent, TRenderTransport transport, std::filesystem::path folder)
    : QObject(parent), transport_(std::move(transport)), folder_(folder.empty() ? makeFolder() : std::move(folder)) {
    qRegisterMetaType<explorer::TDocumentReply>();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    thread_ = std::thread([this] { run(); });
}

TDocumentRequests::~TDocumentRequests() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        pending_.clear();
    }
    changed_.notify_all();
    thread_.join();
    std::error_code ec;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ec);
}

std::uint64_t TDocumentRequests::RequestWords(const std::string &pdf, int firstPage, int lastPage,
                                              const std::string &password) {
    TDocumentReply ask;
    ask.Kind = DocumentRequestKind::Words;
    ask.PDFFileName = pdf;
    ask.Page = firstPage;
    ask.LastPage = std::max(firstPage, lastPage);
    return queue(std::move(ask), password);
}

std::uint64_t TDocumentRequests::RequestLinks(const std::string &pdf, int page, const std::string &password) {
    TDocumentReply ask;
    ask.Kind = DocumentRequestKind::Links;
    ask.PDFFileName = pdf;
    ask.Page = page;
    return queue(std::move(ask), password);
}

std::uint64_t TDocumentRequests::RequestAttachments(const std::string &pdf, const std::string &password) {
    TDocumentReply ask;
    ask.Kind = DocumentRequestKind::Attachments;
    ask.PDFFileName = pdf;
    return queue(std::move(ask), password);
}

std::uint64_t TDocumentRequests::RequestAttachment(const std::string &pdf, int index, const std::string &password) {
    TDocumentReply ask;
    ask.Kind = DocumentRequestKind::AttachmentBytes;
    ask.PDFFileName = pdf;
    ask.Attachment = index;
    return queue(std::move(ask), password);
}

std::uint64_t TDocumentRequests::RequestThumbnail(const std::string &pdf, int size) {
    TDocumentReply ask;
    ask.Kind = DocumentRequestKind::Thumbnail;
    ask.PDFFileName = pdf;
    ask.Page = 1;
    ask.ThumbnailSize = size;
    return queue(std::move(ask), {});
}

std::uint64_t TDocumentRequests::queue(TDocumentReply ask, const std::string &password) {
    std::lock_guard guard(mutex_);
    ask.Id = nextId_++;
    const std::uint64_t id = ask.Id;
    pending_.push_back({std::move(ask), password, TimeoutMs});
    changed_.notify_all();
    return id;
}

void TDocumentRequests::ClearPending() {
    std::lock_guard guard(mutex_);
    pending_.clear();
}

int TDocumentRequests::PendingCount() {
    std::lock_guard guard(mutex_);
    return static_cast<int>(pending_.size());
}

void TDocumentRequests::ForgetFile(const std::string &attachmentFile) {
    // Only a file of our own folder.
    if (std::filesystem::path(attachmentFile).parent_path() != folder_)
        return;
    std::error_code ec;
    std::filesystem::remove(attachmentFile, ec);
}

void TDocumentRequests::SetServerRestart(TRenderServerRestart restart) {
    std::lock_guard guard(mutex_);
    restart_ = std::move(restart);
}

bool TDocumentRequests::waitStopped(int ms) {
    std::unique_lock lock(mutex_);
    const auto until = platform::clock().now() + platform::Clock::Duration(ms);
    while (!stopping_) {
        const auto now = platform::clock().now();
        if (now >= until)
            return false;
        platform::clock().waitFor(changed_, lock, std::chrono::duration_cast<platform::Clock::Duration>(until - now));
    }
    return true;
}

void TDocumentRequests::run() {
    for (;;) {
        Pending request;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_)
                return;
            request = std::move(pending_.front());
            pending_.pop_front();
        }
        serve(request);
        {
            std::lock_guard guard(mutex_);
            if (stopping_)
                return;
        }
        QMetaObject::invokeMethod(
            this, [this, reply = std::move(request.reply)] { emit replied(reply); }, Qt::QueuedConnection);
    }
}

void TDocumentRequests::serve(Pending &request) {
    TDocumentReply &reply = request.reply;
    const std::string file = (folder_ / ("r" + std::to_string(reply.Id) + extensionOf(reply.Kind))).string();
    foundation::RenderRequest start;
    start.StartRender = true;
    start.PDFFileName = reply.PDFFileName;
    start.CurrentPage = reply.Page;
    start.TempFileName = file;
    start.Password = request.password;
    foundation::TStreamStorage startValues = start.Write();
    foundation::DocumentRequest{reply.Kind, reply.LastPage, reply.Attachment, reply.ThumbnailSize}.AddTo(startValues);
    foundation::RenderRequest poll;
    poll.TempFileName = file;
    const foundation::TStreamStorage pollValues = poll.Write();
    reply.Version = FileVersionOf(reply.PDFFileName);

    const auto ask = [&](const foundation::TStreamStorage &values) -> std::optional<foundation::TStreamStorage> {
        for (int attempt = 0; attempt < kTries; ++attempt) {
            try {
                if (auto answer = transport_(values, kConnectWaitMs, kReadTimeoutMs))
                    return answer;
            } catch (const std::exception &) {
                // A damaged reply counts as none.
            }
        }
        return std::nullopt;
    };
    // Polls until the reply is there or failed; false when the server did not answer.
    const auto await = [&]() -> bool {
        const int polls = std::max(1, request.timeoutMs / kPollPauseMs);
        for (int count = 0; count < polls; ++count) {
            if (waitStopped(kPollPauseMs))
                return true;
            std::optional<foundation::TStreamStorage> answer = ask(pollValues);
            if (!answer)
                return false;
            if (answer->ReadString(rv::TempFileName).empty() && answer->ReadString(rv::Error).empty())
                continue;
            reply.Error = answer->ReadString(rv::Error);
            reply.ErrorKind = foundation::RenderFailureOf(*answer);
            reply.Ok = reply.Error.empty();
            return true;
        }
        reply.Error = kRenderTimedOut;
        return true;
    };

    ask(startValues);
    bool answered = await();
    TRenderServerRestart restart;
    {
        std::lock_guard guard(mutex_);
        restart = restart_;
    }
    if (!answered && restart) {
        const std::string why = restart();
        if (!why.empty()) {
            reply.Error = why;
            return;
        }
        for (int waited = 0; !answered && waited < kRestartWaitMs && !waitStopped(kPollPauseMs);
             waited += kPollPauseMs)
            answered = ask(startValues).has_value();
        answered = answered && await();
    }
    if (!answered) {
        reply.Error = kRenderNotAnswering;
        return;
    }
    if (!reply.Ok)
        return;
    if (reply.Kind == DocumentRequestKind::AttachmentBytes) {
        // Owner-only whatever the server's umask gave it.
        ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
        reply.AttachmentFile = file;
        return;
    }
    const std::optional<std::string> bytes = readReply(file, reply.Kind);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    bool parsed = false;
    if (bytes && reply.Kind == DocumentRequestKind::Words) {
        if (auto words = foundation::ReadPageWords(*bytes)) {
            reply.Words = std::move(*words);
            parsed = true;
        }
    } else if (bytes && reply.Kind == DocumentRequestKind::Links) {
        if (auto links = foundation::ReadPageLinks(*bytes)) {
            reply.Links = std::move(*links);
            parsed = true;
        }
    } else if (bytes && reply.Kind == DocumentRequestKind::Attachments) {
        if (auto list = foundation::ReadAttachmentList(*bytes)) {
            reply.Attachments = std::move(*list);
            parsed = true;
        }
    } else if (bytes && reply.Kind == DocumentRequestKind::Thumbnail) {
        // Decoded here, off the main thread; a picture larger than asked is no thumbnail.
        reply.Thumbnail = QImage::fromData(QByteArray::fromStdString(*bytes), "PNG");
        parsed = !reply.Thumbnail.isNull() && reply.Thumbnail.width() <= reply.ThumbnailSize &&
                 reply.Thumbnail.height() <= reply.ThumbnailSize;
        if (!parsed)
            reply.Thumbnail = QImage();
    }
    if (!parsed) {
        reply.Ok = false;
        reply.Error = kUnreadable;
    }
}

}  // namespace explorer
