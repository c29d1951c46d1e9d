#pragma once

// The mini-HTML text painter: lays a short fragment of the program's small HTML dialect out in a
// rectangle and, in the same call, paints it, only measures it, or finds the link under a point.
// Every line is laid out first (measuring), then aligned, then painted from exactly the text the
// measuring took for it. Nothing is kept between calls.

#include "platform/color.h"
#include "ui/canvas.h"

#include <QRect>
#include <QString>

namespace ui {

class TImageList;
class THTMLPictureCache;
class THTMLPictureContainer;

using platform::TColor;

struct THtmlOptions {
    // Pictures for "IDX:" sources.
    const TImageList *Images = nullptr;
    // The point to hit-test, in canvas coordinates.
    int HitX = -1;
    int HitY = -1;
    // 0-based anchor that gets a focus rectangle; -1: none.
    int FocusLink = -1;
    // 1-based number of the hovered anchor; -1: none.
    int HoverLink = -1;
    int ShadowOffset = 2;
    // Repeat the hit test in the second pass instead of painting.
    bool CheckHotSpot = false;
    // Lay out every line, paint nothing.
    bool MeasureOnly = false;
    // Pictures are stretched by ResFactor (printer canvases).
    bool Print = false;
    // The caller has set selection colours: FONT and anchor colours are left alone.
    bool Selected = false;
    // False draws blinking text in the background colour.
    bool BlinkOn = true;
    // Only the hovered anchor is underlined and takes the hover colours.
    bool HoverUnderlineOnly = false;
    bool WordWrap = false;
    // With word wrap too, a piece wider than what is left of its line is cut with an ellipsis
    // instead of running past the right edge (list cells: a long name in a narrow column).
    bool CutWithEllipsis = false;
    double ResFactor = 1.0;
    TColor URLColor = platform::clBlue;
    // Background and text colour of a hovered anchor; clNone: none.
    TColor HoverColor = platform::clNone;
    TColor HoverFontColor = platform::clNone;
    TColor ShadowColor = platform::clGray;
    THTMLPictureCache *PictureCache = nullptr;
    THTMLPictureContainer *PictureContainer = nullptr;
};

struct THtmlResult {
    // href of the anchor under the hit point; empty when none.
    QString AnchorVal;
    // The text without tags (hidden text included), one CR per line-break tag.
    QString StripVal;
    // href of the focus anchor.
    QString FocusAnchor;
    // Widest line and the sum of the line heights.
    int XSize = 0;
    int YSize = 0;
    // Number of anchors seen.
    int HyperLinks = 0;
    // 1-based number of the anchor under the hit point; -1: none.
    int MouseLink = -1;
    // The anchor text under the hit point on its line.
    QRect HoverRect;
};

// Lays out, paints, measures or hit-tests Text in Rect (see THtmlOptions). True when the second
// pass finds the hit point on a picture inside an anchor or, with CheckHotSpot, on anchor text.
// The canvas font and brush colour are as at entry afterwards; the pen colour is not restored.
bool DrawHtml(TCanvas &canvas, const QString &text, const QRect &rect, const THtmlOptions &options,
              THtmlResult &result);

// The point size a FONT SIZE attribute yields (after the module's font scale, which stays 100).
int ScaleHtmlFontSize(int size);

}  // namespace ui
