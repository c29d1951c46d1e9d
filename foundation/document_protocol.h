#pragma once

#include "foundation/stream_storage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Requests beyond page images: a page's words, its links, the document's outline, attachments,
// signatures and form, one attachment's bytes, thumbnails. Each is a start request told apart by
// the value Kind; a request without Kind is a page image, so older clients keep working. A
// thumbnail travels as a page image does (the start names the file to write, then polls for
// TempFileName); every other kind is answered on the connection that asked (DocumentAnswerReply),
// in the formats below, which the render server writes and the explorer reads.
namespace foundation {

namespace render_value {
// The request's kind (a DocumentRequestKind); absent or 0: a page image.
inline constexpr const char *Kind = "Kind";
// For words: the last page of the range (absent: CurrentPage alone).
inline constexpr const char *LastPage = "LastPage";
// For one attachment's bytes: its 0-based index in the attachment list.
inline constexpr const char *Attachment = "Attachment";
// For a thumbnail: the pixels of its longer side.
inline constexpr const char *ThumbnailSize = "ThumbnailSize";
// For signatures: the user's folder of extra trusted certificates (absent: none).
inline constexpr const char *TrustFolder = "TrustFolder";
// For a form save: the values and the target (foundation/document_form.h's FormSave, as JSON).
inline constexpr const char *FormSave = "FormSave";
// The reply to a request answered on its connection: Answer with the answer's bytes (for an
// attachment's bytes TempFileName instead, the file written), or Error and ErrorKind as a poll's
// reply has them; Busy when the server answers as many such requests as it may (ask again
// shortly), TimedOut when it gave up on this one.
inline constexpr const char *Answer = "Answer";
inline constexpr const char *Busy = "Busy";
inline constexpr const char *TimedOut = "TimedOut";
}  // namespace render_value

enum class DocumentRequestKind : std::int32_t {
    PageImage = 0,
    Words = 1,        // pages CurrentPage..LastPage: their words with boxes
    Links = 2,        // page CurrentPage: its link rectangles and targets
    Attachments = 3,  // the document's attachment list
    AttachmentBytes = 4,  // the bytes of attachment number Attachment, as they are
    // Page CurrentPage (absent or 0: page one) as a PNG whose longer side is ThumbnailSize
    // pixels. Opened without a password
    // whatever the request carries: an encrypted file that needs one fails, so no picture of a
    // decrypted page ever lands in a shared cache. Served after every other request.
    Thumbnail = 5,
    // The document's bookmarks (foundation/document_outline.h); CurrentPage n > 0: the entries
    // below the n-th (1-based, in the tree's order) with their targets.
    Outline = 6,
    // The document's signatures checked, against the system's anchors and those in TrustFolder
    // (foundation/document_signatures.h).
    Signatures = 7,
    Form = 8,     // the document's form fields (foundation/document_form.h)
    FormSave = 9, // the form's values written as FormSave says; the reply is a FormSaveResult
};
// The highest kind a server knows; a higher one is refused.
inline constexpr DocumentRequestKind LastDocumentRequestKind = DocumentRequestKind::FormSave;

// True for the kinds answered on the connection that asked; page images and thumbnails are
// polled for.
bool AnsweredOnConnection(DocumentRequestKind kind);
// The reply that carries an answer's bytes.
TStreamStorage DocumentAnswerReply(const std::string &bytes);

// The thumbnail sizes a request may ask for (the shared cache uses 128 and 256).
inline constexpr int MinThumbnailSize = 16;
inline constexpr int MaxThumbnailSize = 1024;

// The most bytes one reply file may hold, by kind; a reply that would pass it fails instead.
std::int64_t DocumentReplyCap(DocumentRequestKind kind);
// The most pages one words request may name. A reply holds them from the first on, and stops
// short of the last once its words pass WordsReplyBudget bytes (the page that passed it
// included): the client asks for the rest again.
inline constexpr int MaxWordsPages = 60;
inline constexpr std::int64_t WordsReplyBudget = std::int64_t{4} << 20;

// A rectangle in points on the page as the file stores it, before its rotation: origin at the
// top-left corner of the page box (CropBox, else MediaBox), x to the right, y downwards.
struct DocRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x1, y0 <= y1
    bool operator==(const DocRect &) const = default;
};

