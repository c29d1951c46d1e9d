// The preview pane's signatures: the line above the page, the panel beside it, their request and
// the window of the signed revision.
#include "explorer/preview/preview_pane.h"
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

// Needs split_ and document_ to exist: it adds the panel to split_ and connects to document_'s
// signals.
void TPreviewPane::buildSignatures()
{
    signatureLine_ = new TPreviewSignatureLine(this);
    signaturePanel_ = new TPreviewSignaturePanel(this);
    signaturePanel_->hide();
    split_->addWidget(signaturePanel_);
    // A stretch of 0 keeps the panel out of the share of any extra width, so it stays at the width
    // set by fitSignaturePanel.
    split_->setStretchFactor(split_->indexOf(signaturePanel_), 0);
    // The sizes are fitted only when the panel opens; closing it just hides it.
    connect(signatureLine_->PanelButton(), &QToolButton::toggled, this, [this](bool open) {
        signaturePanel_->setVisible(open);
        if (open) fitSignaturePanel();
    });
    // Each check result refills both the line and the panel, and an open panel is refitted because
    // its rows may need a different width.
    connect(document_, &TPreviewDocument::signaturesArrived, this, [this](const foundation::DocumentSignatures &checked) {
        signatureLine_->Show(checked);
        signaturePanel_->SetSignatures(checked);
        if (signaturePanel_->isVisible()) fitSignaturePanel();
    });
    // The document forgotten: its signatures and signed revision go with it.
    connect(document_, &TPreviewDocument::forgotten, this, [this] {
        signatureLine_->Clear();
        signaturePanel_->Clear();
        signaturePanel_->hide();
        delete signedVersion_;
    });
    connect(signaturePanel_, &TPreviewSignaturePanel::fieldChosen, this, &TPreviewPane::ShowPage);
    connect(signaturePanel_, &TPreviewSignaturePanel::signedVersionAsked, this, &TPreviewPane::ShowSignedVersion);
    connect(signaturePanel_, &TPreviewSignaturePanel::trustAsked, this, &TPreviewPane::TrustSignatureCertificate);
    // The index is checked against the panel's current list, which may have been replaced since
    // the row was clicked. A failure reason goes to the status line HTML-escaped; on success the
    // signatures are checked again so the rows show the changed trust.
    connect(signaturePanel_, &TPreviewSignaturePanel::distrustAsked, this, [this](int signature) {
        const auto &all = signaturePanel_->Signatures().signatures;
        if (signature < 0 || std::size_t(signature) >= all.size()) return;
        QString why;
        if (!DistrustSignatureAnchor(all[std::size_t(signature)].anchor, why)) {
            status(ui::HtmlQuote(why));
            return;
        }
        requestSignatures();
    });
}

void TPreviewPane::fitSignaturePanel()
{
    // The width the rows need, taken from the page's room within the preview pane (the list
    // beside the pane keeps its width); the page keeps a third of the pane at least.
    QList<int> sizes = split_->sizes();
    // The panel was appended at the splitter's end and the page cell is stack_; only these two
    // cells change size.
    const int panel = split_->indexOf(signaturePanel_), page = split_->indexOf(stack_);
    const int room = sizes[page] + sizes[panel];
    // The page keeps at least the larger of a third of the room and 200. Example: with a room of
    // 900 the page keeps 300, so the panel may take up to 600, and a NeededWidth of 450 gives 450.
    const int wanted = std::min(signaturePanel_->NeededWidth(), room - std::max(room / 3, 200));
    // The floor of min(room / 3, 240) overrides the cap above. Example: with a room of 600 the
    // panel gets at least 200, even if its rows need less.
    sizes[panel] = std::max(wanted, std::min(room / 3, 240));
    // Clamped at zero in case the panel's floor ever exceeds the room.
    sizes[page] = std::max(0, room - sizes[panel]);
    split_->setSizes(sizes);
}

// A refusal is shown before any question. Otherwise the user confirms, the anchor is trusted, and
// the signatures are checked again.
void TPreviewPane::TrustSignatureCertificate(int signature)
{
    const auto &all = signaturePanel_->Signatures().signatures;
    if (signature < 0 || std::size_t(signature) >= all.size()) return;
    const foundation::SignatureAnchor anchor = all[std::size_t(signature)].anchor;
    // A nonempty refusal text ends the request before the confirmation dialog appears.
    if (const QString refusal = SignatureAnchorRefusal(anchor); !refusal.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Zertifikat vertrauen"), refusal);
        return;
    }
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Zertifikat vertrauen"),
                    QStringLiteral("Diesem Zertifikat künftig vertrauen?"), QMessageBox::Yes | QMessageBox::No, this);
    // Plain text keeps the subject and issuer, which come from the file, from being read as rich
    // text.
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
        status(ui::HtmlQuote(why));
        return;
    }
    requestSignatures();
}

// Every trust change ends here, so the document checks its signatures again against the current
// trust settings.
void TPreviewPane::requestSignatures()
{
    // Read for every request, so that a folder named in the settings counts from the next file on.
    document_->AskSignatures(foundation::ReadUserModeString(kSignatureTrustFolderKey, ""));
}

TSignedVersionWindow *TPreviewPane::SignedVersion() const { return signedVersion_; }

// Copies the file up to the signature's signedEnd into a temporary file and opens it in a window
// of its own; a failed copy only reports its reason.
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
    // Only one signed-revision window exists at a time; the one before is deleted first.
    delete signedVersion_;
    const QString title = QStringLiteral("Signierte Fassung – %1 (Revision %2 von %3)")
                              .arg(QFileInfo(lastPath_).fileName())
                              .arg(s.revision)
                              .arg(s.revisions);
    // The window takes ownership of the temporary copy.
    signedVersion_ = new TSignedVersionWindow(std::move(copy), title, this);
    // The window deletes itself when closed, together with the copy it owns.
    signedVersion_->setAttribute(Qt::WA_DeleteOnClose);
    signedVersion_->show();
}

}  // namespace explorer
