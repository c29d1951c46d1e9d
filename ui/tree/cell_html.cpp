/*
 * Draws, hit-tests and measures a cell's mini-HTML through DrawHtml with shared options. It also
 * builds drag text and a drag image from a template evaluated on at most two selected records, and
 * paints gradient boxes. TDataSetWalk disables the data set's controls and saves a bookmark. Its
 * destructor returns to that bookmark if it is still valid, then re-enables the controls.
 */
#include "ui/tree/cell_html.h"

#include "foundation/dataset/data_set.h"
#include "ui/color.h"
#include "ui/draw_html.h"
#include "ui/gradient_rect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr int kGradientSteps = 128;

// Drawing and hit-testing share these options so both lay text out the same way. Text wraps unless
// singleLine is set, and overflowing text ends with an ellipsis. The hover colours copy the
// canvas's current colours.
THtmlOptions cellOptions(const TImageList *images, THTMLPictureContainer *container, const TCanvas &canvas,
                         bool singleLine) {
    THtmlOptions options;
    options.Images = images;
    options.PictureContainer = container;
    options.HitX = 0;
    options.HitY = 0;
    options.ShadowOffset = -1;
    options.ShadowColor = platform::clBlack;
    options.BlinkOn = false;
    options.WordWrap = !singleLine;
    options.CutWithEllipsis = true;
    options.URLColor = platform::clBlue;
    options.HoverColor = canvas.BrushColor;
    options.HoverFontColor = canvas.FontColor;
    return options;
}

}  // namespace

TDataSetWalk::TDataSetWalk(foundation::TDataSet &dataSet) : dataSet_(dataSet) {
    // Controls are disabled before any record moves, so bound controls do not refresh for each
    // record visited.
    dataSet_.DisableControls();
    bookmark_ = dataSet_.GetBookmark();
}

TDataSetWalk::~TDataSetWalk() {
    try {
        if (dataSet_.BookmarkValid(bookmark_))
            dataSet_.GotoBookmark(bookmark_);
    } catch (...) {
        // The walk's own error, if any, is the one to report.
    }
    dataSet_.EnableControls();
}

void DrawCellHtml(const TImageList *images, THTMLPictureContainer *container, TCanvas &canvas, const QString &text,
                  const QRect &rect, bool singleLine) {
    // DrawHtml may change the brush and pen, so they are saved here and restored afterwards,
    // leaving the caller's colours intact.
    const TColor brush = canvas.BrushColor;
    const TColor pen = canvas.PenColor;
    QRect area = rect;
    area.setTop(area.top() + 2);
    THtmlResult result;
    DrawHtml(canvas, EscapeHtmlEntities(text), area, cellOptions(images, container, canvas, singleLine), result);
    canvas.BrushColor = brush;
    canvas.PenColor = pen;
}

QString HtmlAnchorAt(int x, int y, const TImageList *images, THTMLPictureContainer *container,
                     const TCanvas &canvas, const QString &text, const QRect &rect, bool singleLine) {
    // A canvas without a painter hit-tests without painting.
    TCanvas scratch = canvas;
    scratch.Painter = nullptr;
    THtmlOptions options = cellOptions(images, container, scratch, singleLine);
    options.HitX = x;
    options.HitY = y;
    QRect area = rect;
    // The hit-test layout starts 7 pixels below the cell's top rather than 2 as in drawing, and
    // its bottom is 5 pixels lower.
    area.setTop(area.top() + 7);
    area.setBottom(area.bottom() + 5);
    THtmlResult result;
    DrawHtml(scratch, EscapeHtmlEntities(text), area, options, result);
    return result.AnchorVal;
}

QSize MeasureCellHtml(const TImageList *images, THTMLPictureContainer *container, const TCanvas &canvas,
                      const QString &text, int maxHeight, int width) {
    // A fresh canvas with no painter, copying only font, metrics and resolution, so measuring
    // never draws.
    TCanvas scratch;
    scratch.Font = canvas.Font;
    scratch.Metrics = canvas.Metrics;
    scratch.PixelsPerInch = canvas.PixelsPerInch;
    THtmlOptions options;
    options.Images = images;
    options.PictureContainer = container;
    options.MeasureOnly = true;
    options.WordWrap = true;
    options.HoverColor = scratch.BrushColor;
    options.HoverFontColor = scratch.FontColor;
    THtmlResult result;
    DrawHtml(scratch, EscapeHtmlEntities(text), QRect(0, 0, width, maxHeight), options, result);
    // Results taller than maxHeight come back with a negative height, which flags the overflow.
    // The value is then scaled by 1.2 and floored. For example, YSize 48 gives 50 and then 60.
    // With maxHeight 100, YSize 118 gives 120, then -120, then -144.
    int height = result.YSize + 2;
    if (height > maxHeight)
        height = -height;
    return QSize(result.XSize, static_cast<int>(std::floor(height * 1.2)));
}

