#include "explorer/preview/continuous_pages_view.h"

#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_page_bar.h"
#include "explorer/preview/preview_page_view.h"
#include "explorer/service/document_service_pages.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"

#include <QGridLayout>
#include <QLayout>
#include <QToolButton>

#include <filesystem>

namespace explorer {

namespace {

constexpr int kContinuousTimeoutMs = 30000;

}  // namespace

TContinuousPagesView::TContinuousPagesView(TPreviewContext &context, TPreviewPageBar &bar, TPreviewPageView &page,
                                           QWidget &stack, QWidget &over)
    : QObject(&stack), context_(context), bar_(bar), page_(page), stack_(stack)
{
    pages_ = new TContinuousPages(&stack);
    pages_->hide();
    // Over the single page, which stays beneath it with the page that opened the document.
    static_cast<QGridLayout *>(stack.layout())->addWidget(pages_, 0, 0);
    pages_->stackUnder(&over);
    pages_->Ask = [this](int page, int dpi) {
        context_.pages.RequestPageImage(platform::toStdString(context_.currentRow().Path()), page, dpi, "",
                                        kContinuousTimeoutMs, context_.password());
    };
    connect(pages_, &TContinuousPages::currentPageChanged, this, [this](int page) {
        // Hidden, the view is being set up for a document and has not been scrolled to its page yet.
        if (page < 1 || page == context_.document.CurrentPage() || pages_->isHidden()) return;
        context_.document.SetCurrentPage(page);
        emit pageScrolled(page);
    });
    const std::string &key = context_.options.ContinuousPagesKey;
    if (!key.empty()) bar_.FCONTINUOUS()->setChecked(foundation::ReadUserModeBool(key, false));
    connect(bar_.FCONTINUOUS(), &QToolButton::clicked, this, [this](bool on) { Set(on); });
}

bool TContinuousPagesView::On() const { return bar_.FCONTINUOUS()->isChecked(); }

bool TContinuousPagesView::Shown() const { return !pages_->isHidden(); }

void TContinuousPagesView::Set(bool on)
{
    bar_.FCONTINUOUS()->setChecked(on);
    if (!context_.options.ContinuousPagesKey.empty()) foundation::WriteUserModeBool(context_.options.ContinuousPagesKey, on);
    if (!on) {
        const bool shown = Shown();
        Forget();
        // The single page the view stood at.
        if (shown) context_.requestPage(context_.document.CurrentPage());
        page_.Viewer()->setFocus();
        return;
    }
    PageShown();
}

void TContinuousPagesView::PageShown()
{
    const TPreviewDocument &document = context_.document;
    if (!On() || !page_.PageArrived() || document.CountUnknown() || document.PageCount() < 1 || page_.Viewer()->isHidden())
        return;
    if (pages_->Pages() != 0) return;
    // Every page is laid out at the size of the page that came first (72 DPI: points).
    pages_->SetDocument(document.PageCount(), page_.Viewer()->Picture().size());
    pages_->show();
    // Laid out now: the pages in view and their resolution follow from its size.
    stack_.layout()->activate();
    pages_->ScrollToPage(document.CurrentPage());
    pages_->setFocus();
    emit shown();
}

void TContinuousPagesView::Forget()
{
    pages_->SetDocument(0, {});
    pages_->hide();
}

bool TContinuousPagesView::Arrived(const TFilePreviewRecord &rec)
{
    const int page = pages_->Waiting();
    if (page == 0) return false;
    const int dpi = pages_->WaitingDpi();
    const std::filesystem::path image = std::filesystem::path(rec.TempFileName).filename();
    if (!rec.RenderError && image != std::filesystem::path(context_.pages.PageImageName(rec.PDFFileName, page, dpi)).filename())
        return false;
    pages_->PictureArrived(page, dpi, rec.RenderError ? QImage() : ImageView::ReadPicture(platform::toQString(rec.TempFileName)));
    return true;
}

}  // namespace explorer
