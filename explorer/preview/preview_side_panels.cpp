/*
 * Builds one horizontal splitter that holds, from left to right, the outline, the page strip, the
 * page cell and the find's hit list, and keeps each panel in step with the document's signals. A
 * panel opens beside the page and takes its width from the page's share, so the other neighbours
 * keep their widths. A place picked in the outline is stored, the page is requested through the
 * context, and PageShown scrolls to that place once the page arrives. Forgetting the document
 * clears the outline, the pending place and the strip's pictures, and restarts a hit list that is
 * shown.
 */
#include "explorer/preview/preview_side_panels.h"

#include "explorer/preview/find_hit_list.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_find_bar.h"
#include "explorer/preview/preview_outline.h"
#include "explorer/preview/preview_page_bar.h"
#include "explorer/preview/preview_page_strip.h"
#include "explorer/preview/preview_page_view.h"

#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace explorer {

TPreviewSidePanels::TPreviewSidePanels(TPreviewContext &context, TPreviewPageBar &bar, TPreviewFindBar &findBar,
                                       TPreviewPageView &view, QWidget &page)
    : QObject(&context.pane), context_(context), bar_(bar), view_(view), page_(page)
{
    TPreviewDocument &document = context_.document;
    QWidget *pane = &context_.pane;
    outline_ = new TPreviewOutline(pane);
    outline_->hide();
    split_ = new QSplitter(Qt::Horizontal, pane);
    // With collapsing off, dragging a handle cannot shrink a panel or the page to zero width.
    split_->setChildrenCollapsible(false);
    split_->addWidget(outline_);
    split_->addWidget(&page_);
    // At this point index 1 is the page. The strip inserted below moves the page to index 2, so
    // the page's stretch is set again there by indexOf.
    split_->setStretchFactor(1, 1);
    connect(outline_, &TPreviewOutline::chosen, this, &TPreviewSidePanels::ShowPlace);
    connect(outline_, &TPreviewOutline::branchWanted, &document, &TPreviewDocument::AskBranch);
    connect(&document, &TPreviewDocument::outlineReading, outline_, &TPreviewOutline::ShowReading);
    connect(&document, &TPreviewDocument::outlineFailed, outline_, &TPreviewOutline::ShowError);
    connect(&document, &TPreviewDocument::branchArrived, outline_, &TPreviewOutline::SetBranch);
    // The current page is marked only after the tree is filled, because its entry exists only from
    // then on.
    connect(&document, &TPreviewDocument::outlineArrived, outline_, [this](const foundation::DocumentOutline &outline) {
        outline_->SetOutline(outline);
        outline_->MarkPage(context_.document.CurrentPage());
    });
    // The document forgotten: its outline, the place asked for and the strip's pictures go with it.
    connect(&document, &TPreviewDocument::forgotten, outline_, [this] {
        place_ = {};
        outline_->Clear();
        StripDocument();
    });
    connect(bar_.FOUTLINE(), &QToolButton::clicked, this, [this] { ToggleOutline(); });

    hitList_ = new TFindHitList(pane);
    hitList_->hide();
    split_->addWidget(hitList_);
    split_->setStretchFactor(split_->indexOf(hitList_), 0);
    connect(&findBar, &TPreviewFindBar::listAll, this, &TPreviewSidePanels::openHitList);
    // The list follows the document's find: started anew, or forgotten with the document.
    const auto restart = [this] {
        if (!hitList_->isHidden()) hitList_->Start(context_.document.PageCount());
    };
    connect(&document.Find(), &TPreviewFind::started, this, restart);
    connect(&document, &TPreviewDocument::forgotten, this, restart);
    connect(&document.Find(), &TPreviewFind::pageSearched, hitList_, &TFindHitList::PageSearched);
    // Closing the find bar hides the list with it, since the list has nothing to show without a
    // find.
    connect(&findBar, &TPreviewFindBar::shownChanged, hitList_, [this, &findBar] {
        if (!findBar.IsOpen()) hitList_->hide();
    });
    connect(hitList_, &TFindHitList::chosen, &document.Find(), &TPreviewFind::ShowHit);
    // The pages not read yet stay unread; the find counts what it has.
    connect(hitList_, &TFindHitList::cancelled, &document, &TPreviewDocument::StopReading);

    strip_ = new TPreviewPageStrip(pane);
    strip_->hide();
    // Between the outline and the page.
    split_->insertWidget(1, strip_);
    split_->setStretchFactor(split_->indexOf(strip_), 0);
    split_->setStretchFactor(split_->indexOf(&page_), 1);
    // The render server's thumbnail road; the strip's pictures never go into the shared thumbnail cache.
    strip_->Ask = [this](int page) { context_.document.AskThumbnail(page, TPreviewPageStrip::kPictureSize); };
    connect(&document, &TPreviewDocument::thumbnailArrived, strip_, [this](int page, const QImage &picture) {
        if (PageStripOpen()) strip_->SetPicture(page, picture);
    });
    // The strip follows the document's page by itself, so MarkPage below only serves the outline.
    connect(&document, &TPreviewDocument::currentPageChanged, strip_, [this](int page) {
        if (PageStripOpen()) strip_->MarkPage(page);
    });
    connect(strip_, &TPreviewPageStrip::chosen, this, [this](int page) {
        if (page != context_.document.CurrentPage()) context_.showPage(page);
    });
    connect(bar_.FSTRIP(), &QToolButton::clicked, this, [this] { TogglePageStrip(); });
}

