#pragma once

#include "explorer/preview/signature_trust_folder.h"
#include "foundation/document_signatures.h"

#include <QWidget>

class QFontMetrics;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// A signed PDF in the preview: the line above the page with the verdict, and the panel beside the
// page that lists each signature with its signer, time, reason, place, each part of the check, the
// certificate chain and what changed after signing. Both show what Pelmora checked and decide
// nothing themselves; their pane hands them the reply.
namespace explorer {

// The text cut after the last whole word that fits width with " …"; inside a word only when not
// even the first fits.
QString ElideAtWordEnd(const QFontMetrics &fm, const QString &text, int width);

class TPreviewSignatureLine : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewSignatureLine(QWidget *parent);

    // Shown while the file has signatures (or they could not be checked); hidden otherwise.
    void Show(const foundation::DocumentSignatures &signatures);
    void Clear();

    QLabel *Text() const { return text_; }
    // "Signaturen": opens and closes the panel (checked while it is open).
    QToolButton *PanelButton() const { return button_; }

private:
    QLabel *text_ = nullptr;
    QToolButton *button_ = nullptr;
};

class TPreviewSignaturePanel : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewSignaturePanel(QWidget *parent);

    static constexpr const char *kShowSigned = "Signierte Fassung anzeigen";
    static constexpr const char *kRevocation = "Sperrstatus nicht geprüft";

    // One top-level row per signature ("Signatur 1" and its signer), the verdict ("Ergebnis") and
    // the details under it.
    void SetSignatures(const foundation::DocumentSignatures &signatures);
    void Clear();
    const foundation::DocumentSignatures &Signatures() const { return signatures_; }

    QTreeWidget *Tree() const { return tree_; }
    // The width the rows need to show every name and value whole (a narrower panel elides values
    // at a word end, whole in their tip).
    int NeededWidth() const;
    // The menu of a signature's rows: "Zertifikat vertrauen…" (or "Vertrauen entziehen" when its
    // chain's top certificate is trusted already).
    static constexpr const char *kTrust = "Zertifikat vertrauen…";
    static constexpr const char *kDistrust = "Vertrauen entziehen";
    QMenu *MenuFor(int signature);
    // Shows the revision the chosen signature (else the first) covers.
    QPushButton *ShowSignedButton() const { return showSigned_; }
    // The signature a row belongs to (0-based), -1 for none.
    int SignatureOf(QTreeWidgetItem *item) const;

signals:
    // A signature was clicked: its field's page (1-based).
    void fieldChosen(int page);
    // "Signierte Fassung anzeigen" for the signature (0-based).
    void signedVersionAsked(int signature);
    // "Zertifikat vertrauen…" and "Vertrauen entziehen" for the signature (0-based).
    void trustAsked(int signature);
    void distrustAsked(int signature);

private:
    int current() const;

    QTreeWidget *tree_ = nullptr;
    QLabel *note_ = nullptr;
    QPushButton *showSigned_ = nullptr;
    QMenu *menu_ = nullptr;
    foundation::DocumentSignatures signatures_;
};

}  // namespace explorer
