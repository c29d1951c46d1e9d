/*
 * Keeps the previewed file's state and routes every render-server reply into it. Open and Forget
 * reset that state, and the Ask methods send requests through the asker and remember the Ids that
 * matter. Replied drops a reply for another file or version, checks it against the remembered Id,
 * stores the result and emits the signal the views observe. The outline, signatures and form each
 * wait for one Id, so asking again makes an older reply be ignored. Attachment lists and outline
 * branches wait in sets of Ids.
 */
#include "explorer/preview/preview_document.h"

#include "explorer/service/document_service.h"

#include <algorithm>
#include <utility>

namespace explorer {

TDocumentAsker ServiceAsker(TDocumentService &service)
{
    TDocumentAsker asker;
    // Each lambda holds a reference to service, so the asker must not outlive it.
    asker.ask = [&service](TDocumentAsk ask) { return service.Ask(std::move(ask)); };
    asker.clear = [&service](std::optional<foundation::DocumentRequestKind> kind) {
        if (kind)
            service.ClearPending(*kind);
        else
            service.ClearPending();
    };
    asker.forgetFile = [&service](const std::string &file) { service.ForgetFile(file); };
    return asker;
}

TPreviewDocument::TPreviewDocument(TDocumentAsker asker, std::function<std::string(const std::string &file)> password,
                                   QObject *parent)
    : QObject(parent), asker_(std::move(asker)), password_(std::move(password)), find_(new TPreviewFind(*this, this))
{
}

// With no password function or no file shown, a request carries an empty password.
std::string TPreviewDocument::Password() const { return password_ && !file_.empty() ? password_(file_) : std::string(); }

// Each request names the file and password at the moment it is sent, and Replied later compares
// the reply's file and version with the current ones.
std::uint64_t TPreviewDocument::ask(TDocumentKind what) { return asker_.ask({file_, Password(), std::move(what)}); }

void TPreviewDocument::Open(const std::string &file, TFileVersion version)
{
    // Forget runs first, so the previous file's pending requests are cleared and its state is gone
    // before the new file and version are taken.
    Forget();
    file_ = file;
    version_ = version;
}

void TPreviewDocument::SetPdf(int pages, bool countUnknown)
{
    pageCount_ = pages;
    countUnknown_ = countUnknown;
    // The page shown starts at 1 when there are pages, else 0. For example, SetPdf(0, true) leaves
    // page 0, while countUnknown still lets AskOutline ask.
    currentPage_ = pages > 0 ? 1 : 0;
}

void TPreviewDocument::AskParts(const std::string &trustFolder)
{
    // Attachment lists wait in a set, so repeated AskParts calls keep every Id awaited, while the
    // form waits only for the latest Id.
    attachmentsAsked_.insert(ask(TAskAttachments{}));
    formAsked_ = ask(TAskForm{});
    AskSignatures(trustFolder);
}

void TPreviewDocument::Forget()
{
    if (asker_.clear) asker_.clear(std::nullopt);
    file_.clear();
    version_ = {};
    pageCount_ = currentPage_ = 0;
    countUnknown_ = passwordMissing_ = false;
    words_.clear();
    links_.reset();
    find_->DocumentForgotten();
    outlineAsked_ = signaturesAsked_ = formAsked_ = 0;
    branchesAsked_.clear();
    attachmentsAsked_.clear();
    signatures_ = {};
    formValues_.Set({});
    attachments_.clear();
    invoice_.reset();
    // Emitted after every field is reset, so observers see the emptied state.
    emit forgotten();
}

void TPreviewDocument::SetCurrentPage(int page)
{
    if (page == currentPage_) return;
    currentPage_ = page;
    // Links belong to one page, so they are dropped whenever the page changes. Setting the same
    // page again changes and emits nothing.
    links_.reset();
    emit currentPageChanged(page);
}

void TPreviewDocument::Replied(const TDocumentReply &reply)
{
    // A save is told whatever is shown now: the user asked for it.
    if (reply.As<TAskFormSave>()) {
        emit formSaved(reply);
        return;
    }
    // The preview moved on, or the file changed since it was read: it was asked for anew.
    if (file_.empty() || reply.PDFFileName != file_ || reply.Version != version_) {
        // Bytes written to a file for a stale reply are removed here, since no view will take
        // them.
        if (const TAskAttachment *bytes = reply.As<TAskAttachment>(); bytes && !bytes->File.empty() && asker_.forgetFile)
            asker_.forgetFile(bytes->File);
        return;
    }
    if (const TAskWords *got = reply.As<TAskWords>()) {
        words(*got);
    } else if (const TAskLinks *links = reply.As<TAskLinks>()) {
        // Failed replies, and links for a page other than the one now shown, are dropped.
        if (!reply.Ok() || links->Links.page != currentPage_) return;
        links_ = links->Links;
        emit linksArrived();
    } else if (const TAskAttachments *list = reply.As<TAskAttachments>()) {
        // Only an awaited list is taken. Erasing its Id makes a repeated reply with that Id be
        // ignored, and a failed reply shows as an empty list.
        if (!attachmentsAsked_.erase(reply.Id)) return;
        attachments_ = reply.Ok() ? list->List : std::vector<foundation::AttachmentInfo>();
        emit attachmentsArrived(attachments_);
    } else if (reply.As<TAskAttachment>()) {
        // Attachment bytes pass on without an Id check here; their receiver matches them against
        // its own asks.
        emit attachmentArrived(reply);
    } else if (const TAskOutline *got = reply.As<TAskOutline>()) {
        outline(reply, *got);
    } else if (const TAskSignatures *checked = reply.As<TAskSignatures>()) {
        // Only the latest signature request counts, and an older one's reply is dropped.
        if (reply.Id != signaturesAsked_) return;
        signaturesAsked_ = 0;
        // No answer says nothing of the file's signatures: the line stays away rather than alarm
        // over every file while Pelmora is gone.
        if (!reply.Ok()) return;
        signatures_ = checked->Signatures;
        emit signaturesArrived(signatures_);
    } else if (const TAskThumbnail *thumbnail = reply.As<TAskThumbnail>()) {
        // A failed thumbnail emits nothing.
        if (reply.Ok()) emit thumbnailArrived(thumbnail->Page, thumbnail->Picture);
    } else if (const TAskForm *form = reply.As<TAskForm>()) {
        if (reply.Id != formAsked_) return;
        formAsked_ = 0;
        // A PDF whose form cannot be read is shown without one: its page is what matters.
        formValues_.Set(reply.Ok() ? form->Form : foundation::DocumentForm{});
        emit formArrived(formValues_.Form());
    }
}

void TPreviewDocument::words(const TAskWords &got)
{
    // Words are kept by page number. emplace leaves words already stored for a page in place, and
    // the find searches the new pages before wordsArrived tells the views.
    for (const foundation::PageWords &page : got.Pages) words_.emplace(page.page, page);
    find_->WordsArrived(got.Pages);
    emit wordsArrived(got.Pages);
}

void TPreviewDocument::outline(const TDocumentReply &reply, const TAskOutline &got)
{
    // Branch Ids are checked first. The request carried the entry plus one, so subtracting one
    // gives the entry back; for example, entry 0 was sent as Branch 1.
    if (branchesAsked_.erase(reply.Id)) {
        if (reply.Ok()) emit branchArrived(got.Branch - 1, got.Outline);
        return;
    }
    if (reply.Id != outlineAsked_) return;
    outlineAsked_ = 0;
    if (reply.Ok())
        emit outlineArrived(got.Outline);
    else
        emit outlineFailed(QStringLiteral("Das Inhaltsverzeichnis ist nicht lesbar: ") + QString::fromStdString(FailureText(reply)));
}

void TPreviewDocument::AskPageText(int page)
{
    // Words are asked only for a page not yet read. Links are asked every time, since a page
    // change drops them.
    if (!Words(page)) AskWords(page, page);
    ask(TAskLinks{.Page = page, .Links = {}});
}

void TPreviewDocument::AskWords(int first, int last)
{
    // A last below first is raised to first, so AskWords(5, 3) asks for page 5 alone.
    ask(TAskWords{.First = first, .Last = std::max(first, last), .Pages = {}});
}

const foundation::PageWords *TPreviewDocument::Words(int page) const
{
    const auto known = words_.find(page);
    return known == words_.end() ? nullptr : &known->second;
}

void TPreviewDocument::AskOutline()
{
    // Nothing is asked for a file without pages unless its count is unknown. Clearing the branch
    // Ids makes replies to earlier branch asks be ignored.
    if (pageCount_ < 1 && !countUnknown_) return;
    branchesAsked_.clear();
    outlineAsked_ = ask(TAskOutline{});
    emit outlineReading();
}

void TPreviewDocument::AskBranch(int entry)
{
    branchesAsked_.insert(ask(TAskOutline{.Branch = entry + 1, .Outline = {}}));
}

void TPreviewDocument::AskSignatures(const std::string &trustFolder)
{
    signaturesAsked_ = ask(TAskSignatures{.TrustFolder = trustFolder, .Signatures = {}});
}

void TPreviewDocument::SaveForm(const foundation::FormSave &save) { ask(TAskFormSave{.Save = save, .Saved = {}}); }

// The caller keeps this Id to recognise the bytes when attachmentArrived brings a reply with it.
std::uint64_t TPreviewDocument::AskAttachment(int index) { return ask(TAskAttachment{.Index = index, .File = {}}); }

void TPreviewDocument::AskThumbnail(int page, int size)
{
    ask(TAskThumbnail{.Page = page, .Size = size, .Picture = {}});
}

void TPreviewDocument::ClearThumbnails()
{
    // Only pending thumbnail requests are dropped; other kinds keep waiting.
    if (asker_.clear) asker_.clear(foundation::DocumentRequestKind::Thumbnail);
}

void TPreviewDocument::StopReading()
{
    if (asker_.clear) asker_.clear(foundation::DocumentRequestKind::Words);
}

void TPreviewDocument::SetInvoice(const TInvoiceReading &reading)
{
    // Stored as well as emitted, so a view that looks later still finds it through Invoice().
    invoice_ = reading;
    emit invoiceRead(reading);
}

}  // namespace explorer
