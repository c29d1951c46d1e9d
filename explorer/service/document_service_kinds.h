#pragma once

#include "explorer/service/file_version.h"
#include "foundation/document_form.h"
#include "foundation/document_outline.h"
#include "foundation/document_protocol.h"
#include "foundation/document_signatures.h"
#include "foundation/render_protocol.h"
#include "foundation/stream_storage.h"

#include <QImage>
#include <QMetaType>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What Orvik asks of its render server and what comes back: a page image request with its record,
// and for every other kind one struct that holds the question and, once answered, the answer, in a
// std::variant. Only StartValues turns a request into the protocol's named values; nothing else in
// Orvik's process reads or writes them.
namespace explorer {

inline constexpr const char *kRenderNotAnswering = "PDF Render antwortet nicht.";
inline constexpr const char *kRenderTimedOut = "PDF Render Zeitüberschreitung.";

// Pages are asked of the render server at this resolution unless a zoom asks for a sharper one.
inline constexpr int kPageDpi = 72;

// One page of a PDF as a JPEG.
struct TPageImageRequest {
    std::string PDFFileName;
    int Page = 1;          // 1-based
    int Dpi = kPageDpi;
    std::string FindText;  // passed on; the server does not use it
    int TimeoutMs = 30000;  // polls allowed, 100 ms apart
    // Opens an encrypted PDF; travels with the request and is kept nowhere else.
    std::string Password;
    // Where the server writes the image: the page cache's name for the page.
    std::string ImageFile;
};

// How a page request ended.
struct TFilePreviewRecord {
    std::string TempFileName;  // the page image to load; empty after a failed render
    std::string PDFFileName;   // the PDF the result belongs to
    bool Valid = false;        // a page result
    bool RenderError = false;  // the server did not deliver the page
    std::string RenderErrorText;
    std::string Error;         // why the server could not render the page (RenderError is set)
    // What kind of failure Error is, as the server named it; the window chooses its words by it.
    foundation::RenderFailure ErrorKind = foundation::RenderFailure::Other;
    int Dpi = kPageDpi;        // as asked
};

// How a request beyond page images ended without its answer. The words the user reads are made
// where the failure is shown (FailureText), never compared: callers go by this.
enum class TServiceFailure {
    None,
    Server,        // the server's reason (Reason, ErrorKind)
    NotAnswering,  // no server answered, none could be started in time
    TimedOut,      // no answer within the time allowed
    Unreadable,    // an answer came that is no answer of its kind
};

// One kind of request beyond page images: what is asked (set by the caller) and what the server
// answered (filled in by the service), named field by field.
struct TAskWords {
    static constexpr auto Kind = foundation::DocumentRequestKind::Words;
    int First = 1, Last = 1;                    // the pages asked for
    std::vector<foundation::PageWords> Pages;   // one entry per page read, from First on
};
struct TAskLinks {
    static constexpr auto Kind = foundation::DocumentRequestKind::Links;
    int Page = 1;
    foundation::PageLinks Links;
};
struct TAskAttachments {
    static constexpr auto Kind = foundation::DocumentRequestKind::Attachments;
    std::vector<foundation::AttachmentInfo> List;  // by index
};
struct TAskAttachment {
    static constexpr auto Kind = foundation::DocumentRequestKind::AttachmentBytes;
    int Index = 0;
    // The file holding the attachment's bytes, in the service's folder (owner-only); it stays
    // until the service goes or ForgetFile() is called.
    std::string File;
};
struct TAskThumbnail {
    static constexpr auto Kind = foundation::DocumentRequestKind::Thumbnail;
    int Page = 1;
    int Size = 0;  // the longer side in pixels
    QImage Picture;
};
struct TAskOutline {
    static constexpr auto Kind = foundation::DocumentRequestKind::Outline;
    // 0: the whole outline, the targets inside closed branches not read (page -1); n > 0: the
    // entries below the n-th (1-based), every target read.
    int Branch = 0;
    foundation::DocumentOutline Outline;
};
struct TAskSignatures {
    static constexpr auto Kind = foundation::DocumentRequestKind::Signatures;
    std::string TrustFolder;  // the user's folder of extra trusted certificates; empty: none
    foundation::DocumentSignatures Signatures;
};
struct TAskForm {
    static constexpr auto Kind = foundation::DocumentRequestKind::Form;
    foundation::DocumentForm Form;
};
struct TAskFormSave {
    static constexpr auto Kind = foundation::DocumentRequestKind::FormSave;
    foundation::FormSave Save;
    foundation::FormSaveResult Saved;
};
using TDocumentKind = std::variant<TAskWords, TAskLinks, TAskAttachments, TAskAttachment, TAskThumbnail, TAskOutline,
                                   TAskSignatures, TAskForm, TAskFormSave>;

foundation::DocumentRequestKind KindOf(const TDocumentKind &what);

// A request beyond page images: the file, the password that opens it (never sent for thumbnails)
// and what is asked.
struct TDocumentAsk {
    std::string PDFFileName;
    std::string Password;
    TDocumentKind What;
};

struct TDocumentReply {
    std::uint64_t Id = 0;
    std::string PDFFileName;
    // The PDF's version as the request went to the server: a reply read from an older state of a
    // file that changed since is told by it.
    TFileVersion Version;
    TServiceFailure Failure = TServiceFailure::None;
    std::string Reason;  // Failure Server: the server's own words
    foundation::RenderFailure ErrorKind = foundation::RenderFailure::Other;
    // What was asked, with the answer when there is one.
    TDocumentKind What;

    bool Ok() const { return Failure == TServiceFailure::None; }
    // The answer of kind T; null when the reply is of another kind.
    template <class T> const T *As() const { return std::get_if<T>(&What); }
};

// The words a failed reply is shown with; empty for one that did not fail.
std::string FailureText(const TDocumentReply &reply);

// The start request's named values: the protocol's names, in its order; a page request carries
// no Kind, so servers that know only pages still serve it.
foundation::TStreamStorage StartValues(const TPageImageRequest &request);
foundation::TStreamStorage StartValues(const TDocumentAsk &ask, const std::string &replyFile);

}  // namespace explorer

Q_DECLARE_METATYPE(explorer::TDocumentReply)
Q_DECLARE_METATYPE(explorer::TFilePreviewRecord)
