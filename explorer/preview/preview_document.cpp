#include "explorer/preview/preview_document.h"

#include "explorer/service/document_service.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace explorer {

TDocumentAsker ServiceAsker(TDocumentService &service)
{
    TDocumentAsker asker;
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

TFindQuery FindQueryOf(const QString &typed)
{
    const QString shown = typed.simplified();
    return {shown, FoldGerman(shown), search::TermsToMark(shown.toStdString())};
}

TFindQuery FindQueryOf(const search::TSearchQuery &query, const QString &typed)
{
    const QString shown = typed.simplified();
    return {shown, FoldGerman(shown), query.terms};
}

TPreviewDocument::TPreviewDocument(TDocumentAsker asker, std::function<std::string(const std::string &file)> password,
                                   QObject *parent)
    : QObject(parent), asker_(std::move(asker)), password_(std::move(password))
{
}

std::string TPreviewDocument::Password() const { return password_ && !file_.empty() ? password_(file_) : std::string(); }

std::uint64_t TPreviewDocument::ask(TDocumentKind what) { return asker_.ask({file_, Password(), std::move(what)}); }

void TPreviewDocument::Open(const std::string &file, TFileVersion version)
{
    Forget();
    file_ = file;
    version_ = version;
}

void TPreviewDocument::SetPdf(int pages, bool countUnknown, const std::string &trustFolder)
{
    pageCount_ = pages;
    countUnknown_ = countUnknown;
    currentPage_ = pages > 0 ? 1 : 0;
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
    clearFind();
    find_ = {};
    outlineAsked_ = signaturesAsked_ = formAsked_ = 0;
    branchesAsked_.clear();
    attachmentsAsked_.clear();
    signatures_ = {};
    attachments_.clear();
    invoice_.reset();
    emit forgotten();
}

void TPreviewDocument::SetCurrentPage(int page)
{
    if (page == currentPage_) return;
    currentPage_ = page;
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
        if (const TAskAttachment *bytes = reply.As<TAskAttachment>(); bytes && !bytes->File.empty() && asker_.forgetFile)
            asker_.forgetFile(bytes->File);
        return;
    }
    if (const TAskWords *got = reply.As<TAskWords>()) {
        words(*got);
    } else if (const TAskLinks *links = reply.As<TAskLinks>()) {
        if (!reply.Ok() || links->Links.page != currentPage_) return;
        links_ = links->Links;
        emit linksArrived();
    } else if (const TAskAttachments *list = reply.As<TAskAttachments>()) {
        if (!attachmentsAsked_.erase(reply.Id)) return;
        attachments_ = reply.Ok() ? list->List : std::vector<foundation::AttachmentInfo>();
        emit attachmentsArrived(attachments_);
    } else if (reply.As<TAskAttachment>()) {
        emit attachmentArrived(reply);
    } else if (const TAskOutline *got = reply.As<TAskOutline>()) {
        outline(reply, *got);
    } else if (const TAskSignatures *checked = reply.As<TAskSignatures>()) {
        if (reply.Id != signaturesAsked_) return;
        signaturesAsked_ = 0;
        // No answer says nothing of the file's signatures: the line stays away rather than alarm
        // over every file while Pelmora is gone.
        if (!reply.Ok()) return;
        signatures_ = checked->Signatures;
        emit signaturesArrived(signatures_);
    } else if (const TAskThumbnail *thumbnail = reply.As<TAskThumbnail>()) {
        if (reply.Ok()) emit thumbnailArrived(thumbnail->Page, thumbnail->Picture);
    } else if (const TAskForm *form = reply.As<TAskForm>()) {
        if (reply.Id != formAsked_) return;
        formAsked_ = 0;
        // A PDF whose form cannot be read is shown without one: its page is what matters.
        emit formArrived(reply.Ok() ? form->Form : foundation::DocumentForm{});
    }
}

void TPreviewDocument::words(const TAskWords &got)
{
    for (const foundation::PageWords &page : got.Pages) {
        if (Finding()) hitsOf(page);
        words_.emplace(page.page, page);
    }
    if (Finding()) {
        resolve();
        emit findChanged();
    }
    emit wordsArrived(got.Pages);
}

void TPreviewDocument::outline(const TDocumentReply &reply, const TAskOutline &got)
{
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
    if (!Words(page)) AskWords(page, page);
    ask(TAskLinks{.Page = page});
}

void TPreviewDocument::AskWords(int first, int last) { ask(TAskWords{.First = first, .Last = std::max(first, last)}); }

const foundation::PageWords *TPreviewDocument::Words(int page) const
{
    const auto known = words_.find(page);
    return known == words_.end() ? nullptr : &known->second;
}

void TPreviewDocument::clearFind()
{
    hits_.clear();
    hitPage_ = 0;
    hitIndex_ = -1;
    pending_ = 0;
}

