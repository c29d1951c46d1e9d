// The preview pane's list of every hit of the find, beside the page.
#include "explorer/preview/find_hit_list.h"
#include "explorer/preview/preview_pane.h"

#include <QSplitter>

#include <algorithm>

namespace explorer {

void TPreviewPane::buildHitList()
{
    hitList_ = new TFindHitList(this);
    hitList_->hide();
    split_->addWidget(hitList_);
    split_->setStretchFactor(split_->indexOf(hitList_), 0);
    connect(findBar_, &TPreviewFindBar::listAll, this, [this] {
        hitList_->Start(pageCount_);
        if (hitList_->isHidden()) {
            hitList_->show();
            QList<int> sizes = split_->sizes();
            const int list = split_->indexOf(hitList_), page = split_->indexOf(stack_);
            sizes[list] = std::min(280, width() / 3);
            sizes[page] = std::max(0, sizes[page] - sizes[list]);
            split_->setSizes(sizes);
        }
    });
    connect(findBar_, &TPreviewFindBar::started, this, [this] {
        if (!hitList_->isHidden()) hitList_->Start(pageCount_);
    });
    connect(findBar_, &TPreviewFindBar::pageSearched, hitList_, &TFindHitList::PageSearched);
    connect(findBar_, &TPreviewFindBar::closed, hitList_, &QWidget::hide);
    connect(hitList_, &TFindHitList::chosen, findBar_, &TPreviewFindBar::ShowHit);
    // The pages not read yet stay unread; the find counts what it has.
    connect(hitList_, &TFindHitList::cancelled, this,
            [this] { documents_->ClearPending(foundation::DocumentRequestKind::Words); });
}

}  // namespace explorer
