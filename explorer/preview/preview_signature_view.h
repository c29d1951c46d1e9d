#pragma once

#include "explorer/preview/preview_context.h"

#include <QObject>
#include <QPointer>

class QSplitter;

// A signed PDF's signatures: the line above the page with the verdict, whose "Signaturen" opens the
// panel beside the page; the render server checks them for each PDF shown. From the panel: the
// revision a signature covers, read-only in a window of its own from a private copy (it closes,
// and the copy goes, when the preview moves on), and the trust in a signature's certificate given
// or taken back, the file checked again after.
namespace explorer {

class TPreviewSignatureLine;
class TPreviewSignaturePanel;
class TSignedVersionWindow;

class TPreviewSignatureView : public QObject {
    Q_OBJECT
public:
    // The panel goes into split beside page.
    TPreviewSignatureView(TPreviewContext &context, QSplitter &split, QWidget &page);
    ~TPreviewSignatureView() override;

    TPreviewSignatureLine *Line() const { return line_; }
    TPreviewSignaturePanel *Panel() const { return panel_; }
    // The revision the signature (0-based) covers.
    void ShowSignedVersion(int signature);
    TSignedVersionWindow *SignedVersion() const;
    // "Zertifikat vertrauen…": the signature's chain's top certificate shown with the warning that
    // it comes from the file; after a yes it goes into the user's trust folder and the file is
    // checked again.
    void TrustCertificate(int signature);

private:
    void distrust(int signature);
    void request();
    // The panel as wide as its rows need, within the page's room.
    void fitPanel();

    TPreviewContext &context_;
    QSplitter &split_;
    QWidget &page_;
    TPreviewSignatureLine *line_ = nullptr;
    TPreviewSignaturePanel *panel_ = nullptr;
    QPointer<TSignedVersionWindow> signedVersion_;
};

}  // namespace explorer
