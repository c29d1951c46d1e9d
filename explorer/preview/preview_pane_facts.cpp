// The preview pane's frame around where a fact of the document was read, on the single page or
// on its page among the continuous pages.
#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/page_text.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/preview/preview_text_layer.h"
#include "platform/qt/qstr.h"

namespace explorer {

void TPreviewPane::MarkFact(std::optional<TFactMark> mark, bool bring)
{
    text_->SetFactMark(mark);
    factWaits_.reset();
    const int pages = document_->PageCount();
    const bool onPage = mark && pages > 0 && mark->page >= 1 && mark->page <= pages;
    if (ContinuousShown())
        continuousFactMark(bring && onPage);
    else if (bring && onPage && mark->page != document_->CurrentPage())
        ShowPage(mark->page);
    updateOverlays();
}

std::optional<QRectF> TPreviewPane::FactFrame() const { return text_->FactRect(); }

void TPreviewPane::continuousFactMark(bool bring)
{
    const std::optional<TFactMark> &mark = text_->FactMark();
    if (!ContinuousShown() || !mark) {
        continuous_->SetMark(0, {});
        return;
    }
    // Every page is laid out at one size: the mark is placed as a part of its page as shown.
    const foundation::PageWords *words = document_->Words(mark->page);
    const std::optional<foundation::DocRect> box = words ? FactRectOnPage(*mark, words->geometry) : std::nullopt;
    if (!box) {
        continuous_->SetMark(0, {});
        if (!words && mark->page >= 1 && mark->page <= document_->PageCount()) {
            factWaits_ = bring;
            document_->AskWords(mark->page, mark->page);
            if (bring) continuous_->ScrollToPage(mark->page);
        }
        return;
    }
    const foundation::PageGeometry &page = words->geometry;
    const foundation::DocRect shown = foundation::ShownRect(*box, page);
    const double width = ShownWidth(page), height = page.rotate % 180 == 0 ? page.height : page.width;
    continuous_->SetMark(mark->page, QRectF(QPointF(shown.x0 / width, shown.y0 / height), QPointF(shown.x1 / width, shown.y1 / height)));
    if (bring) continuous_->ShowMark();
}

}  // namespace explorer