void TPreviewDocument::Find(const TFindQuery &query)
{
    if (query.Empty() || pageCount_ < 1) return;
    find_ = query;
    clearFind();
    emit findStarted();
    for (const auto &[page, words] : words_) hitsOf(words);
    // The pages not yet read, from the page shown on (then from the first), in bunches that grow
    // from that page alone to the most one request takes: the first hits wait for one page's
    // words, the rest for few requests.
    const int current = std::max(1, currentPage_), count = std::max(1, pageCount_);
    int bunch = 1;
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? current : 1, to = pass == 0 ? count : current - 1;
        for (int first = from; first <= to; first += bunch, bunch = std::min(2 * bunch, foundation::MaxWordsPages)) {
            const int last = std::min(to, first + bunch - 1);
            bool known = true;
            for (int p = first; p <= last && known; ++p) known = words_.count(p) > 0;
            if (!known) AskWords(first, last);
        }
    }
    emit findChanged();
}

bool TPreviewDocument::FindStep(bool backwards)
{
    if (!Finding()) return false;
    pending_ = backwards ? -1 : 1;
    resolve();
    emit findChanged();
    return true;
}

void TPreviewDocument::ShowHit(int page, int index)
{
    const auto hits = hits_.find(page);
    if (hits == hits_.end() || index < 0 || index >= static_cast<int>(hits->second.size())) return;
    pending_ = 0;
    hitPage_ = page;
    hitIndex_ = index;
    if (page != currentPage_) emit hitPageWanted(page);
    emit findChanged();
}

void TPreviewDocument::ForgetFind()
{
    find_ = {};
    clearFind();
    emit findStarted();
    emit findChanged();
}

void TPreviewDocument::RetellFind()
{
    emit findStarted();
    for (const auto &[page, words] : words_) emit pageSearched(words, HitsOn(page));
}

std::vector<TTextHit> TPreviewDocument::HitsOn(int page) const
{
    const auto hits = hits_.find(page);
    return hits == hits_.end() ? std::vector<TTextHit>() : hits->second;
}

void TPreviewDocument::hitsOf(const foundation::PageWords &page)
{
    std::vector<TTextHit> hits = FindInWords(page, find_.terms);
    emit pageSearched(page, hits);
    if (hits.empty())
        hits_.erase(page.page);
    else
        hits_[page.page] = std::move(hits);
}

void TPreviewDocument::resolve()
{
    const int pageCount = pageCount_;
    if (pending_ == 0 || pageCount < 1) return;
    const bool back = pending_ < 0;
    // Entering a page backwards starts at its last hit.
    constexpr int kLast = std::numeric_limits<int>::max();
    const int current = std::max(1, currentPage_);
    int page = hitPage_ ? hitPage_ : current;
    int index = hitPage_ ? hitIndex_ + (back ? -1 : 1) : (back ? kLast : 0);
    // Every page once, wrapping; an unknown page on the way waits for its words.
    for (int step = 0; step <= pageCount; ++step) {
        if (words_.count(page) == 0) return;
        const auto hits = hits_.find(page);
        const int count = hits == hits_.end() ? 0 : static_cast<int>(hits->second.size());
        if (index == kLast) index = count - 1;
        if (index >= 0 && index < count) {
            pending_ = 0;
            hitPage_ = page;
            hitIndex_ = index;
            if (page != currentPage_) emit hitPageWanted(page);
            return;
        }
        page = back ? (page > 1 ? page - 1 : pageCount) : (page < pageCount ? page + 1 : 1);
        index = back ? kLast : 0;
    }
    pending_ = 0;  // no hit anywhere
}

QString TPreviewDocument::FindCount() const
{
    if (!Finding()) return {};
    int total = 0, number = 0;
    for (const auto &[page, hits] : hits_) {
        if (page < hitPage_) number += static_cast<int>(hits.size());
        total += static_cast<int>(hits.size());
    }
    const bool reading = static_cast<int>(words_.size()) < pageCount_;
    if (total == 0) return reading ? QStringLiteral("Suche …") : QStringLiteral("Nicht gefunden");
    const QString shown = hitPage_ ? QString::number(number + hitIndex_ + 1) + QStringLiteral(" von ") : QString();
    return shown + QString::number(total) + (reading ? QStringLiteral("+") : QString()) +
           (hitPage_ ? QString() : QStringLiteral(" Treffer"));
}

void TPreviewDocument::AskOutline()
{
    if (pageCount_ < 1 && !countUnknown_) return;
    branchesAsked_.clear();
    outlineAsked_ = ask(TAskOutline{});
    emit outlineReading();
}

void TPreviewDocument::AskBranch(int entry) { branchesAsked_.insert(ask(TAskOutline{.Branch = entry + 1})); }

void TPreviewDocument::AskSignatures(const std::string &trustFolder)
{
    signaturesAsked_ = ask(TAskSignatures{.TrustFolder = trustFolder});
}

void TPreviewDocument::SaveForm(const foundation::FormSave &save) { ask(TAskFormSave{.Save = save}); }

std::uint64_t TPreviewDocument::AskAttachment(int index) { return ask(TAskAttachment{.Index = index}); }

void TPreviewDocument::AskThumbnail(int page, int size) { ask(TAskThumbnail{.Page = page, .Size = size}); }

void TPreviewDocument::ClearThumbnails()
{
    if (asker_.clear) asker_.clear(foundation::DocumentRequestKind::Thumbnail);
}

void TPreviewDocument::StopReading()
{
    if (asker_.clear) asker_.clear(foundation::DocumentRequestKind::Words);
}

void TPreviewDocument::SetInvoice(const TInvoiceReading &reading)
{
    invoice_ = reading;
    emit invoiceRead(reading);
}

}  // namespace explorer
