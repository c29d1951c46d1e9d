/*
 * Shows a document's checked signatures as a line above the page and as a panel in the pane's
 * splitter, and acts on the panel's requests. Results arrive through the document's
 * signaturesArrived signal and fill both. Forgetting the document clears them and deletes the
 * signed-revision window. Trusting or distrusting a certificate changes the trust settings and
 * then asks the document to check again, so the rows are refreshed through that same signal. A
 * signed revision is cut from the shown file into a temporary copy and opened in its own window.
 */
#include "explorer/preview/preview_signature_view.h"

#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_signatures.h"
#include "explorer/preview/signature_trust_folder.h"
#include "explorer/preview/signed_version_window.h"
#include "foundation/user_mode.h"
#include "platform/control_text.h"
#include "platform/folders.h"
#include "platform/qt/qstr.h"
#include "ui/html_escape.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSplitter>
#include <QTemporaryFile>
#include <QToolButton>

#include <algorithm>

namespace explorer {

TPreviewSignatureView::TPreviewSignatureView(TPreviewContext &context, QSplitter &split, QWidget &page)
    : QObject(&context.pane), context_(context), split_(split), page_(page)
{
    TPreviewDocument &document = context_.document;
    line_ = new TPreviewSignatureLine(&context_.pane);
    panel_ = new TPreviewSignaturePanel(&context_.pane);
    panel_->hide();
    // The panel goes at the end of the splitter the owner passes in; with stretch 0 it keeps its
    // fitted width when the pane grows.
    split_.addWidget(panel_);
    split_.setStretchFactor(split_.indexOf(panel_), 0);
    // The panel is sized only when it opens; hiding it leaves the splitter's sizes as they are.
    connect(line_->PanelButton(), &QToolButton::toggled, this, [this](bool open) {
        panel_->setVisible(open);
        if (open) fitPanel();
    });
    // An open panel is refitted because the new rows may need a different width.
    connect(&document, &TPreviewDocument::signaturesArrived, this, [this](const foundation::DocumentSignatures &checked) {
        line_->Show(checked);
        panel_->SetSignatures(checked);
        if (panel_->isVisible()) fitPanel();
    });
    // The document forgotten: its signatures and signed revision go with it.
    connect(&document, &TPreviewDocument::forgotten, this, [this] {
        line_->Clear();
        panel_->Clear();
        panel_->hide();
        delete signedVersion_;
    });
    // A field's page is shown through the context, the same way as any other page request.
    connect(panel_, &TPreviewSignaturePanel::fieldChosen, this, [this](int page) { context_.showPage(page); });
    connect(panel_, &TPreviewSignaturePanel::signedVersionAsked, this, &TPreviewSignatureView::ShowSignedVersion);
    connect(panel_, &TPreviewSignaturePanel::trustAsked, this, &TPreviewSignatureView::TrustCertificate);
    connect(panel_, &TPreviewSignaturePanel::distrustAsked, this, &TPreviewSignatureView::distrust);
}

TPreviewSignatureView::~TPreviewSignatureView() = default;

TSignedVersionWindow *TPreviewSignatureView::SignedVersion() const { return signedVersion_; }

// Example: with a room of 450 the page keeps max(150, 200) = 200, so the panel may take up to 250.
// Its floor is min(150, 240) = 150, and that floor wins if the rows need less.
void TPreviewSignatureView::fitPanel()
{
    // The width the rows need, taken from the page's room within the preview pane (the list
    // beside the pane keeps its width); the page keeps a third of the pane at least.
    QList<int> sizes = split_.sizes();
    const int panel = split_.indexOf(panel_), page = split_.indexOf(&page_);
    const int room = sizes[page] + sizes[panel];
    const int wanted = std::min(panel_->NeededWidth(), room - std::max(room / 3, 200));
    sizes[panel] = std::max(wanted, std::min(room / 3, 240));
    // Clamped at zero in case the panel's floor ever exceeds the room.
    sizes[page] = std::max(0, room - sizes[panel]);
    split_.setSizes(sizes);
}

// The index is checked against the panel's current list, because a new check may have replaced the
// rows. A failure is reported HTML-escaped; on success the signatures are checked again.
void TPreviewSignatureView::distrust(int signature)
{
    const auto &all = panel_->Signatures().signatures;
    if (signature < 0 || std::size_t(signature) >= all.size()) return;
    QString why;
    if (!DistrustSignatureAnchor(all[std::size_t(signature)].anchor, why)) {
        context_.status(ui::HtmlQuote(why));
        return;
    }
    request();
}

// A nonempty refusal ends the request before any question. Otherwise the user must confirm with
// the certificate's details, and a trusted anchor leads to a new check.
void TPreviewSignatureView::TrustCertificate(int signature)
{
    const auto &all = panel_->Signatures().signatures;
    if (signature < 0 || std::size_t(signature) >= all.size()) return;
    const foundation::SignatureAnchor anchor = all[std::size_t(signature)].anchor;
    if (const QString refusal = SignatureAnchorRefusal(anchor); !refusal.isEmpty()) {
        QMessageBox::information(&context_.pane, QStringLiteral("Zertifikat vertrauen"), refusal);
        return;
    }
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Zertifikat vertrauen"),
                    QStringLiteral("Diesem Zertifikat künftig vertrauen?"), QMessageBox::Yes | QMessageBox::No,
                    &context_.pane);
    // Plain text keeps the subject and issuer from the file from being read as rich text.
    ask.setTextFormat(Qt::PlainText);
    ask.setInformativeText(
        QStringLiteral("Inhaber: %1\nAussteller: %2\nSHA-256: %3\nGültig von %4 bis %5\n\n"
                       "Das Zertifikat stammt aus der Datei selbst: wer die Datei gemacht hat, kann es gemacht haben. "
                       "Vergleichen Sie den SHA-256-Fingerabdruck auf einem anderen Weg (etwa telefonisch mit der "
                       "ausstellenden Stelle), bevor Sie ihm vertrauen.")
            .arg(QString::fromStdString(platform::VisibleControls(anchor.subject)),
                 QString::fromStdString(platform::VisibleControls(anchor.issuer)), QString::fromStdString(anchor.sha256),
                 QString::fromStdString(anchor.notBefore), QString::fromStdString(anchor.notAfter)));
    // No is the default, so pressing Enter does not trust the certificate.
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes) return;
    QString why;
    if (!TrustSignatureAnchor(anchor, why)) {
        context_.status(ui::HtmlQuote(why));
        return;
    }
    request();
}

