// The preview pane's page strip: the panel beside the page, the pictures it asks for and the
// page it marks.
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_page_strip.h"
#include "explorer/preview/preview_pane.h"

#include <QSplitter>
#include <QToolButton>

#include <algorithm>

namespace explorer {

void TPreviewPane::buildPageStrip()
{
    strip_ = new TPreviewPageStrip(this);
    strip_->hide();
    // Between the outline and the page.
    split_->insertWidget(1, strip_);
    split_->setStretchFactor(split_->indexOf(strip_), 0);
    split_->setStretchFactor(split_->indexOf(stack_), 1);
    // Pelmora's thumbnail road; the strip's pictures never go into the shared thumbnail cache.
    strip_->Ask = [this](int page) { document_->AskThumbnail(page, TPreviewPageStrip::kPictureSize); };
    connect(document_, &TPreviewDocument::thumbnailArrived, strip_, [this](int page, const QImage &picture) {
        if (PageStripOpen()) strip_->SetPicture(page, picture);
    });
    connect(strip_, &TPreviewPageStrip::chosen, this, [this](int page) {
        if (page != document_->CurrentPage()) ShowPage(page);
    });
    connect(bar_->FSTRIP(), &QToolButton::clicked, this, [this] { TogglePageStrip(); });
}

bool TPreviewPane::PageStripOpen() const { return !strip_->isHidden(); }

void TPreviewPane::TogglePageStrip()
{
    const bool open = !PageStripOpen();
    bar_->FSTRIP()->setChecked(open);
    if (!open) {
        strip_->hide();
        document_->ClearThumbnails();
        strip_->SetPages(0);
        viewer_->setFocus();
        return;
    }
    strip_->show();
    QList<int> sizes = split_->sizes();
    const int at = split_->indexOf(strip_), page = split_->indexOf(stack_);
    const int total = sizes[at] + sizes[page];
    sizes[at] = std::min(strip_->minimumWidth() + 8, width() / 3);
    sizes[page] = std::max(0, total - sizes[at]);
    split_->setSizes(sizes);
    stripDocument();
}

void TPreviewPane::stripDocument()
{
    if (!PageStripOpen()) return;
    document_->ClearThumbnails();
    strip_->SetPages(document_->CountUnknown() ? 0 : document_->PageCount());
    markStripPage();
}

void TPreviewPane::markStripPage()
{
    if (PageStripOpen()) strip_->MarkPage(document_->CurrentPage());
}

}  // namespace explorer
