#pragma once

#include "explorer/file_version.h"
#include "explorer/render_server_restart.h"
#include "explorer/threaded_file_preview.h"
#include "foundation/document_protocol.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The explorer's second client of the render server: a page's words, its links, the document's
// attachment list and one attachment's bytes. Its requests wait in a queue of their own, served
// by a thread of its own, one after another; it never clears the page-image queue of
// TThreadedFilePreview, nor does a page request clear it. The render server takes a waiting page
// image before these.
//
// Use, on the main thread:
//   auto *docs = new explorer::TDocumentRequests(parent);           // or a member
//   QObject::connect(docs, &explorer::TDocumentRequests::replied, pane,
//                    [](const explorer::TDocumentReply &r) { if (r.Ok) ...; else show r.Error; });
//   std::uint64_t id = docs->RequestWords(path, 1, 10, password);   // pages 1..10
//   docs->RequestLinks(path, 3, password);
//   docs->RequestAttachments(path, password);
//   docs->RequestAttachment(path, 0, password);  // -> r.AttachmentFile, a private copy's path
//   docs->RequestThumbnail(path, 256);            // -> r.Thumbnail, page one; never with a password
//   docs->ClearPending();                         // drops this queue's waiting requests only
//   docs->SetServerRestart(explorer::ProgramServerRestart());  // as the page client has it
// Boxes are in points on the unrotated page box (top-left origin); foundation::ShownRect(box,
// geometry) turns them as the page image is turned (times dpi / 72 for pixels). What a click does:
// LinkAction (link_targets.h); saving and opening attachments: attachment_files.h; the invoice
// line: e_invoice.h.
// Each request is answered by exactly one replied() signal with its Id, unless ClearPending()
// dropped it or the object went first. A request that is running when ClearPending() is called
// is still answered.
namespace explorer {

struct TDocumentReply {
    std::uint64_t Id = 0;
    foundation::DocumentRequestKind Kind = foundation::DocumentRequestKind::Words;
    std::string PDFFileName;
    int Page = 0;          // words: the first page asked for; links: the page
    int LastPage = 0;      // words: the last page asked for
    int Attachment = -1;   // attachment bytes: the index asked for
    int ThumbnailSize = 0;  // thumbnail: the longer side asked for
    // The PDF's version as the request went to the server: a reply read from an older state of a
    // file that changed since is told by it.
    TFileVersion Version;
    bool Ok = false;
    // Why it failed: the server's reason, kRenderNotAnswering or kRenderTimedOut.
    std::string Error;
    foundation::RenderFailure ErrorKind = foundation::RenderFailure::Other;

    std::vector<foundation::PageWords> Words;           // Kind Words: one entry per page
    foundation::PageLinks Links;                        // Kind Links
    std::vector<foundation::AttachmentInfo> Attachments;  // Kind Attachments, by index
    // Kind AttachmentBytes: the file holding the attachment's bytes, in this client's folder
    // (owner-only); it stays until the client is destroyed or ForgetFile() is called.
    std::string AttachmentFile;
    QImage Thumbnail;  // Kind Thumbnail
};

class TDocumentRequests : public QObject {
    Q_OBJECT
public:
    // folder: where reply files go (a folder of its own in the temporary folder by default); it is
    // made at construction and removed, with what it holds, at destruction.
    explicit TDocumentRequests(QObject *parent = nullptr, TRenderTransport transport = PipeTransport(),
                               std::filesystem::path folder = {});
    // Stops the queue's thread (a running request ends at its next poll) and removes the folder.
    ~TDocumentRequests() override;

    // Each returns the request's Id at once; the answer comes as replied() on the main thread.
    // password opens an encrypted PDF, as for page images (travels with the request only).
    std::uint64_t RequestWords(const std::string &pdf, int firstPage, int lastPage, const std::string &password = {});
    std::uint64_t RequestLinks(const std::string &pdf, int page, const std::string &password = {});
    std::uint64_t RequestAttachments(const std::string &pdf, const std::string &password = {});
    std::uint64_t RequestAttachment(const std::string &pdf, int index, const std::string &password = {});
    // Page one fitted to size pixels on its longer side. The server opens the file without a
    // password: one that needs a password fails (ErrorKind PasswordNeeded).
    std::uint64_t RequestThumbnail(const std::string &pdf, int size);

    // Drops every request of this queue still waiting; none of them is answered.
    void ClearPending();
    int PendingCount();
    // Removes an AttachmentFile this client handed out.
    void ForgetFile(const std::string &attachmentFile);
    // Null (the default): a server that is gone stays gone.
    void SetServerRestart(TRenderServerRestart restart);

    const std::filesystem::path &Folder() const { return folder_; }
    // Polls a request makes at most, 100 ms apart (default 30 s).
    int TimeoutMs = 30000;

signals:
    void replied(const explorer::TDocumentReply &reply);

private:
    struct Pending {
        TDocumentReply reply;  // what is asked, filled in as it is answered
        std::string password;
        int timeoutMs = 0;
    };
    std::uint64_t queue(TDocumentReply ask, const std::string &password);
    void run();
    void serve(Pending &request);
    bool waitStopped(int ms);

    TRenderTransport transport_;
    std::filesystem::path folder_;
    TRenderServerRestart restart_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> pending_;
    bool stopping_ = false;
    std::uint64_t nextId_ = 1;
    std::thread thread_;
};

}  // namespace explorer

Q_DECLARE_METATYPE(explorer::TDocumentReply)
