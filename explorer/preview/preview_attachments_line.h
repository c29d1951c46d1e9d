#pragma once

#include "explorer/service/document_service_kinds.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

// The line under a previewed PDF that lists its attachments ("Anhänge: …"), with "Speichern" and
// "Öffnen" for the one chosen, and the invoice line when one of the first attachments is an
// e-invoice. The bytes come from the render server; the line only asks for them and hands them on.
namespace explorer {

class TPreviewInvoiceLine;

class TPreviewAttachmentsLine : public QWidget {
public:
    struct Host {
        // Asks for the bytes of attachment index; the request's Id (answered through BytesArrived).
        std::function<std::uint64_t(int index)> requestBytes;
        // False when the file changed since its attachments were listed: then it is read anew and
        // the action is dropped.
        std::function<bool()> listCurrent;
        std::function<void(const QString &html)> status;
        // Asked before a saved attachment replaces a file, and before an opened one may run something.
        std::function<bool(const QString &question)> ask;
        // The target of "Speichern" (the proposed name in, in the PDF's folder); empty: cancelled.
        // Null: the file dialog.
        std::function<QString(const QString &proposedName)> askSaveName;
        // The PDF's own folder, where "Speichern" offers to put an attachment.
        std::function<QString()> folder;
        // Removes a file of bytes once it is used.
        std::function<void(const std::string &file)> forgetFile;
    };

    TPreviewAttachmentsLine(Host host, QWidget *parent);

    // The document's attachment list arrived: shown when not empty, and the first few small enough
    // to be an invoice are asked for.
    void ShowList(const std::vector<foundation::AttachmentInfo> &attachments);
    // An attachment's bytes: saved, opened or read for the invoice, as they were asked for; false
    // when this line did not ask for them.
    bool BytesArrived(const TDocumentReply &reply);
    // Nothing of the last file stays; what was asked for is no longer waited for.
    void Clear();

    const std::vector<foundation::AttachmentInfo> &Attachments() const { return attachments_; }
    QComboBox *Choice() const { return choice_; }
    QPushButton *SaveButton() const { return save_; }
    QLabel *InvoiceLine() const;
    // The invoice line's reader: it also reads a bare XML file for the preview.
    TPreviewInvoiceLine &InvoiceReader() const;

private:
    void act(bool open);

    Host host_;
    std::vector<foundation::AttachmentInfo> attachments_;
    // What an attachment's bytes were asked for: opening it, saving it to a name, or the invoice.
    struct Ask {
        enum Kind { Open, Save, Invoice } kind;
        QString target;
    };
    std::map<std::uint64_t, Ask> asks_;
    QLabel *names_ = nullptr;
    QComboBox *choice_ = nullptr;
    QPushButton *save_ = nullptr, *open_ = nullptr;
    TPreviewInvoiceLine *invoice_ = nullptr;
};

}  // namespace explorer