// The page box's size in points (unrotated) and its rotation, clockwise in degrees (0, 90, 180,
// 270), as the page is shown.
struct PageGeometry {
    double width = 0, height = 0;
    int rotate = 0;
    bool operator==(const PageGeometry &) const = default;
};

// r as the page is shown (turned by rotate): points from the shown page's top-left corner. Times
// dpi / 72 this is the pixel rectangle on the page image Pelmora renders.
DocRect ShownRect(const DocRect &r, const PageGeometry &page);

struct PageWord {
    DocRect box;
    int line = 0;  // words of one line share it; lines count up in reading order
    std::string text;
    // A word broken at the line's end: the next word (the next line's first) goes on this one
    // without a blank (a hyphen that only broke it is already left out of text).
    bool joinsNext = false;
    bool operator==(const PageWord &) const = default;
};

// One page's words in reading order: lines in the order the page's content gives them, words
// within a line by their place along it.
struct PageWords {
    int page = 0;  // 1-based
    PageGeometry geometry;
    std::vector<PageWord> words;
    bool operator==(const PageWords &) const = default;
};

// What WordsText puts where a word goes on in the next line: nothing (a copy of the words), or the
// mark of a joined break (platform::utf8::kJoinedBreak), by which the search's tokenizer finds
// each half of the word alone too.
enum class JoinedBreaks { Plain, Marked };

// The text of words first..last (indexes into page.words, in either order, clamped): a blank
// between words of one line, a line break between lines, after a word that joins the next as
// breaks says. For copying a selection, and for the find. starts, when given, gets where each
// word's text begins in it.
std::string WordsText(const PageWords &page, std::size_t first, std::size_t last,
                      std::vector<std::size_t> *starts = nullptr, JoinedBreaks breaks = JoinedBreaks::Plain);

enum class LinkKind : std::int32_t {
    Uri = 0,         // target: the URI as the file gives it
    Page = 1,        // a page of this document (also a named destination or named action resolved)
    Launch = 2,      // starts a program or opens a file: never followed
    RemoteGoTo = 3,  // a page of another file: never followed
    JavaScript = 4,
    SubmitForm = 5,
    Other = 6,       // any other action, or a destination that leads to no page
};

struct PageLink {
    DocRect box;
    LinkKind kind = LinkKind::Other;
    std::string uri;  // for Uri
    int page = 0;     // for Page: 1-based
    bool operator==(const PageLink &) const = default;
};

struct PageLinks {
    int page = 0;
    PageGeometry geometry;
    std::vector<PageLink> links;
    bool operator==(const PageLinks &) const = default;
};

struct AttachmentInfo {
    std::string name;         // as the file names it (not yet cleaned for saving)
    std::int64_t size = -1;   // bytes; -1 when unknown
    std::string mimeType;     // "" when the file gives none
    std::string description;  // "" when none
    bool operator==(const AttachmentInfo &) const = default;
};

// The reply files: UTF-8 JSON. Write* give the bytes; Read* give nothing for bytes that are no
// such reply (the explorer never trusts a file's shape).
std::string WritePageWords(const std::vector<PageWords> &pages);
std::optional<std::vector<PageWords>> ReadPageWords(const std::string &bytes);
std::string WritePageLinks(const PageLinks &links);
std::optional<PageLinks> ReadPageLinks(const std::string &bytes);
std::string WriteAttachmentList(const std::vector<AttachmentInfo> &list);
std::optional<std::vector<AttachmentInfo>> ReadAttachmentList(const std::string &bytes);

// A document request as the server reads it (the values beside those of RenderRequest).
struct DocumentRequest {
    DocumentRequestKind kind = DocumentRequestKind::PageImage;
    std::int32_t lastPage = 0;
    std::int32_t attachment = 0;
    std::int32_t thumbnailSize = 0;
    std::string trustFolder;
    std::string formSave;  // for FormSave: the FormSave as JSON

    // An unknown kind, or a thumbnail size out of bounds, reads as nullopt: the server refuses what it does not know.
    static std::optional<DocumentRequest> Read(const TStreamStorage &values);
    // Adds Kind (and LastPage, Attachment, ThumbnailSize, TrustFolder where the kind uses them) to a start
    // request's values.
    void AddTo(TStreamStorage &values) const;
};

}  // namespace foundation
