// The preview pane's signatures: the line above the page, the panel beside it, their request and
// the window of the signed revision.
#include "explorer/preview/preview_pane.h"
#include "explorer/preview/preview_signatures.h"
#include "explorer/preview/signed_version_window.h"
#include "foundation/user_mode.h"
#include "platform/folders.h"
#include "platform/qt/qstr.h"
#include "ui/html_escape.h"

#include <QFileInfo>
#include <QSplitter>
#include <QTemporaryFile>
#include <QToolButton>

#include <algorithm>

namespace explorer {

void TPreviewPane::buildSignatures()
{
    signatureLine_ = new TPreviewSignatureLine(this);
    signaturePanel_ = new TPreviewSignaturePanel(this);
    signaturePanel_->hide();
    split_->addWidget(signaturePanel_);
    split_->setStretchFactor(split_->indexOf(signaturePanel_), 0);
    connect(signatureLine_->PanelButton(), &QToolButton::toggled, this, [this](bool open) {
        signaturePanel_->setVisible(open);
        if (!open) return;
        // A third of the pane at most, taken from the page's room as the hit list's.
        QList<int> sizes = split_->sizes();
        const int panel = split_->indexOf(signaturePanel_), page = split_->indexOf(stack_);
        sizes[panel] = std::min(360, width() / 3);
        sizes[page] = std::max(0, sizes[page] - sizes[panel]);
        split_->setSizes(sizes);
    });
    connect(signaturePanel_, &TPreviewSignaturePanel::fieldChosen, this, &TPreviewPane::ShowPage);
    connect(signaturePanel_, &TPreviewSignaturePanel::signedVersionAsked, this, &TPreviewPane::ShowSignedVersion);
}

void TPreviewPane::requestSignatures(const std::string &file)
{
    // Read for every request, so that a folder named in the settings counts from the next file on.
    const std::string folder = foundation::ReadUserModeString(kSignatureTrustFolderKey, "");
    signaturesAsked_ = documents_->RequestSignatures(file, folder, password());
}

void TPreviewPane::signaturesArrived(const TDocumentReply &reply)
{
    // An empty reply: the document is forgotten, and with it its signatures and signed revision.
    if (reply.Id == 0) {
        signaturesAsked_ = 0;
        signatureLine_->Clear();
        signaturePanel_->Clear();
        signaturePanel_->hide();
        delete signedVersion_;
        return;
    }
    if (reply.Id != signaturesAsked_) return;
    signaturesAsked_ = 0;
    // No answer says nothing of the file's signatures: the line stays away rather than alarm over
    // every file while Pelmora is gone.
    if (!reply.Ok) return;
    signatureLine_->Show(reply.Signatures);
    signaturePanel_->SetSignatures(reply.Signatures);
}

TSignedVersionWindow *TPreviewPane::SignedVersion() const { return signedVersion_; }

void TPreviewPane::ShowSignedVersion(int signature)
{
    const auto &all = signaturePanel_->Signatures().signatures;
    if (signature < 0 || std::size_t(signature) >= all.size()) return;
    const foundation::DocumentSignature &s = all[std::size_t(signature)];
    QString why;
    std::unique_ptr<QTemporaryFile> copy =
        SignedRevisionCopy(platform::toStdString(lastPath_), s.signedEnd, platform::SystemTempFolder(), why);
    if (!copy) {
        status(ui::HtmlQuote(why));
        return;
    }
    delete signedVersion_;
    const QString title = QStringLiteral("Signierte Fassung – %1 (Revision %2 von %3)")
                              .arg(QFileInfo(lastPath_).fileName())
                              .arg(s.revision)
                              .arg(s.revisions);
    signedVersion_ = new TSignedVersionWindow(std::move(copy), title, this);
    signedVersion_->setAttribute(Qt::WA_DeleteOnClose);
    signedVersion_->show();
}

}  // namespace explorer