// total includes the panel's own current size, which is zero or its former width. Example: panel 0
// and page 900 at width 260 leave the page 640.
void TPreviewSidePanels::openBeside(QWidget &panel, int width)
{
    QList<int> sizes = split_->sizes();
    const int at = split_->indexOf(&panel), page = split_->indexOf(&page_);
    const int total = sizes[at] + sizes[page];
    sizes[at] = width;
    sizes[page] = std::max(0, total - sizes[at]);
    split_->setSizes(sizes);
}

// Start runs on every request, so an open list is refilled for a new find without being resized.
void TPreviewSidePanels::openHitList()
{
    hitList_->Start(context_.document.PageCount());
    if (!hitList_->isHidden()) return;
    hitList_->show();
    QList<int> sizes = split_->sizes();
    const int list = split_->indexOf(hitList_), page = split_->indexOf(&page_);
    // Example: a 600 pixel pane gives min(280, 200) = 200. Unlike openBeside, the list's former
    // size is not added back to the page.
    sizes[list] = std::min(280, context_.pane.width() / 3);
    sizes[page] = std::max(0, sizes[page] - sizes[list]);
    split_->setSizes(sizes);
}

bool TPreviewSidePanels::OutlineOpen() const { return !outline_->isHidden(); }

void TPreviewSidePanels::ToggleOutline()
{
    const bool open = !OutlineOpen();
    outline_->setVisible(open);
    bar_.FOUTLINE()->setChecked(open);
    if (!open) {
        view_.Viewer()->setFocus();
        return;
    }
    // A third of the pane at most, so that the page keeps the room it needs.
    openBeside(*outline_, std::min(260, context_.pane.width() / 3));
    // The outline is asked for once per document: only when none is shown and none has been
    // requested yet.
    if (!outline_->HasOutline() && !context_.document.OutlineAsked()) context_.document.AskOutline();
    outline_->Tree()->setFocus();
}

// The place is stored before the page is requested, so PageShown can find it when that page
// arrives.
void TPreviewSidePanels::ShowPlace(int page, double top)
{
    place_ = {page, top};
    context_.showPage(page);
}

void TPreviewSidePanels::PageShown()
{
    const int current = context_.document.CurrentPage();
    outline_->MarkPage(current);
    // The place is cleared whether it is used or not, so it applies at most once, and only to the
    // very next page shown.
    const Place place = std::exchange(place_, {});
    // Nothing is scrolled if the page did not arrive, if another page came, or if top is zero or
    // the -1 that stands for the page's top.
    if (!view_.PageArrived() || place.page != current || place.top <= 0) return;
    // The page image is the page as shown at kPreviewDpi; its top row is the page box's top edge.
    ImageView &viewer = *view_.Viewer();
    // Points to image rows at 72 points per inch. Example: a top of 144 points lies 2 ×
    // kPreviewDpi rows down the image.
    const double row = place.top * kPreviewDpi / 72.0;
    // The image row is mapped into the viewport; adding its top to the scroll value moves that row
    // to the top of the view.
    const QRectF at = viewer.ViewportRect(QRectF(0, row, 1, 1));
    QScrollBar *bar = viewer.verticalScrollBar();
    bar->setValue(bar->value() + static_cast<int>(at.top()));
}

bool TPreviewSidePanels::PageStripOpen() const { return !strip_->isHidden(); }

void TPreviewSidePanels::TogglePageStrip()
{
    const bool open = !PageStripOpen();
    bar_.FSTRIP()->setChecked(open);
    // Closing drops the thumbnails and the strip's pages so that nothing is kept for a hidden
    // strip, then gives the focus back to the viewer.
    if (!open) {
        strip_->hide();
        context_.document.ClearThumbnails();
        strip_->SetPages(0);
        view_.Viewer()->setFocus();
        return;
    }
    strip_->show();
    // The strip gets its minimum width plus 8, but at most a third of the pane.
    openBeside(*strip_, std::min(strip_->minimumWidth() + 8, context_.pane.width() / 3));
    StripDocument();
}

void TPreviewSidePanels::StripDocument()
{
    if (!PageStripOpen()) return;
    context_.document.ClearThumbnails();
    // With an unknown page count the strip gets no pages, so no pictures are requested.
    strip_->SetPages(context_.document.CountUnknown() ? 0 : context_.document.PageCount());
    strip_->MarkPage(context_.document.CurrentPage());
}

// Only the outline is marked here; the strip follows currentPageChanged itself.
void TPreviewSidePanels::MarkPage(int page) { outline_->MarkPage(page); }

}  // namespace explorer