// Both trust and distrust end here, so the rows always reflect the current trust settings.
void TPreviewSignatureView::request()
{
    // Read for every request, so that a folder named in the settings counts from the next file on.
    context_.document.AskSignatures(foundation::ReadUserModeString(kSignatureTrustFolderKey, ""));
}

void TPreviewSignatureView::ShowSignedVersion(int signature)
{
    const auto &all = panel_->Signatures().signatures;
    if (signature < 0 || std::size_t(signature) >= all.size()) return;
    const foundation::DocumentSignature &s = all[std::size_t(signature)];
    // The shown file's path is taken from the context; the copy ends at the signature's signedEnd.
    const QString path = context_.shownPath();
    QString why;
    std::unique_ptr<QTemporaryFile> copy =
        SignedRevisionCopy(platform::toStdString(path), s.signedEnd, platform::SystemTempFolder(), why);
    if (!copy) {
        context_.status(ui::HtmlQuote(why));
        return;
    }
    // Only one signed-revision window exists at a time; the one before is deleted first.
    delete signedVersion_;
    const QString title = QStringLiteral("Signierte Fassung – %1 (Revision %2 von %3)")
                              .arg(QFileInfo(path).fileName())
                              .arg(s.revision)
                              .arg(s.revisions);
    // The window takes ownership of the temporary copy and receives the context's makePreview.
    signedVersion_ = new TSignedVersionWindow(std::move(copy), title, context_.makePreview, &context_.pane);
    // The window deletes itself when closed, together with the copy it owns.
    signedVersion_->setAttribute(Qt::WA_DeleteOnClose);
    signedVersion_->show();
}

}  // namespace explorer
