#pragma once

#include "explorer/preview/preview_context.h"

#include <QWidget>

#include <memory>

class QToolButton;

namespace einvoice {
struct Invoice;
}

// An e-invoice read from the shown file: a bare XML one shown as the readable invoice in place of
// the text; a PDF's behind "Seite" / "Rechnungsdaten" over its page, the PDF's pages compared with
// the data (number and amount due) and a disagreement shown in the check's light. The switch is
// the row of those two buttons, hidden while no PDF carries an invoice.
namespace explorer {

class TPreviewInvoiceView;
class TPreviewPageView;
struct TInvoiceReading;

class TPreviewInvoiceSwitch : public QWidget {
    Q_OBJECT
public:
    // The invoice view is made in stack over textView.
    TPreviewInvoiceSwitch(TPreviewContext &context, TPreviewPageView &page, QWidget &textView, QWidget &stack,
                          QWidget *parent);

    TPreviewInvoiceView *View() const { return view_; }
    QToolButton *PageButton() const { return pageButton_; }
    QToolButton *DataButton() const { return dataButton_; }
    // The other of "Seite" and "Rechnungsdaten", while the switch is offered.
    void Toggle();

private:
    void read(const TInvoiceReading &reading);
    // The PDF's invoice data in place of its page, or the page again.
    void showData(bool data);
    // The pages of a PDF carrying an invoice against its data, once their words are known.
    void comparePages();
    void clear();

    TPreviewContext &context_;
    TPreviewPageView &page_;
    QWidget &textView_;
    TPreviewInvoiceView *view_ = nullptr;
    QToolButton *pageButton_ = nullptr, *dataButton_ = nullptr;
    std::shared_ptr<const einvoice::Invoice> toCompare_;  // with its pages 1..comparedPages_
    int comparedPages_ = 0;
};

}  // namespace explorer
