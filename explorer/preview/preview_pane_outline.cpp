// The preview pane's outline: the panel beside the page, its requests and the places it shows.
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_outline.h"
#include "explorer/preview/preview_pane.h"
#include "platform/qt/qstr.h"

#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace explorer {

void TPreviewPane::buildOutline()
{
    outline_ = new TPreviewOutline(this);
    outline_->hide();
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    split_->addWidget(outline_);
    split_->addWidget(stack_);
    split_->setStretchFactor(1, 1);
    connect(outline_, &TPreviewOutline::chosen, this, &TPreviewPane::ShowPlace);
    connect(outline_, &TPreviewOutline::branchWanted, document_, &TPreviewDocument::AskBranch);
    connect(document_, &TPreviewDocument::outlineReading, outline_, &TPreviewOutline::ShowReading);
    connect(document_, &TPreviewDocument::outlineFailed, outline_, &TPreviewOutline::ShowError);
    connect(document_, &TPreviewDocument::branchArrived, outline_, &TPreviewOutline::SetBranch);
    connect(document_, &TPreviewDocument::outlineArrived, outline_, [this](const foundation::DocumentOutline &outline) {
        outline_->SetOutline(outline);
        outline_->MarkPage(document_->CurrentPage());
    });
    // The document forgotten: its outline and the place asked for go with it.
    connect(document_, &TPreviewDocument::forgotten, outline_, [this] {
        place_ = {};
        outline_->Clear();
    });
    connect(bar_->FOUTLINE(), &QToolButton::clicked, this, [this] { ToggleOutline(); });
}

bool TPreviewPane::OutlineOpen() const { return !outline_->isHidden(); }

void TPreviewPane::ToggleOutline()
{
    const bool open = !OutlineOpen();
    outline_->setVisible(open);
    bar_->FOUTLINE()->setChecked(open);
    if (!open) {
        viewer_->setFocus();
        return;
    }
    // A third of the pane at most, so that the page keeps the room it needs.
    QList<int> sizes = split_->sizes();
    const int page = split_->indexOf(stack_);
    const int total = sizes[0] + sizes[page];
    sizes[0] = std::min(260, width() / 3);
    sizes[page] = std::max(0, total - sizes[0]);
    split_->setSizes(sizes);
    if (!outline_->HasOutline() && !document_->OutlineAsked()) document_->AskOutline();
    outline_->Tree()->setFocus();
}

void TPreviewPane::ShowPlace(int page, double top)
{
    place_ = {page, top};
    ShowPage(page);
}

void TPreviewPane::outlinePageShown()
{
    outline_->MarkPage(document_->CurrentPage());
    const Place place = std::exchange(place_, {});
    if (!pageArrived_ || place.page != document_->CurrentPage() || place.top <= 0) return;
    // The page image is the page as shown at kPreviewDpi; its top row is the page box's top edge.
    const double row = place.top * kPreviewDpi / 72.0;
    const QRectF at = viewer_->ViewportRect(QRectF(0, row, 1, 1));
    QScrollBar *bar = viewer_->verticalScrollBar();
    bar->setValue(bar->value() + static_cast<int>(at.top()));
}

}  // namespace explorer
