// The preview pane's frame around where a fact of the document was read.
#include "explorer/preview/preview_pane.h"
#include "explorer/preview/preview_text_layer.h"

namespace explorer {

void TPreviewPane::MarkFact(std::optional<TFactMark> mark)
{
    text_->SetFactMark(mark);
    if (mark && pageCount_ > 0 && mark->page >= 1 && mark->page <= pageCount_ && mark->page != currentPage_)
        ShowPage(mark->page);
    updateOverlays();
}

std::optional<QRectF> TPreviewPane::FactFrame() const { return text_->FactRect(); }

}  // namespace explorer
