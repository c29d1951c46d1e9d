/*
 * Builds what the preview shows in place of a page. The no-preview messages are mini-HTML built
 * from shared German reasons, each ending in an open link with href "x", and the encrypted one
 * adds the password link. PageFailureText reuses the same reasons as plain text for a page that
 * failed to render, and RenderErrorPicture paints such text red on a white image. TMessageLabel
 * turns a left-button release inside the label into OnClick with the anchor under the pointer.
 */
#include "explorer/preview/preview_messages.h"

#include "platform/qt/qstr.h"
#include "ui/handler_guard.h"
#include "ui/html_escape.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

namespace explorer {

namespace {

// Why a file shows no preview, in the words of the pane.
constexpr const char *kNoPreview = "Keine Vorschau verfügbar!";
constexpr const char *kEncryptedReason = "Die Datei ist verschlüsselt und braucht ein Kennwort.";
constexpr const char *kNotPdfReason = "Die Datei ist keine PDF-Datei.";
constexpr const char *kDamagedReason = "Die PDF-Datei ist beschädigt und kann nicht gelesen werden.";
constexpr const char *kUnsupportedReason = "Die Datei ist auf eine Art verschlüsselt, die nicht unterstützt wird";

// The handler names a person may not know, said plainly.
QString plainEncryptionName(const QString &name)
{
    // Handler names beginning with Adobe.PubSec are shown as a certificate with the name in
    // parentheses; any other name passes unchanged.
    return name.startsWith(QLatin1String("Adobe.PubSec")) ? QStringLiteral("Zertifikat (") + name + u')' : name;
}

QString withReason(const QString &reason)
{
    // The reason is inserted as given, so callers pass text that is already escaped.
    return QString::fromUtf8(kNoPreview) + QStringLiteral("<br>") + reason + QStringLiteral("<br><A href=\"x\">Datei öffnen</A>");
}

}  // namespace

// The same text as kNoPreview followed by the open link, written out in full.
QString NoPreviewMessage() { return QStringLiteral("Keine Vorschau verfügbar!<br><A href=\"x\">Datei öffnen</A>"); }

QString EncryptedPreviewMessage()
{
    return QString::fromUtf8(kNoPreview) + QStringLiteral("<br>") + QString::fromUtf8(kEncryptedReason) +
           QStringLiteral("<br><A href=\"") + QString::fromUtf8(kPasswordHref) +
           QStringLiteral("\">Kennwort eingeben</A><br><A href=\"x\">Datei öffnen</A>");
}

QString NotPdfPreviewMessage() { return withReason(QString::fromUtf8(kNotPdfReason)); }

QString DamagedPreviewMessage() { return withReason(QString::fromUtf8(kDamagedReason)); }

QString UnsupportedEncryptionPreviewMessage(const QString &encryptionName)
{
    // The handler name comes from the file, so it is quoted before it enters the HTML.
    return withReason(QString::fromUtf8(kUnsupportedReason) + QStringLiteral(": ") +
                      ui::HtmlQuote(plainEncryptionName(encryptionName)) + u'.');
}

QString PageFailureText(foundation::RenderFailure kind, const std::string &error)
{
    using F = foundation::RenderFailure;
    QString reason;
    switch (kind) {
    case F::PasswordNeeded:
    // A missing password and a wrong one give the same reason.
    case F::PasswordWrong: reason = QString::fromUtf8(kEncryptedReason); break;
    case F::NotPDF: reason = QString::fromUtf8(kNotPdfReason); break;
    case F::Damaged: reason = QString::fromUtf8(kDamagedReason); break;
    // No handler name is at hand here, so the reason just ends with a period.
    case F::EncryptionUnsupported: reason = QString::fromUtf8(kUnsupportedReason) + u'.'; break;
    case F::Other: reason = platform::toQString(error); break;
    }
    // A newline instead of <br>: unlike the messages above, this text is plain.
    return QString::fromUtf8(kNoPreview) + u'\n' + reason;
}

QImage RenderErrorPicture(QSize size, const QString &text)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 0, 0));
    // The text starts a tenth in from the left and top: on an 800x1000 page it starts at (80,100)
    // in a 720x900 box.
    const QPoint at(page.width() / 10, page.height() / 10);
    // A reason without blanks (a path) is broken anywhere rather than cut off at the edge.
    QTextOption wrap(Qt::AlignLeft | Qt::AlignTop);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(at, QSizeF(page.width() - at.x(), page.height() - at.y())), text, wrap);
    painter.end();
    return page;
}

// Accepting the press makes this label receive the matching release.
void TMessageLabel::mousePressEvent(QMouseEvent *event) { event->accept(); }

void TMessageLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label, after the pointer was dragged off, is not a click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // The anchor is hit-tested where the button was released, not where it was pressed.
    if (OnClick) ui::Guarded([&] { OnClick(HitTest(event->position().toPoint())); });
}

}  // namespace explorer
