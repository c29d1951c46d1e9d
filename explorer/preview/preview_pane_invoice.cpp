// The preview's e-invoice: its data beside a PDF's page, and the PDF's pages compared with the data
// (number and amount due), the warning in the check's light as the command line gives it.
#include "einvoice/page_agreement.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_invoice_view.h"
#include "explorer/preview/preview_pane.h"
#include "ui/circular_progress.h"
#include "ui/entry/rich_edit_with_links.h"

#include <QToolButton>

#include <algorithm>

namespace explorer {

void TPreviewPane::invoiceRead(const TInvoiceReading &reading)
{
    invoiceView_->Show(reading);
    if (pageShown_) {
        // A PDF that carries an invoice: its page stays, the switch offers the data. Its pages'
        // words are asked for (the find bar keeps them) to compare with the data.
        invoiceSwitch_->show();
        if (dataButton_->isChecked()) showInvoiceData(true);
        if (reading.terms && document_->PageCount() > 0) {
            invoiceToCompare_ = reading.terms;
            invoicePages_ = std::min(document_->PageCount(), einvoice::kPagesCompared);
            document_->AskWords(1, invoicePages_);
        }
        return;
    }
    viewer_->hide();
    textViewer_->hide();
    spinner_->hide();
    invoiceView_->show();
}

void TPreviewPane::compareInvoicePages()
{
    if (!invoiceToCompare_) return;
    einvoice::PageLines lines;
    for (int page = 1; page <= invoicePages_; ++page) {
        const foundation::PageWords *words = document_->Words(page);
        if (!words) return;  // the rest is still on its way
        int line = -1;
        for (const foundation::PageWord &word : words->words) {
            if (word.line != line || lines.empty()) lines.emplace_back();
            line = word.line;
            lines.back().push_back(word.text);
        }
    }
    invoiceView_->AddPageCheck(einvoice::CheckPageAgreement(*invoiceToCompare_, lines));
    invoiceToCompare_.reset();
}

}  // namespace explorer
