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
#include <vector>

// What Orvik asks of its render server and what comes back, one typed request and one typed reply
// per kind, from the caller to the socket and back. Only StartValues turns a request into the
// protocol's named values; nothing else in Orvik's process reads or writes them.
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
    // What kind of failure Error is: the window words it by kind, never by Error's text.
    foundation::RenderFailure ErrorKind = foundation::RenderFailure::Other;
    int Dpi = kPageDpi;        // as asked
};

// A request beyond page images: words, links, attachments, one attachment's bytes, a thumbnail,
// the outline, the signatures.
struct TDocumentAsk {
    foundation::DocumentRequestKind Kind = foundation::DocumentRequestKind::Words;
    std::string PDFFileName;
    int Page = 0;           // words: the first page; links and thumbnails: the page
    int LastPage = 0;       // words: the last page
    int Attachment = -1;    // attachment bytes: the index
    int ThumbnailSize = 0;  // thumbnails: the longer side in pixels
    std::string Password;   // never for thumbnails
    std::string TrustFolder;  // signatures: the user's folder of extra trusted certificates
    std::string FormSave;   // form saves: foundation::FormSave as JSON
};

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
    // Kind AttachmentBytes: the file holding the attachment's bytes, in the service's folder
    // (owner-only); it stays until the service goes or ForgetFile() is called.
    std::string AttachmentFile;
    QImage Thumbnail;  // Kind Thumbnail
    foundation::DocumentOutline Outline;  // Kind Outline
    foundation::DocumentSignatures Signatures;  // Kind Signatures
    foundation::DocumentForm Form;        // Kind Form
    foundation::FormSaveResult Saved;     // Kind FormSave
};

// The start request's named values: the protocol's names, in its order; a page request carries
// no Kind, so servers that know only pages still serve it.
foundation::TStreamStorage StartValues(const TPageImageRequest &request);
foundation::TStreamStorage StartValues(const TDocumentAsk &ask, const std::string &replyFile);

}  // namespace explorer

Q_DECLARE_METATYPE(explorer::TDocumentReply)
Q_DECLARE_METATYPE(explorer::TFilePreviewRecord)
