#pragma once

#include <QLabel>

#include <string>

// The line under a previewed PDF that carries an e-invoice: seller, number, date and amount, read
// from the invoice's XML; hidden while there is none.
namespace explorer {

class TPreviewInvoiceLine : public QLabel {
public:
    explicit TPreviewInvoiceLine(QWidget *parent);
    // Shows the invoice an attachment's bytes hold, unless one is shown already; false when they
    // hold none.
    bool ShowFrom(const std::string &attachmentFile);
};

}  // namespace explorer
