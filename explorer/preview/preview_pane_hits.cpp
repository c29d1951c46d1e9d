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
        hitList_->Start(document_->PageCount());
        if (hitList_->isHidden()) {
            hitList_->show();
            QList<int> sizes = split_->sizes();
            const int list = split_->indexOf(hitList_), page = split_->indexOf(stack_);
            sizes[list] = std::min(280, width() / 3);
            sizes[page] = std::max(0, sizes[page] - sizes[list]);
            split_->setSizes(sizes);
        }
    });
    // The list follows the document's find: started anew, or forgotten with the document.
    const auto restart = [this] {
        if (!hitList_->isHidden()) hitList_->Start(document_->PageCount());
    };
    connect(&document_->Find(), &TPreviewFind::started, this, restart);
    connect(document_, &TPreviewDocument::forgotten, this, restart);
    connect(&document_->Find(), &TPreviewFind::pageSearched, hitList_, &TFindHitList::PageSearched);
    connect(findBar_, &TPreviewFindBar::shownChanged, hitList_, [this] {
        if (!findBar_->IsOpen()) hitList_->hide();
    });
    connect(hitList_, &TFindHitList::chosen, &document_->Find(), &TPreviewFind::ShowHit);
    // The pages not read yet stay unread; the find counts what it has.
    connect(hitList_, &TFindHitList::cancelled, document_, &TPreviewDocument::StopReading);
}

}  // namespace explorer
