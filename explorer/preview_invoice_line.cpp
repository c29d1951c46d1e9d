#include "explorer/preview_invoice_line.h"

#include "explorer/e_invoice.h"

namespace explorer {

TPreviewInvoiceLine::TPreviewInvoiceLine(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("InvoiceLine"));
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

bool TPreviewInvoiceLine::ShowFrom(const std::string &attachmentFile)
{
    const std::optional<TEInvoice> invoice = ReadEInvoiceFile(attachmentFile);
    if (!invoice) return false;
    if (isHidden()) {
        setText(EInvoiceLine(*invoice));
        show();
    }
    return true;
}

}  // namespace explorer
