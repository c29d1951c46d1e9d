#pragma once

// Menu captions and list entries as mini-HTML: measured and drawn by the mini-HTML painter with
// the fixed settings of menus (no word wrap, blue links, disabled text grey).

#include "ui/canvas.h"
#include "ui/gdi.h"
#include "ui/menus/menu_painter.h"

#include <QString>

namespace ui {

// The size of Html laid out in MaxWidth (2000 when not positive): Rect's right and bottom become
// its left and top plus the width and height. Always true.
bool MeasureMenuHtml(TCanvas &canvas, bool enabled, const QString &html, int maxWidth, TRect &rect);
// Html drawn into Rect on one line, with black hover colours, as menu items are drawn; Selected leaves
// the caller's selection colours on every text. Always true.
bool DrawMenuHtmlState(TCanvas &canvas, bool enabled, const QString &html, bool selected, const TRect &rect);

// The caption painter of the owner-drawn menus.
class TMenuHtml final : public TAbstractMenuHtml {
public:
    bool DrawItem(QAction *item, TCanvas &canvas, bool selected, const QString &caption, const TRect &rect) override;
    bool MeasureItem(QAction *item, TCanvas &canvas, int maxWidth, const QString &caption, TRect &rect) override;
};

// Makes TMenuHtml the menus' caption painter (program start).
void RegisterMenuHtml();

// Removes the accelerator mark of a caption: the first "&" that is followed by at least two more
// characters, the first of them neither a blank nor another "&". Entities ("&amp;", "&#60;") and
// doubled "&&" are left for the painter, so escaped outside text keeps its ampersands.
QString RemoveAccelerator(const QString &html);

}  // namespace ui
