#pragma once

// The cell wrappers around the mini-HTML painter (paint, hit-test, measure), the drag image of
// selected rows and the gradient of a selected row.

#include "foundation/dataset/data_set_types.h"
#include "platform/color.h"
#include "ui/canvas.h"
#include "ui/tree/cell_template.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace ui {

class TImageList;
class THTMLPictureContainer;

// A walk over records: controls disabled and the position kept; both restored however it ends
// (a bookmark no longer valid is not restored).
class TDataSetWalk {
public:
    explicit TDataSetWalk(foundation::TDataSet &dataSet);
    ~TDataSetWalk();
    TDataSetWalk(const TDataSetWalk &) = delete;
    TDataSetWalk &operator=(const TDataSetWalk &) = delete;

private:
    foundation::TDataSet &dataSet_;
    foundation::TBookmark bookmark_;
};

// Paints a cell's text (escaped by EscapeHtmlEntities) two pixels below Rect's top; wraps words
// unless SingleLine. The canvas's brush and pen colours are as before afterwards.
void DrawCellHtml(const TImageList *images, THTMLPictureContainer *container, TCanvas &canvas, const QString &text,
                  const QRect &rect, bool singleLine);
// The href of the link under (X, Y) in a cell laid out as DrawCellHtml lays it out; empty when
// none. Nothing is painted.
QString HtmlAnchorAt(int x, int y, const TImageList *images, THTMLPictureContainer *container,
                     const TCanvas &canvas, const QString &text, const QRect &rect, bool singleLine);
// The size of a cell's text wrapped to Width: X the widest line; Y the height + 2, negated when
// it exceeds MaxHeight, times 1.2 rounded down (so a negative Y means "taller than MaxHeight").
QSize MeasureCellHtml(const TImageList *images, THTMLPictureContainer *container, const TCanvas &canvas,
                      const QString &text, int maxHeight, int width);

// The text of the drag image of the selected records (bookmarks; none: the current record): the
// first two rows' texts and a count of the others. The dataset stands where it stood afterwards.
QString BuildDragText(TVTSCustomDataLink *link, const QString &templ, foundation::TDataSet &dataSet,
                      const std::vector<foundation::TBookmark> &selection, int width);
// That text on the selection gradient, 200 to 300 pixels wide and at most 1000 high.
QImage RenderDragImage(const QString &text, const TImageList *images, THTMLPictureContainer *container,
                       bool singleLine);
QImage BuildDragImage(TVTSCustomDataLink *link, const QString &templ, foundation::TDataSet &dataSet,
                      const TImageList *images, THTMLPictureContainer *container,
                      const std::vector<foundation::TBookmark> &selection, bool singleLine, int width);

// Fills Rect with one gradient (Color1 to ColorEnd1; left to right when Direction is 0) or, with
// ColorStart2 given, two halves (side by side when Direction is 1, else stacked) running top to
// bottom; then a frame unless FrameColor is clNone. Nothing but the frame when not Enabled.
void GradientBox(TCanvas &canvas, const QRect &rect, platform::TColor color1, platform::TColor colorEnd1,
                 platform::TColor colorStart2, platform::TColor colorEnd2, int direction,
                 platform::TColor frameColor, bool enabled);
// A selected row: white to light yellow above, amber to light amber below, a silver frame.
void DrawGradientSelection(TCanvas &canvas, const QRect &rect);

}  // namespace ui
