/*
 * A preview line listing a PDF's attachments, with a chooser, Save and Open buttons, and an
 * invoice line underneath. Every byte request goes through host_.requestBytes, and its id is
 * stored in asks_ along with what the bytes are for. BytesArrived matches a reply by that id, then
 * saves, opens or shows the invoice, and finally tells the host to forget the delivered file.
 * ShowList must come before any button press, because act indexes attachments_ by the chooser's
 * row. Clear drops pending asks, so late replies are no longer taken.
 */
#include "explorer/preview/preview_attachments_line.h"

#include "einvoice/invoice_reader.h"
#include "explorer/files/attachment_files.h"
#include "explorer/preview/preview_invoice_line.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "ui/html_escape.h"
#include "ui/shell_services.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace explorer {

TPreviewAttachmentsLine::TPreviewAttachmentsLine(Host host, QWidget *parent) : QWidget(parent), host_(std::move(host))
{
    setObjectName(QStringLiteral("AttachmentsLine"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    names_ = new QLabel(this);
    names_->setObjectName(QStringLiteral("AttachmentNames"));
    names_->setTextFormat(Qt::PlainText);
    choice_ = new QComboBox(this);
    save_ = new QPushButton(QStringLiteral("Speichern"), this);
    open_ = new QPushButton(QStringLiteral("Öffnen"), this);
    // Clicking either button does not take the keyboard focus.
    for (QPushButton *b : {save_, open_}) b->setFocusPolicy(Qt::NoFocus);
    invoice_ = new TPreviewInvoiceLine(this);
    layout->addWidget(names_, 0, 0);
    layout->addWidget(choice_, 0, 1);
    layout->addWidget(save_, 0, 2);
    layout->addWidget(open_, 0, 3);
    layout->addWidget(invoice_, 1, 0, 1, 4);
    layout->setColumnStretch(0, 1);
    // Stays hidden until ShowList gets at least one attachment.
    hide();
    connect(save_, &QPushButton::clicked, this, [this] { act(false); });
    connect(open_, &QPushButton::clicked, this, [this] { act(true); });
}

QLabel *TPreviewAttachmentsLine::InvoiceLine() const { return invoice_; }
TPreviewInvoiceLine &TPreviewAttachmentsLine::InvoiceReader() const { return *invoice_; }

void TPreviewAttachmentsLine::Clear()
{
    attachments_.clear();
    // Replies to asks made before Clear find no entry, and BytesArrived returns false for them.
    asks_.clear();
    hide();
    invoice_->Clear();
}

void TPreviewAttachmentsLine::ShowList(const std::vector<foundation::AttachmentInfo> &attachments)
{
    attachments_ = attachments;
    choice_->clear();
    QStringList names;
    for (const foundation::AttachmentInfo &a : attachments_) {
        choice_->addItem(QString::fromStdString(a.name));
        names << QString::fromStdString(a.name);
    }
    // With a single attachment the chooser is hidden; its current row stays 0, which act then
    // uses.
    choice_->setVisible(attachments_.size() > 1);
    setVisible(!attachments_.empty());
    names_->setText(QStringLiteral("Anhänge: ") + names.join(QStringLiteral(", ")));
    // An invoice travels as XML: the few attachments the command line would read are read for one.
    std::vector<einvoice::AttachmentEntry> entries;
    for (const foundation::AttachmentInfo &a : attachments_)
        entries.push_back({a.name, a.mimeType, static_cast<long long>(a.size)});
    // Invoice candidates are requested at once, without a click; a failed reply for one of them is
    // not reported in the status line.
    for (const std::size_t i : einvoice::InvoiceCandidates(entries))
        asks_[host_.requestBytes(static_cast<int>(i))] = {Ask::Invoice, {}};
}

void TPreviewAttachmentsLine::act(bool open)
{
    // The attachments of a file changed since they were listed are listed anew first.
    if (!host_.listCurrent()) return;
    // An empty chooser reports -1, which is taken as row 0; the bound check below then refuses it
    // when the list is empty.
    const int index = std::max(0, choice_->currentIndex());
    if (index >= static_cast<int>(attachments_.size())) return;
    const QString name = QString::fromStdString(attachments_[static_cast<std::size_t>(index)].name);
    Ask what{open ? Ask::Open : Ask::Save, {}};
    if (!open) {
        // Offered beside the PDF: that is where its attachments belong, wherever Orvik was started.
        const QString proposed = host_.folder ? QDir(host_.folder()).filePath(AttachmentSaveName(name)) : AttachmentSaveName(name);
        what.target = host_.askSaveName ? host_.askSaveName(proposed)
                                        : QFileDialog::getSaveFileName(this, QStringLiteral("Anhang speichern"), proposed,
                                                                       QString(), nullptr,
                                                                       QFileDialog::DontConfirmOverwrite);
        // A cancelled dialog gives an empty name, and then nothing is requested.
        if (what.target.isEmpty()) return;
    }
    // The request's id keys the ask, so several requests can be pending at once, each answered by
    // its own reply.
    asks_[host_.requestBytes(index)] = what;
}

bool TPreviewAttachmentsLine::BytesArrived(const TDocumentReply &reply)
{
    const auto asked = asks_.find(reply.Id);
    // false tells the caller that the reply belongs to someone else.
    if (asked == asks_.end()) return false;
    const Ask what = asked->second;
    // The ask is erased before anything is done, so a repeated reply with the same id is not
    // handled twice.
    asks_.erase(asked);
    const TAskAttachment *bytes = reply.As<TAskAttachment>();
    if (!reply.Ok() || !bytes) {
        if (what.kind != Ask::Invoice) host_.status(ui::HtmlQuote(QString::fromStdString(FailureText(reply))));
        return true;
    }
    const std::string &file = bytes->File;
    // The name comes from the index the reply carries, not from the chooser's row; an index out of
    // range gives an empty name.
    const QString name = bytes->Index >= 0 && bytes->Index < static_cast<int>(attachments_.size())
                             ? QString::fromStdString(attachments_[static_cast<std::size_t>(bytes->Index)].name)
                             : QString();
    switch (what.kind) {
    case Ask::Invoice: invoice_->ShowFrom(file, name.toStdString()); break;
    case Ask::Save: {
        std::string error;
        const TSaveOutcome saved = SaveAttachment(
            file, platform::toStdString(what.target),
            [this](const QString &file) {
                return host_.ask(QStringLiteral("Die Datei <b>") + ui::HtmlQuote(file) +
                                 QStringLiteral("</b> gibt es schon.<br>Ersetzen?"));
            },
            &error);
        // Only Failed and Saved produce a status text; any other outcome shows nothing.
        if (saved == TSaveOutcome::Failed)
            host_.status(QStringLiteral("<b>Nicht gespeichert: </b>") + ui::HtmlQuote(QString::fromStdString(error)));
        else if (saved == TSaveOutcome::Saved)
            host_.status(QStringLiteral("Gespeichert: ") + ui::HtmlQuote(what.target));
        break;
    }
    case Ask::Open: {
        // An empty question means no warning; otherwise the user must confirm before a copy is
        // made.
        const QString question = AttachmentRiskQuestion(ClassifyAttachment(name, file), name);
        if (!question.isEmpty() && !host_.ask(question)) break;
        std::string error;
        const std::string copy =
            OpenableCopy(file, name, foundation::GetTempDirFolder("Attachments"), &error);
        if (copy.empty())
            host_.status(QStringLiteral("<b>Nicht geöffnet: </b>") + ui::HtmlQuote(QString::fromStdString(error)));
        else
            ui::Shell().ShellOpen(QStringLiteral("open"), platform::toQString(copy), true);
        break;
    }
    }
    // Reached after every successful reply, including when the user declined to open; a failed
    // reply returns earlier without this call.
    host_.forgetFile(file);
    return true;
}

}  // namespace explorer
