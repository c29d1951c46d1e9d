#pragma once

#include "explorer/service/document_service_exchange.h"
#include "explorer/service/document_service_kinds.h"
#include "explorer/service/reply_arrivals.h"

#include <QObject>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// Orvik's one client of the render server: page images, a page's words and links, the document's
// attachment list and one attachment's bytes, outline, signatures, form, thumbnails. Every request
// waits in one queue, a waiting page before everything else and thumbnails after everything else
// (as the server itself serves them), and runs on a worker of this service: a page image or a
// thumbnail by start and polls, any other kind as one request answered on its connection
// (document_service_exchange.h). Each kind has lanes of its own, so a page never waits for a slow
// words request, and several document requests (the words of a find) are answered at once.
//
// Use, on the main thread:
//   auto *service = new explorer::TDocumentService(parent);
//   service->SetServerRestart(explorer::ProgramServerRestart());
//   connect(service, &TDocumentService::pageArrived, pane, [](const TFilePreviewRecord &r) { ... });
//   connect(service, &TDocumentService::replied, pane, [](const TDocumentReply &r) {
//       if (const TAskWords *words = r.As<TAskWords>(); words && r.Ok()) ...; });
//   service->RequestPage(request);                      // only the newest page is answered
//   std::uint64_t id = service->RequestWords(path, 1, 10, password);  // pages 1..10
//   service->RequestLinks(path, 3, password);
//   service->RequestAttachments(path, password);
//   service->RequestAttachment(path, 0, password);  // -> TAskAttachment::File, a private copy's path
//   service->RequestThumbnail(path, 256);            // -> TAskThumbnail::Picture, page one; no password
//   service->RequestOutline(path, password);         // -> TAskOutline::Outline
//   service->RequestSignatures(path, folder, password);  // -> TAskSignatures, checked by the server
//   service->Ask({path, password, TAskWords{.First = 1, .Last = 10, .Pages = {}}});  // the same as RequestWords
//   service->ClearPending();                         // drops the waiting words, links and attachments
// Boxes are in points on the unrotated page box (top-left origin); foundation::ShownRect(box,
// geometry) turns them as the page image is turned (times dpi / 72 for pixels). What a click does:
// LinkAction (link_targets.h); saving and opening attachments: attachment_files.h; the invoice
// line and the readable invoice: invoice_reading.h.
// Each document request is answered by exactly one replied() signal with its Id, unless
// ClearPending() dropped it or the service went first; one that is running when ClearPending() is
// called is still answered.
namespace explorer {

// Requests of one kind run at once at most this many (the workers are their sum); a kind without a
// lane is never served.
struct TDocumentServiceLanes {
    int pages = 1;
    int documents = 1;
    int thumbnails = 1;
};

class TDocumentService : public QObject {
    Q_OBJECT
public:
    using Lanes = TDocumentServiceLanes;

    // folder: where thumbnails and attachments' bytes go (a folder of its own in the temporary
    // folder by default); it is made at construction and removed, with what it holds, at destruction.
    explicit TDocumentService(QObject *parent = nullptr, TRenderTransport transport = PipeTransport(),
                              std::filesystem::path folder = {}, Lanes lanes = {});
    // Stops the workers (a running request ends at its next poll, or stops waiting for its answer)
    // and removes the folder.
    ~TDocumentService() override;
    TDocumentService(const TDocumentService &) = delete;
    TDocumentService &operator=(const TDocumentService &) = delete;

    // A page image, answered by pageArrived. The page waiting before it is dropped unanswered and
    // the one running stops polling: only the newest page is answered.
    void RequestPage(TPageImageRequest request);
    // Answers with pageArrived from the event loop without the server (a page image that is still
    // valid in the cache); it replaces the waiting and the running page as a request does.
    void AnswerPage(TFilePreviewRecord record);

