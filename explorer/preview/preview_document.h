#pragma once

#include "explorer/invoice/invoice_reading.h"
#include "explorer/preview/form_values.h"
#include "explorer/preview/page_text.h"
#include "explorer/preview/preview_find.h"
#include "explorer/service/document_service_kinds.h"
#include "explorer/service/file_version.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The document the preview shows, apart from every widget: which file in which version, its pages,
// whether a password is missing, the words read of its pages, the links of the page shown, its
// outline, attachments, signatures, form and invoice, and the find over its words. It asks the
// render server through its asker and tells its observers what changed; the views (page bar, page
// view, strip, continuous pages, outline, find bar, hit list, text layer, signatures, form, invoice
// view) hold only how they show it. Every reply of the document service comes here first: one
// dropped for a file the preview moved away from, or for an older state of the file, reaches no view.
namespace explorer {

// How the document reaches the render server: the document service in the program, a recorder in
// tests that hand the replies in themselves.
struct TDocumentAsker {
    // Sends a request; its Id, the reply's.
    std::function<std::uint64_t(TDocumentAsk ask)> ask;
    // Drops the waiting requests of a kind; nothing: every kind but a form's save.
    std::function<void(std::optional<foundation::DocumentRequestKind> kind)> clear;
    // Removes an attachment's file once it is used.
    std::function<void(const std::string &file)> forgetFile;
};

class TDocumentService;
TDocumentAsker ServiceAsker(TDocumentService &service);

class TPreviewDocument : public QObject, public TFindPages {
    Q_OBJECT
public:
    // password: the password kept for a file; empty when none.
    TPreviewDocument(TDocumentAsker asker, std::function<std::string(const std::string &file)> password,
                     QObject *parent = nullptr);

    // The file shown now (a PDF or not) in the version read; a folder or nothing: empty. Nothing
    // of the file shown before stays.
    void Open(const std::string &file, TFileVersion version);
    // A PDF of pages pages (countUnknown: counted too slowly, one page assumed).
    void SetPdf(int pages, bool countUnknown);
    // Asks for the PDF's attachments, form and signatures (checked with the user's trusted
    // certificates in trustFolder); the pane asks once its page is asked for, so the page goes first.
    void AskParts(const std::string &trustFolder);
    // Nothing of the file stays, the find's query neither.
    void Forget();
    const std::string &File() const { return file_; }
    const TFileVersion &Version() const { return version_; }
    int PageCount() const override { return pageCount_; }
    bool CountUnknown() const { return countUnknown_; }
    // The password a request for the file carries.
    std::string Password() const;
    // The file is encrypted and no password opened it.
    bool PasswordMissing() const { return passwordMissing_; }
    void SetPasswordMissing(bool missing) { passwordMissing_ = missing; }
    // The page shown (0: none); its words and links are the text layer's.
    int CurrentPage() const override { return currentPage_; }
    void SetCurrentPage(int page);

    // A reply of the document service.
    void Replied(const TDocumentReply &reply);

    // Words and links.
    void AskPageText(int page);
    void AskWords(int first, int last) override;
    const foundation::PageWords *Words(int page) const override;
    // The links of the page shown, when they arrived.
    const std::optional<foundation::PageLinks> &Links() const { return links_; }

    // The pages whose words arrived.
    int PagesRead() const override { return static_cast<int>(words_.size()); }
    // The find over the words.
    TPreviewFind &Find() const { return *find_; }

    // The outline: the whole (once), and a closed branch's targets.
    void AskOutline();
    void AskBranch(int entry);
    bool OutlineAsked() const { return outlineAsked_ != 0; }
    // The signatures, checked with the user's trusted certificates.
    void AskSignatures(const std::string &trustFolder);
    bool SignaturesAsked() const { return signaturesAsked_ != 0; }
    const foundation::DocumentSignatures &Signatures() const { return signatures_; }
    // The form's fields with the values typed into them until saved; the form layer edits them.
    TFormValues &FormValues() { return formValues_; }
    const TFormValues &FormValues() const { return formValues_; }
    // The form's values written as save says; told by formSaved whatever is shown then.
    void SaveForm(const foundation::FormSave &save);
    // An attachment's bytes; the Id their reply comes with (attachmentArrived).
    std::uint64_t AskAttachment(int index);
    const std::vector<foundation::AttachmentInfo> &Attachments() const { return attachments_; }
    // A page's picture of size pixels (the page strip's).
    void AskThumbnail(int page, int size);
    void ClearThumbnails();
    // The e-invoice the file is or carries, once read.
    void SetInvoice(const TInvoiceReading &reading);
    const std::optional<TInvoiceReading> &Invoice() const { return invoice_; }
    // Stops reading words for the find ("Abbrechen" of the hit list).
    void StopReading() override;

signals:
    void forgotten();
    void currentPageChanged(int page);
    // Words of pages arrived (the find has searched them already).
    void wordsArrived(const std::vector<foundation::PageWords> &pages);
    void linksArrived();
    void outlineReading();
    void outlineArrived(const foundation::DocumentOutline &outline);
    void outlineFailed(const QString &why);
    void branchArrived(int entry, const foundation::DocumentOutline &below);
    void signaturesArrived(const foundation::DocumentSignatures &signatures);
    void formArrived(const foundation::DocumentForm &form);
    void formSaved(const explorer::TDocumentReply &reply);
    void attachmentsArrived(const std::vector<foundation::AttachmentInfo> &attachments);
    void attachmentArrived(const explorer::TDocumentReply &reply);
    void thumbnailArrived(int page, const QImage &picture);
    void invoiceRead(const explorer::TInvoiceReading &reading);

private:
    std::uint64_t ask(TDocumentKind what);
    // Each kind's reply, for the file shown now.
    void words(const TAskWords &words);
    void outline(const TDocumentReply &reply, const TAskOutline &outline);

    TDocumentAsker asker_;
    std::function<std::string(const std::string &file)> password_;
    std::string file_;
    TFileVersion version_;
    int pageCount_ = 0;
    bool countUnknown_ = false;
    bool passwordMissing_ = false;
    int currentPage_ = 0;
    std::map<int, foundation::PageWords> words_;
    std::optional<foundation::PageLinks> links_;
    TPreviewFind *find_;  // a child
    std::uint64_t outlineAsked_ = 0;
    std::set<std::uint64_t> branchesAsked_;
    std::uint64_t signaturesAsked_ = 0;
    foundation::DocumentSignatures signatures_;
    std::uint64_t formAsked_ = 0;
    TFormValues formValues_;
    std::set<std::uint64_t> attachmentsAsked_;
    std::vector<foundation::AttachmentInfo> attachments_;
    std::optional<TInvoiceReading> invoice_;
};

}  // namespace explorer
