#pragma once

#include "explorer/preview/preview_context.h"

#include <QObject>

class QSplitter;

// The panels beside the page, in one splitter with it: the outline (FOUTLINE, F4), the document's
// bookmarks asked of the render server when it opens and for each PDF shown while it is open; the
// page strip (FSTRIP, F12), a picture of each page, those in view first, the page shown marked;
// and the find's "Alle", every hit of the document in a list.
namespace explorer {

class TFindHitList;
class TPreviewFindBar;
class TPreviewOutline;
class TPreviewPageBar;
class TPreviewPageStrip;
class TPreviewPageView;

class TPreviewSidePanels : public QObject {
    Q_OBJECT
public:
    // The splitter holds the panels and page, the page's cell of the pane.
    TPreviewSidePanels(TPreviewContext &context, TPreviewPageBar &bar, TPreviewFindBar &findBar, TPreviewPageView &view,
                       QWidget &page);

    QSplitter *Splitter() const { return split_; }
    TPreviewOutline *Outline() const { return outline_; }
    TPreviewPageStrip *PageStrip() const { return strip_; }
    TFindHitList *HitList() const { return hitList_; }

    void ToggleOutline();
    bool OutlineOpen() const;
    // Shows the page with the place top (points from the page box's top edge; -1: the page's top)
    // at the top of the view.
    void ShowPlace(int page, double top);
    void TogglePageStrip();
    bool PageStripOpen() const;
    // The single page arrived (or did not): the outline marks its entry and the view goes to the
    // place asked for.
    void PageShown();
    // The strip follows the document: its pages, or none.
    void StripDocument();
    // The page the continuous pages scrolled to is marked in the outline (the strip follows the
    // document's page by itself).
    void MarkPage(int page);

private:
    // Opens panel beside the page at width, the page keeping the rest of their room.
    void openBeside(QWidget &panel, int width);
    void openHitList();

    TPreviewContext &context_;
    TPreviewPageBar &bar_;
    TPreviewPageView &view_;
    QWidget &page_;
    QSplitter *split_ = nullptr;
    TPreviewOutline *outline_ = nullptr;
    TPreviewPageStrip *strip_ = nullptr;
    TFindHitList *hitList_ = nullptr;
    struct Place {
        int page = 0;
        double top = -1;
    } place_;  // a place asked for on a page on its way
};

}  // namespace explorer