    // Each returns the request's Id at once; the answer comes as replied() on the main thread.
    // password opens an encrypted PDF, as for page images (travels with the request only).
    std::uint64_t Ask(TDocumentAsk ask);
    std::uint64_t RequestWords(const std::string &pdf, int firstPage, int lastPage, const std::string &password = {});
    std::uint64_t RequestLinks(const std::string &pdf, int page, const std::string &password = {});
    std::uint64_t RequestAttachments(const std::string &pdf, const std::string &password = {});
    std::uint64_t RequestAttachment(const std::string &pdf, int index, const std::string &password = {});
    // A page (page one by default) fitted to size pixels on its longer side. The server opens the
    // file without a password: one that needs a password fails (ErrorKind PasswordNeeded).
    std::uint64_t RequestThumbnail(const std::string &pdf, int size, int page = 1);
    // The document's outline (bookmarks): see TAskOutline.
    std::uint64_t RequestOutline(const std::string &pdf, const std::string &password = {}, int branch = 0);
    // The document's signatures checked against the system's anchors and those in trustFolder
    // (empty: none).
    std::uint64_t RequestSignatures(const std::string &pdf, const std::string &trustFolder,
                                    const std::string &password = {});
    // The document's form fields; their values written as save says.
    std::uint64_t RequestForm(const std::string &pdf, const std::string &password = {});
    std::uint64_t SaveForm(const std::string &pdf, const foundation::FormSave &save, const std::string &password = {});

    // Drops every words, links and attachment request still waiting; none of them is answered.
    void ClearPending();
    // The same for the requests of one kind alone, thumbnails too.
    void ClearPending(foundation::DocumentRequestKind kind);
    // Such requests still waiting.
    int PendingCount();
    // Removes an AttachmentFile this service handed out.
    void ForgetFile(const std::string &attachmentFile);
    // Null (the default): a server that is gone stays gone.
    void SetServerRestart(TRenderServerRestart restart);

    const std::filesystem::path &Folder() const { return folder_; }
    // How long a document request waits for its answer (default 30 s): polls PollPauseMs apart, or
    // the wait on its connection and the pauses while the server is busy.
    int TimeoutMs = 30000;
    // The tick between polls. A reply whose file arrives in a watched folder (this service's own,
    // a page image's) is polled for at once, so the tick only bounds how late a failure is seen.
    int PollPauseMs = TServerExchange::kPollPauseMs;

signals:
    void pageArrived(const explorer::TFilePreviewRecord &record);
    void replied(const explorer::TDocumentReply &reply);

private:
    // In the order the queue serves them.
    enum Lane { PageLane, DocumentLane, ThumbnailLane, LaneCount };
    struct Job {
        Lane lane = DocumentLane;
        TPageImageRequest page;
        TDocumentAsk ask;
        TDocumentReply reply;  // documents: what is asked, filled in as it is answered
        foundation::DocumentRequestKind kind = foundation::DocumentRequestKind::PageImage;
        int timeoutMs = 0;
        bool cancelled = false;  // under mutex_
        bool arrived = false;    // under mutex_: the reply's file is there, poll now
        int quickPolls = 0;      // under mutex_: short pauses left while the server lists it
    };
    void work();
    // The next job a free worker may take, by priority; null when none.
    std::shared_ptr<Job> takeNext();
    TServerExchange exchangeFor(const std::shared_ptr<Job> &job);
    void servePage(const std::shared_ptr<Job> &job);
    void serveDocument(const std::shared_ptr<Job> &job);
    TExchangeOutcome exchange(const std::shared_ptr<Job> &job, const foundation::TStreamStorage &start,
                              const std::string &pollFile, int timeoutMs);
    void replyArrived(const std::filesystem::path &file);

    TRenderTransport transport_;
    std::filesystem::path folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    TRenderServerRestart restart_;
    std::array<std::deque<std::shared_ptr<Job>>, LaneCount> waiting_;
    std::array<int, LaneCount> running_{};
    std::array<int, LaneCount> lanes_{};
    std::shared_ptr<Job> runningPage_;
    bool stopping_ = false;
    std::stop_source stop_;  // requested with stopping_: a wait for an answer ends
    std::uint64_t nextId_ = 1;
    std::map<std::string, std::shared_ptr<Job>> polling_;  // by reply file, under mutex_
    std::vector<std::thread> workers_;
    // Made after (and so gone before) what its handler touches.
    std::unique_ptr<TReplyArrivals> arrivals_;
};

}  // namespace explorer
