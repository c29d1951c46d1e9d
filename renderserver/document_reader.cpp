/*
 * Answers the server's document requests on a PDF file. PDFDocumentReader returns a function that
 * picks the work by the request's kind. Thumbnails, signatures and form saving work from the file
 * name on their own. Each other kind opens the file through the kept set and runs one of the
 * readers here: words, links, attachment list or bytes, outline or form. An answer is either bytes
 * or an error text with its failure kind, and capped turns a successful reply over its kind's cap
 * into an error.
 */
#include "renderserver/document_reader.h"

#include "pdf/document/attachments.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "renderserver/document_form_reader.h"
#include "renderserver/document_outline_reader.h"
#include "renderserver/document_signatures_reader.h"
#include "renderserver/open_failure.h"
#include "renderserver/render_failure.h"
#include "renderserver/page_links.h"
#include "renderserver/page_words.h"
#include "renderserver/thumbnail_renderer.h"

#include <algorithm>
#include <vector>

namespace renderserver {

namespace {

using foundation::DocumentRequestKind;
using foundation::RenderFailure;

// An answer with no bytes, the given text and a failure kind of Other unless another is given.
DocumentAnswer failed(std::string text, RenderFailure kind = RenderFailure::Other) {
    return {{}, std::move(text), kind};
}

// Why the file did not open, in the words of the page requests.
DocumentAnswer cannotOpen(const pdf::TSmartPDFLink &link) {
    // The reasons are mapped as for a page that does not open, so both say the same.
    OpenFailureReason why = OpenFailureOf(link.Failure(), link.EncryptionName());
    return failed(std::move(why.text), FailureKindOf(why.outcome));
}

std::string tooLarge(DocumentRequestKind kind) {
    // The cap is shifted into whole megabytes, rounding down: a cap of 3,145,728 bytes reads "3
    // MB".
    return "Die Antwort wäre größer als " + std::to_string(foundation::DocumentReplyCap(kind) >> 20) + " MB.";
}

DocumentAnswer words(pdf::TSmartPDFDocument &document, int first, int last) {
    // A last page before the first asks for the first page only.
    if (last < first)
        last = first;
    if (first < 1 || first > document.GetPageCount())
        return failed(PageNotFoundText(first, document.GetPageCount()));
    // last is clamped to the document's end and to MaxWordsPages pages from first; in a 10-page
    // file, first 8 and last 50 read pages 8 to 10.
    last = std::min({last, document.GetPageCount(), first + foundation::MaxWordsPages - 1});
    std::vector<foundation::PageWords> pages;
    // About what a word takes in the reply beside its text: its line and box as numbers.
    constexpr std::int64_t kWordBytes = 80;
    std::int64_t bytes = 0;
    // The budget is checked before each page, so the page that crosses it is still sent whole. A
    // page of 1000 words of 6 bytes each adds 86,000 bytes.
    for (int page = first; page <= last && bytes < foundation::WordsReplyBudget; ++page) {
        // A page whose content fails part way keeps the words read up to there.
        std::string error;
        pages.push_back(ReadPageWords(document, page, error));
        for (const foundation::PageWord &word : pages.back().words)
            bytes += kWordBytes + static_cast<std::int64_t>(word.text.size());
    }
    // The words reply carries no error, even when a page's content failed part way.
    return {foundation::WritePageWords(pages), {}};
}

DocumentAnswer links(pdf::TSmartPDFDocument &document, int page) {
    std::string error;
    const foundation::PageLinks links = ReadPageLinks(document, page, error);
    // Unlike words, a links error fails the whole request.
    return error.empty() ? DocumentAnswer{foundation::WritePageLinks(links), {}} : failed(error);
}

std::string attachmentList(pdf::TSmartPDFDocument &document) {
    std::vector<foundation::AttachmentInfo> list;
    for (pdf::TAttachmentInfo &item : pdf::ListAttachments(
             document, static_cast<std::size_t>(foundation::DocumentReplyCap(DocumentRequestKind::AttachmentBytes))))
        list.push_back({std::move(item.name), item.size, std::move(item.mimeType), std::move(item.description)});
    return foundation::WriteAttachmentList(list);
}

DocumentAnswer attachment(pdf::TSmartPDFDocument &document, int index) {
    // Oversize is checked before absence, so an attachment too large to send is reported as too
    // large. index is 0-based; the text shows it 1-based.
    bool large = false;
    std::optional<std::string> bytes = pdf::AttachmentBytes(
        document, index,
        static_cast<std::size_t>(foundation::DocumentReplyCap(DocumentRequestKind::AttachmentBytes)), large);
    if (large)
        return failed(tooLarge(DocumentRequestKind::AttachmentBytes));
    if (!bytes)
        return failed("Anhang " + std::to_string(index + 1) + " gibt es in der PDF-Datei nicht.");
    return {std::move(*bytes), {}};
}

// A reply past its kind's cap fails instead.
DocumentAnswer capped(DocumentRequestKind kind, DocumentAnswer answer) {
    // Only successful answers are measured; an error answer passes unchanged, and a reply exactly
    // at the cap is kept.
    if (answer.errorText.empty() && static_cast<std::int64_t>(answer.bytes.size()) > foundation::DocumentReplyCap(kind))
        return failed(tooLarge(kind));
    return answer;
}

}  // namespace

DocumentReader PDFDocumentReader(std::shared_ptr<OpenDocuments> kept, std::shared_ptr<OpenDocuments> keptForThumbnails) {
    // A reader made without a set gets its own, shared by every call of the returned function
    // through the capture.
    if (!kept)
        kept = std::make_shared<OpenDocuments>(2);
    return [kept, keptForThumbnails](const std::string &pdfFileName, const std::string &password, int page,
                   const foundation::DocumentRequest &request) {
        // Never with the request's password: see RenderThumbnail.
        if (request.kind == DocumentRequestKind::Thumbnail)
            return RenderThumbnail(pdfFileName, request.thumbnailSize, page, keptForThumbnails.get());
        // The checks read the file's bytes themselves, with the password the request carries.
        if (request.kind == DocumentRequestKind::Signatures)
            return capped(request.kind, {foundation::WriteDocumentSignatures(
                                             ReadDocumentSignatures(pdfFileName, password, request.trustFolder)),
                                         {}});
        if (request.kind == DocumentRequestKind::FormSave) {
            const std::optional<foundation::FormSave> save = foundation::ReadFormSave(request.formSave);
            // The kept copy is forgotten before saving, even when the form values are unreadable,
            // so later requests on this file do not reuse what was opened before.
            kept->Forget(pdfFileName);
            return save ? SaveDocumentForm(pdfFileName, *save) : failed("Die Formularwerte sind unlesbar.");
        }
        TOpenedDocument opened(kept.get(), pdfFileName, password);
        // An open that failed, or a link without a document, answers with the reason the file did
        // not open.
        if (!opened.Link().OK() || !opened.Link().Document())
            return cannotOpen(opened.Link());
        pdf::TSmartPDFDocument &document = *opened.Link().Document();
        DocumentAnswer answer;
        switch (request.kind) {
        case DocumentRequestKind::Words: answer = words(document, page, request.lastPage); break;
        case DocumentRequestKind::Links: answer = links(document, page); break;
        case DocumentRequestKind::Attachments: answer = {attachmentList(document), {}}; break;
        case DocumentRequestKind::AttachmentBytes: answer = attachment(document, request.attachment); break;
        // A negative page asks for the whole outline, as 0 does.
        case DocumentRequestKind::Outline: answer = {foundation::WriteDocumentOutline(ReadDocumentOutline(document, std::max(page, 0))), {}}; break;
        case DocumentRequestKind::Form: answer = {foundation::WriteDocumentForm(ReadDocumentForm(document, pdfFileName)), {}}; break;
        // These kinds are answered before the switch or are not document requests, so here they
        // fail with a fixed text.
        case DocumentRequestKind::FormSave:
        case DocumentRequestKind::PageImage:
        case DocumentRequestKind::Thumbnail:
        case DocumentRequestKind::Signatures: return failed("Keine Dokumentanfrage.");
        }
        return capped(request.kind, std::move(answer));
    };
}

}  // namespace renderserver
