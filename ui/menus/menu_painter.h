#pragma once

// Measuring and painting of owner-drawn menu items: the item sizes, the side banner and the
// background (each rendered once per opened menu), separators, selection styles, check marks,
// pictures and 3D text. Works on a TCanvas with the pixel rules of ui/gdi.h, in the coordinates of
// the menu's client area (items start at (0, 0)), so it is tested on plain images.

#include "platform/color.h"
#include "ui/canvas.h"
#include "ui/gdi.h"
#include "ui/menus/menu_types.h"

#include <QAction>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>

namespace ui {

class TImageList;
class ToxBanner;
class ToxMenuBack;
struct ToxMenuData;

// The painter of captions: measures and draws one caption, True when it did the work.
class TAbstractMenuHtml {
public:
    virtual ~TAbstractMenuHtml() = default;
    virtual bool DrawItem(QAction *item, TCanvas &canvas, bool selected, const QString &caption, const TRect &rect) = 0;
    virtual bool MeasureItem(QAction *item, TCanvas &canvas, int maxWidth, const QString &caption, TRect &rect) = 0;
};

// The caption painter every owner-drawn menu asks (not owned; the last one set wins; none: the
// menus draw plain text).
void SetMenuHtmlClass(TAbstractMenuHtml *painter);
TAbstractMenuHtml *MenuHtmlClass();

// The size of the check mark and radio bullet pictures (the system's menu check size).
constexpr int kCheckWidth = 15;
constexpr int kCheckHeight = 15;

// One item of an opened menu as the painter sees it.
struct MenuItemInfo {
    // The look of the root menu.
    ToxMenuData *Data = nullptr;
    QAction *Item = nullptr;
    // The visible items of the item's menu, in order (MenuHasChecks, MenuHasImages).
    QList<QAction *> Siblings;
    // Position of the item among all items of its menu.
    int MenuIndex = 0;
    const TImageList *Images = nullptr;
    // Identifies the opened menu for the banner and background caches.
    std::uint64_t MenuKey = 0;
    // The whole menu's client area from (0, 0).
    TRect MenuRect;
};

// The menu font of the system (used without oxmCustomFont).
QFont GetMenuFont();

// The size of an item. bannerColumnPassed is the menu's state of the vertical banner column:
// cleared by the item at index 0, set once an item lies past the first column.
QSize MeasureMenuItem(const MenuItemInfo &info, bool &bannerColumnPassed);
// Paints an item into R (client coordinates).
void DrawMenuItem(const MenuItemInfo &info, TCanvas &canvas, TRect r, bool selected, bool grayed);

// The part R of the menu's background (rendered for the whole menu once per opening).
void DrawMenuBackground(const MenuItemInfo &info, TCanvas &canvas, const TRect &r);

// Text at (x, y) without clipping in the effect, shortened with "..." to maxWidth when positive.
// Lines split at line breaks are drawn below each other.
void DrawText3D(TCanvas &canvas, int x, int y, const QString &text, T3DEffect effect, int maxWidth);
QString FitTextWithEllipsis(const TCanvas &canvas, const QString &text, int maxWidth);
// The 3D frame of |width| rings in the two colours; clNone rings are skipped, 0x30xxxxxx values
// change the lightness of the pixels under them (AdjustLuminance with the low 16 bits - 256).
// A positive width leaves rect shrunk by width, a negative one leaves it unchanged.
void DrawFrame3D(TCanvas &canvas, TRect &rect, platform::TColor topLeft, int width, platform::TColor bottomRight);
// The colour with its lightness moved by delta: |delta| > 8 in steps of one, else in eighths of the
// way to black or white.
platform::TColor AdjustLuminance(platform::TColor color, int delta);
// The ground of a banner or background in a style.
void PaintBackStyle(TCanvas &canvas, const TRect &rect, ToxmBackStyle style, class TGradient &gradient,
                    const QImage &picture, platform::TColor fillColor);
// Replaces every "||" by a line break (CR LF); the number of lines.
int SplitCaptionLines(QString &text);

}  // namespace ui