QString BuildDragText(TVTSCustomDataLink *link, const QString &templ, foundation::TDataSet &dataSet,
                      const std::vector<foundation::TBookmark> &selection, int width) {
    TTemplatePieces pieces;
    // With nothing selected, the template is evaluated on the current record with width 0 and no
    // walk.
    if (selection.empty())
        return EvaluateTemplate(link, pieces, templ, &dataSet, {}, 0) + QStringLiteral("<br><br>");
    QString text;
    {
        // The walk's scope ends here, so the data set is back at its saved position before the
        // count lines are appended.
        const TDataSetWalk walk(dataSet);
        dataSet.GotoBookmark(selection[0]);
        text = EvaluateTemplate(link, pieces, templ, &dataSet, {}, width);
        if (selection.size() > 1) {
            dataSet.GotoBookmark(selection[1]);
            text += QStringLiteral("<br><hr><br>") + EvaluateTemplate(link, pieces, templ, &dataSet, {}, width);
        }
    }
    // Only the first two records are shown. Three selected adds "one more", and five selected
    // gives "Weitere 3 Elemente".
    if (selection.size() == 3)
        text += QStringLiteral("<br><b><font color=\"clred\">Ein weiteres Element");
    else if (selection.size() > 3)
        text += QStringLiteral("<br><b><font color=\"clred\">Weitere %1 Elemente").arg(selection.size() - 2);
    return text + QStringLiteral("<br><br>");
}

QImage RenderDragImage(const QString &text, const TImageList *images, THTMLPictureContainer *container,
                       bool singleLine) {
    TCanvas canvas;
    const QSize size = MeasureCellHtml(images, container, canvas, text, 100, 200);
    // The negative overflow flag is undone with abs. Height is kept within 1 to 1000 and width
    // within 200 to 300, so -144 becomes 144.
    const int height = std::clamp(std::abs(size.height()), 1, 1000);
    const int width = std::clamp(size.width(), 200, 300);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    canvas.Painter = &painter;
    DrawGradientSelection(canvas, image.rect());
    DrawCellHtml(images, container, canvas, text, QRect(4, 4, width - 6, height - 6), singleLine);
    return image;
}

QImage BuildDragImage(TVTSCustomDataLink *link, const QString &templ, foundation::TDataSet &dataSet,
                      const TImageList *images, THTMLPictureContainer *container,
                      const std::vector<foundation::TBookmark> &selection, bool singleLine, int width) {
    return RenderDragImage(BuildDragText(link, templ, dataSet, selection, width), images, container, singleLine);
}

void GradientBox(TCanvas &canvas, const QRect &rect, TColor color1, TColor colorEnd1, TColor colorStart2,
                 TColor colorEnd2, int direction, TColor frameColor, bool enabled) {
    // Without a first colour, or when disabled, nothing is filled and only the frame is drawn.
    if (enabled && color1 != platform::clNone) {
        if (colorStart2 == platform::clNone) {
            GradientRect(canvas, color1, colorEnd1, kGradientSteps, rect, direction == 0);
        } else {
            QRect first = rect;
            QRect second = rect;
            // Direction 1 splits the box left and right; any other value splits it top and bottom.
            // For example, width 101 starting at 0 gives columns 0 to 49 and 50 to 100.
            if (direction == 1) {
                first.setRight(rect.left() + rect.width() / 2 - 1);
                second.setLeft(rect.left() + rect.width() / 2);
            } else {
                first.setBottom(rect.top() + rect.height() / 2 - 1);
                second.setTop(rect.top() + rect.height() / 2);
            }
            GradientRect(canvas, color1, colorEnd1, kGradientSteps, first, false);
            GradientRect(canvas, colorStart2, colorEnd2, kGradientSteps, second, false);
        }
    }
    if (frameColor != platform::clNone && canvas.Painter && rect.isValid()) {
        canvas.Painter->save();
        canvas.Painter->setPen(QPen(ColorToQColor(frameColor), 0));
        canvas.Painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws a w x h rectangle one pixel wider and taller, so subtracting one
        // keeps the frame inside rect.
        canvas.Painter->drawRect(QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1));
        canvas.Painter->restore();
        // PenColor is updated to match the frame just drawn.
        canvas.PenColor = frameColor;
    }
}

void DrawGradientSelection(TCanvas &canvas, const QRect &rect) {
    const TColor brush = canvas.BrushColor;
    // A fixed two-part gradient, top half then bottom half, framed in silver. The caller's brush
    // colour is restored afterwards.
    GradientBox(canvas, rect, platform::clWhite, 0xABEBFF, 0x69D6FF, 0x96E4FF, 0, platform::clSilver, true);
    canvas.BrushColor = brush;
}

}  // namespace ui
