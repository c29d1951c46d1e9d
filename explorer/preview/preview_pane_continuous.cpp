// The preview pane's continuous pages: the setting, the view over the page, the pages it asks for
// and the page number that follows its scroll.
#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_invoice_view.h"
#include "explorer/preview/preview_outline.h"
#include "explorer/preview/preview_pane.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"

#include <QGridLayout>
#include <QLayout>
#include <QToolButton>

namespace explorer {

namespace {

constexpr int kContinuousTimeoutMs = 30000;

}  // namespace

void TPreviewPane::buildContinuousPages()
{
    continuous_ = new TContinuousPages(stack_);
    continuous_->hide();
    // Over the single page, which stays beneath it with the page that opened the document.
    static_cast<QGridLayout *>(stack_->layout())->addWidget(continuous_, 0, 0);
    continuous_->stackUnder(invoiceView_);
    continuous_->Ask = [this](int page, int dpi) {
        preview_->RequestPageImage(platform::toStdString(currentRow_().Path()), page, dpi, "", kContinuousTimeoutMs,
                                   password());
    };
    connect(continuous_, &TContinuousPages::currentPageChanged, this, [this](int page) {
        // Hidden, the view is being set up for a document and has not been scrolled to its page yet.
        if (page < 1 || page == document_->CurrentPage() || continuous_->isHidden()) return;
        document_->SetCurrentPage(page);
        UpdatePageButtons();
        markStripPage();
        outline_->MarkPage(page);
    });
    if (!options_.ContinuousPagesKey.empty())
        bar_->FCONTINUOUS()->setChecked(foundation::ReadUserModeBool(options_.ContinuousPagesKey, false));
    connect(bar_->FCONTINUOUS(), &QToolButton::clicked, this, [this](bool on) { setContinuous(on); });
}

bool TPreviewPane::Continuous() const { return bar_->FCONTINUOUS()->isChecked(); }

bool TPreviewPane::ContinuousShown() const { return !continuous_->isHidden(); }

void TPreviewPane::ToggleContinuous() { setContinuous(!Continuous()); }

void TPreviewPane::setContinuous(bool on)
{
    bar_->FCONTINUOUS()->setChecked(on);
    if (!options_.ContinuousPagesKey.empty()) foundation::WriteUserModeBool(options_.ContinuousPagesKey, on);
    if (!on) {
        const bool shown = ContinuousShown();
        continuous_->SetDocument(0, {});
        continuous_->hide();
        // The single page the view stood at.
        if (shown) requestPage(document_->CurrentPage());
        viewer_->setFocus();
        return;
    }
    continuousPageShown();
}

void TPreviewPane::continuousPageShown()
{
    if (!Continuous() || !pageArrived_ || document_->CountUnknown() || document_->PageCount() < 1 || viewer_->isHidden())
        return;
    if (continuous_->Pages() == 0) {
        // Every page is laid out at the size of the page that came first (72 DPI: points).
        continuous_->SetDocument(document_->PageCount(), viewer_->Picture().size());
        continuous_->show();
        // Laid out now: the pages in view and their resolution follow from its size.
        stack_->layout()->activate();
        continuous_->ScrollToPage(document_->CurrentPage());
        continuous_->setFocus();
        continuousFactMark(false);
    }
}

void TPreviewPane::continuousForget()
{
    continuous_->SetDocument(0, {});
    continuous_->hide();
}

bool TPreviewPane::continuousPageArrived(const TFilePreviewRecord &rec)
{
    const int page = continuous_->Waiting();
    if (page == 0) return false;
    const int dpi = continuous_->WaitingDpi();
    const std::filesystem::path image = std::filesystem::path(rec.TempFileName).filename();
    if (!rec.RenderError && image != std::filesystem::path(preview_->PageImageName(rec.PDFFileName, page, dpi)).filename())
        return false;
    continuous_->PictureArrived(page, dpi,
                                rec.RenderError ? QImage() : ImageView::ReadPicture(platform::toQString(rec.TempFileName)));
    return true;
}

}  // namespace explorer
