#pragma once

#include "foundation/render_protocol.h"
#include "ui/html_label.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <string>

// What the preview says instead of a page: the reasons a file shows none, in the pane's words,
// the label that shows them with their links, and the picture a page that failed becomes.
namespace explorer {

// The anchors of the message label: the open link and the link that asks for the password.
inline constexpr const char *kOpenHref = "x";
inline constexpr const char *kPasswordHref = "pw";

// The no-preview message with its open link, and the same with a reason.
QString NoPreviewMessage();
QString EncryptedPreviewMessage();
QString NotPdfPreviewMessage();
QString DamagedPreviewMessage();
QString UnsupportedEncryptionPreviewMessage(const QString &encryptionName);

// The words for a page the server could not render, chosen by the failure's kind (error: the
// server's text, for a kind without words of its own).
QString PageFailureText(foundation::RenderFailure kind, const std::string &error);

// A white page of size with the reason a page failed on it in red (the size of the page it stands for).
QImage RenderErrorPicture(QSize size, const QString &text);

// A mini-HTML label that reports its clicks itself, with the anchor under the pointer ("x" and the
// like; empty beside the links), instead of handing links to the shell as the plain label does.
// A click is a release over the label, so a dialog it opens does not steal a button still down.
class TMessageLabel : public ui::TSBHTM {
public:
    using TSBHTM::TSBHTM;
    std::function<void(const QString &href)> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

}  // namespace explorer
