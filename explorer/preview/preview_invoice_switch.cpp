/*
 * Shows an e-invoice read from the shown file. Without a page it takes the place of the text view;
 * over a PDF's page it sits behind a two-button switch. read, called on invoiceRead, fills the
 * invoice view, and for a PDF whose reading has terms it asks the document for the first pages'
 * words. comparePages runs on each wordsArrived and hands the agreement check to the view once
 * every asked page has its words. forgotten clears the view, drops a pending comparison and hides
 * the switch.
 */
#include "explorer/preview/preview_invoice_switch.h"

#include "einvoice/page_agreement.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_invoice_line.h"
#include "explorer/preview/preview_invoice_view.h"
#include "explorer/preview/preview_page_view.h"
#include "ui/circular_progress.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace explorer {

TPreviewInvoiceSwitch::TPreviewInvoiceSwitch(TPreviewContext &context, TPreviewPageView &page, QWidget &textView,
                                             QWidget &stack, QWidget *parent)
    : QWidget(parent), context_(context), page_(page), textView_(textView)
{
    view_ = new TPreviewInvoiceView(&stack);
    view_->OnStatus = [this](const QString &html) { context_.status(html); };
    // The stack's layout must be a QGridLayout; cell 0,0 puts the invoice view in the same place
    // as the text view.
    static_cast<QGridLayout *>(stack.layout())->addWidget(view_, 0, 0);

    setObjectName(QStringLiteral("InvoiceSwitch"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *group = new QButtonGroup(this);
    // QButtonGroup is exclusive by default, so checking one button unchecks the other;
    // dataButton_'s toggled alone then covers both directions.
    for (QToolButton **button : {&pageButton_, &dataButton_}) {
        *button = new QToolButton(this);
        (*button)->setCheckable(true);
        (*button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        (*button)->setFocusPolicy(Qt::NoFocus);
        group->addButton(*button);
        layout->addWidget(*button);
    }
    pageButton_->setText(QStringLiteral("Seite"));
    pageButton_->setObjectName(QStringLiteral("InvoicePage"));
    dataButton_->setText(QStringLiteral("Rechnungsdaten"));
    dataButton_->setObjectName(QStringLiteral("InvoiceDataButton"));
    pageButton_->setChecked(true);
    layout->addStretch(1);
    hide();
    connect(dataButton_, &QToolButton::toggled, this, &TPreviewInvoiceSwitch::showData);
    connect(&context_.document, &TPreviewDocument::invoiceRead, this, &TPreviewInvoiceSwitch::read);
    connect(&context_.document, &TPreviewDocument::wordsArrived, this, &TPreviewInvoiceSwitch::comparePages);
    connect(&context_.document, &TPreviewDocument::forgotten, this, &TPreviewInvoiceSwitch::clear);
}

void TPreviewInvoiceSwitch::Toggle()
{
    // click, unlike setChecked alone, goes through the group like a user's click, so showData runs
    // via toggled.
    if (isHidden()) return;
    (dataButton_->isChecked() ? pageButton_ : dataButton_)->click();
}

void TPreviewInvoiceSwitch::clear()
{
    view_->Clear();
    toCompare_.reset();
    hide();
}

void TPreviewInvoiceSwitch::showData(bool data)
{
    // Without an invoice or a shown page the buttons change but neither widget is swapped.
    if (!view_->HasInvoice() || !page_.PageShown()) return;
    view_->setVisible(data);
    page_.Viewer()->setVisible(!data);
}

void TPreviewInvoiceSwitch::read(const TInvoiceReading &reading)
{
    view_->Show(reading);
    if (page_.PageShown()) {
        // A PDF that carries an invoice: its page stays, the switch offers the data. Its pages'
        // words are asked for (the document keeps them) to compare with the data.
        show();
        // clear leaves the buttons as they were, so a data button still checked from an earlier
        // invoice shows the new data at once.
        if (dataButton_->isChecked()) showData(true);
        if (reading.terms && context_.document.PageCount() > 0) {
            toCompare_ = reading.terms;
            // At most kPagesCompared pages are asked for, and fewer when the PDF is shorter.
            comparedPages_ = std::min(context_.document.PageCount(), einvoice::kPagesCompared);
            context_.document.AskWords(1, comparedPages_);
        }
        return;
    }
    // No page is shown, so a bare XML invoice replaces the viewer, the text view and the spinner.
    page_.Viewer()->hide();
    textView_.hide();
    page_.Spinner()->hide();
    view_->show();
}

void TPreviewInvoiceSwitch::comparePages()
{
    if (!toCompare_) return;
    einvoice::PageLines lines;
    // Each call rebuilds the lines from page 1; if any page still lacks words, toCompare_ stays
    // set for the next wordsArrived.
    for (int page = 1; page <= comparedPages_; ++page) {
        const foundation::PageWords *words = context_.document.Words(page);
        if (!words) return;  // the rest is still on its way
        int line = -1;
        for (const foundation::PageWord &word : words->words) {
            if (word.line != line || lines.empty()) lines.emplace_back();
            line = word.line;
            lines.back().push_back(word.text);
        }
    }
    view_->AddPageCheck(einvoice::CheckPageAgreement(*toCompare_, lines));
    // Reset so a later wordsArrived does not run the check again.
    toCompare_.reset();
}

}  // namespace explorer
