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
    connect(outline_, &TPreviewOutline::branchWanted, this, [this](int entry) {
        outlineBranchesAsked_.insert(
            documents_->RequestOutline(platform::toStdString(currentRow_().Path()), password(), entry + 1));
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
    if (!outline_->HasOutline() && outlineAsked_ == 0) requestOutline();
    outline_->Tree()->setFocus();
}

void TPreviewPane::requestOutline()
{
    if (pageCount_ < 1 && !countUnknown_) return;
    outline_->ShowReading();
    outlineBranchesAsked_.clear();
    outlineAsked_ = documents_->RequestOutline(platform::toStdString(currentRow_().Path()), password());
}

void TPreviewPane::outlineArrived(const TDocumentReply &reply)
{
    // An empty reply: the document is forgotten, and with it the outline and the place asked for.
    if (reply.Id == 0) {
        outlineAsked_ = 0;
        outlineBranchesAsked_.clear();
        place_ = {};
        outline_->Clear();
        return;
    }
    if (outlineBranchesAsked_.erase(reply.Id)) {
        if (reply.Ok) outline_->SetBranch(reply.Page - 1, reply.Outline);
        return;
    }
    if (reply.Id != outlineAsked_) return;
    outlineAsked_ = 0;
    if (!reply.Ok) {
        outline_->ShowError(QStringLiteral("Das Inhaltsverzeichnis ist nicht lesbar: ") + platform::toQString(reply.Error));
        return;
    }
    outline_->SetOutline(reply.Outline);
    outline_->MarkPage(currentPage_);
}

void TPreviewPane::ShowPlace(int page, double top)
{
    place_ = {page, top};
    ShowPage(page);
}

void TPreviewPane::outlinePageShown()
{
    outline_->MarkPage(currentPage_);
    const Place place = std::exchange(place_, {});
    if (!pageArrived_ || place.page != currentPage_ || place.top <= 0) return;
    // The page image is the page as shown at kPreviewDpi; its top row is the page box's top edge.
    const double row = place.top * kPreviewDpi / 72.0;
    const QRectF at = viewer_->ViewportRect(QRectF(0, row, 1, 1));
    QScrollBar *bar = viewer_->verticalScrollBar();
    bar->setValue(bar->value() + static_cast<int>(at.top()));
}

}  // namespace explorer
