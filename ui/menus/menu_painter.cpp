/*
 * Measures and draws owner-drawn menu items on a TCanvas. MeasureMenuItem and DrawMenuItem both
 * read an item through ItemView, choose the banner, font and image column from the shared
 * ToxMenuData and the item's siblings, and hand the caption first to the menu's caption callback,
 * then to the registered HTML painter, and only when neither answers measure or draw it
 * themselves. Banner and background pictures are rendered into bitmaps cached in the menu data,
 * keyed by the menu and its size, and each item copies its own rectangle from them. DrawText3D,
 * DrawFrame3D and AdjustLuminance supply the raised, sunken and lightened effects.
 */
#include "ui/menus/menu_painter.h"

#include "ui/color.h"
#include "ui/color_hls.h"
#include "ui/image_list.h"
#include "ui/menus/gradient.h"
#include "ui/menus/menu_look.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace ui {

using platform::clBtnFace;
using platform::clBtnHighlight;
using platform::clBtnShadow;
using platform::clHighlight;
using platform::clHighlightText;
using platform::clMenu;
using platform::clMenuText;
using platform::clNone;
using platform::TColor;

namespace {

// The one registered caption painter, held as a plain pointer that this file neither creates nor
// deletes; null means captions are measured and drawn here.
TAbstractMenuHtml *&HtmlClass() {
    static TAbstractMenuHtml *painter = nullptr;
    return painter;
}

// What the painter reads of an item, for our items and plain actions alike.
struct ItemView {
    // ox is null for actions that are not ToxMenuItem, and the accessors then fall back to the
    // plain QAction value or a neutral default.
    explicit ItemView(QAction *a) : action(a), ox(qobject_cast<ToxMenuItem *>(a)) {}
    QString Caption() const { return action->isSeparator() ? QStringLiteral("-") : action->text(); }
    // An item counts as a separator both when the action is one and when its text is a single "-".
    bool IsSeparator() const { return action->isSeparator() || action->text() == QLatin1String("-"); }
    bool Default() const { return ox != nullptr && ox->Default(); }
    bool Radio() const { return ox != nullptr && ox->RadioItem(); }
    bool Checked() const { return action->isChecked(); }
    // A submenu with no actions is treated like no submenu, so its item still shows its shortcut.
    bool HasSubItems() const { return action->menu() != nullptr && !action->menu()->actions().isEmpty(); }
    int Tag() const { return ox != nullptr ? ox->Tag() : 0; }
    int ImageIndex(const ToxMenuData &data) const {
        // With oxmUseTagAsImageIndex the tag replaces the item's own image index, also for plain
        // actions, whose tag is 0.
        if (data.Options.testFlag(ToxMenuEnums::oxmUseTagAsImageIndex))
            return Tag();
        return ox != nullptr ? ox->ImageIndex() : -1;
    }
    QImage Bitmap() const { return ox != nullptr ? ox->Bitmap() : QImage(); }
    QString ShortCutText() const { return action->shortcut().toString(QKeySequence::NativeText); }

    QAction *action;
    ToxMenuItem *ox;
};

bool IsMainMenuBarItem(QAction *) { return false; }  // the program has no main menu bars

QSize ImageSize(const MenuItemInfo &info) {
    // Without an image list the image column is 16 by 16, the size item bitmaps are scaled to.
    return info.Images != nullptr ? QSize(info.Images->Width(), info.Images->Height()) : QSize(16, 16);
}

// One item with a bitmap is enough to give every item of the menu an image column, so captions
// line up.
bool MenuHasImages(const MenuItemInfo &info) {
    if (info.Images != nullptr)
        return true;
    return std::any_of(info.Siblings.begin(), info.Siblings.end(),
                       [](QAction *a) { return !ItemView(a).Bitmap().isNull(); });
}

// An image-list index outside the list does not count, but a bitmap still does.
bool ItemHasImage(const MenuItemInfo &info, const ItemView &item) {
    const int index = item.ImageIndex(*info.Data);
    if (info.Images != nullptr && index >= 0 && index < info.Images->Count())
        return true;
    return !item.Bitmap().isNull();
}

bool MenuHasChecks(const MenuItemInfo &info) {
    return std::any_of(info.Siblings.begin(), info.Siblings.end(), [](QAction *a) { return a->isChecked(); });
}

// Both the menu-wide option and the effective banner's Enabled must be set.
bool BannerOn(const MenuItemInfo &info) {
    return info.Data->Options.testFlag(ToxMenuEnums::oxmBanner) && EffectiveBanner(info.Item, *info.Data).Enabled();
}

// Width, height and the font's cell height of a caption, measured as the system's text
// measuring does it: several lines, tabs expanded, "&" marks the accelerator.
QRect CalcTextRect(const QFont &font, const QString &text) {
    const QFontMetrics fm(font);
    QString lines = text;
    // Carriage returns are dropped so the "\r\n" made by SplitCaptionLines counts as one line
    // break.
    lines.remove(u'\r');
    return fm.boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic,
                           lines);
}

int CellHeight(const QFont &font) { return QFontMetrics(font).height(); }
int FontHeightAbs(const QFont &font) {
    // For fonts not sized in pixels the ascent stands in for the pixel height.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).ascent();
}

// The monochrome pictures of a check mark and a radio bullet, set pixels opaque.
const QImage &CheckMask(bool radio) {
    // Both masks are built on first use and kept: index 0 is the check mark, 1 the radio bullet.
    static const std::array<QImage, 2> masks = [] {
        std::array<QImage, 2> out;
        for (int kind = 0; kind < 2; ++kind) {
            QImage img(kCheckWidth, kCheckHeight, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            const QRgb on = qRgba(0, 0, 0, 255);
            if (kind == 0) {
                // A check mark of three-pixel strokes: down to the right, then up to the top right.
                for (int i = 0; i < 3; ++i)
                    for (int t = 0; t < 3; ++t)
                        img.setPixel(4 + i, 6 + i + t, on);
                for (int i = 0; i < 5; ++i)
                    for (int t = 0; t < 3; ++t)
                        img.setPixel(7 + i, 7 - i + t, on);
            } else {
                // A round bullet of diameter 6 in the middle.
                const double c = (kCheckWidth - 1) / 2.0;
                for (int y = 0; y < kCheckHeight; ++y)
                    for (int x = 0; x < kCheckWidth; ++x)
                        if ((x - c) * (x - c) + (y - c) * (y - c) <= 3.0 * 3.0)
                            img.setPixel(x, y, on);
            }
            out[static_cast<std::size_t>(kind)] = img;
        }
        return out;
    }();
    return masks[radio ? 1 : 0];
}

// The pixels set in a but not in b moved by (dx, dy).
QImage MaskMinusShifted(const QImage &a, const QImage &b, int dx, int dy) {
    QImage out(a.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) > 127;
            const int bx = x - dx;
            const int by = y - dy;
            // Pixels of b shifted outside its own bounds count as unset, so the edge of a that b
            // no longer covers stays set.
            const bool inB = bx >= 0 && by >= 0 && bx < b.width() && by < b.height() && qAlpha(b.pixel(bx, by)) > 127;
            if (inA && !inB)
                out.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    return out;
}

// A picture's silhouette: opaque pixels, or for pictures without alpha those that differ from the
// bottom-left pixel (the class library's automatic transparent colour).
QImage Silhouette(const QImage &picture) {
    QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    if (!picture.hasAlphaChannel() && !src.isNull()) {
        const QRgb transparent = src.pixel(0, src.height() - 1);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                src.setPixel(x, y, src.pixel(x, y) == transparent ? 0u : qRgba(0, 0, 0, 255));
    }
    return src;
}

// Null pictures and pictures with an alpha channel come back unchanged; in others every pixel
// equal to the bottom-left one is made fully transparent, so a picture whose bottom-left pixel is
// white loses every white pixel.
QImage WithTransparentColour(const QImage &picture) {
    if (picture.isNull() || picture.hasAlphaChannel())
        return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixel(x, y) == transparent)
                out.setPixel(x, y, 0u);
    return out;
}

// Unchecked items draw nothing. Grayed marks get a highlight copy offset by one pixel under a
// shadow copy, leaving out the highlight for a selected item in Win95 style; enabled marks use the
// current font colour.
void DrawCheckMark(const MenuItemInfo &info, TCanvas &canvas, int x, int y, bool selected, bool grayed) {
    const ItemView item(info.Item);
    if (!item.Checked())
        return;
    const QImage &mask = CheckMask(item.Radio());
    if (grayed) {
        if (!(selected && info.Data->Style == ToxMenuEnums::oxmWin95))
            gdi::DrawMask(canvas, x + 1, y + 1, mask, clBtnHighlight);
        gdi::DrawMask(canvas, x, y, mask, clBtnShadow);
    } else {
        gdi::DrawMask(canvas, x, y, mask, canvas.FontColor);
    }
    canvas.BrushColor = clNone;
}

void DrawItemImage(const MenuItemInfo &info, TCanvas &canvas, int x, int y, bool selected, bool grayed) {
    const ItemView item(info.Item);
    const int index = item.ImageIndex(*info.Data);
    const QSize size = ImageSize(info);
    QImage picture;
    // With an image list and an index other than -1 the list alone decides: an out-of-range index
    // draws nothing even if the item has a bitmap.
    if (info.Images != nullptr && index != -1) {
        if (index >= 0 && index < info.Images->Count())
            picture = info.Images->Image(index).toImage();
    } else if (!item.Bitmap().isNull()) {
        // Item bitmaps get their transparent colour and are scaled to the image column size,
        // whereas list images are drawn at their own size.
        picture = WithTransparentColour(item.Bitmap()).scaled(size);
    }
    if (picture.isNull())
        return;
    if (!grayed) {
        gdi::Draw(canvas, x, y, picture);
        return;
    }
    // Engraved: shadow where the silhouette is not covered by itself moved one pixel right and
    // down, highlight where the moved one sticks out.
    const QImage s = Silhouette(picture);
    gdi::DrawMask(canvas, x, y, MaskMinusShifted(s, s, 1, 1), clBtnShadow);
    // The highlight is left out for a selected item in Win95 style, as for check marks.
    if (!(selected && info.Data->Style == ToxMenuEnums::oxmWin95)) {
        // The silhouette is copied one pixel right and down into an image one pixel larger, so the
        // part sticking out past the original silhouette becomes the highlight.
        QImage shifted(s.width() + 1, s.height() + 1, QImage::Format_ARGB32);
        shifted.fill(Qt::transparent);
        QPainter p(&shifted);
        p.drawImage(1, 1, s);
        p.end();
        gdi::DrawMask(canvas, x, y, MaskMinusShifted(shifted, s, 0, 0), clBtnHighlight);
    }
}

// The 8 x 8 pattern of button face with white where row and column have the same parity.
const QImage &DitherPattern() {
    static const QImage pattern = [] {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(ColorToQColor(clBtnFace));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x & 1) == (y & 1))
                    img.setPixel(x, y, qRgb(255, 255, 255));
        return img;
    }();
    return pattern;
}

// The pattern is XORed in and then the whole rectangle inverted, so each pixel ends as the inverse
// of pixel XOR pattern; nothing happens without a painter or for an empty rectangle.
void DitherRect(TCanvas &canvas, const TRect &r) {
    if (canvas.Painter == nullptr || r.IsEmpty())
        return;
    QPainter &p = *canvas.Painter;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(r.ToQRect(), QBrush(DitherPattern()));
    p.restore();
    gdi::InvertRect(canvas, r);
}

// The cached bitmap is in menu coordinates, so the same rectangle serves as source and
// destination.
void CopyFrom(TCanvas &canvas, const QImage &bitmap, const TRect &r) {
    if (canvas.Painter != nullptr && !r.IsEmpty())
        canvas.Painter->drawImage(r.ToQRect(), bitmap, r.ToQRect());
}

// Draws the banner strip and moves r off it: for a vertical banner an item whose left is 0 is
// shifted right by the banner width, for a horizontal one an item whose top is 0 moves down by it.
void DrawMenuBanner(const MenuItemInfo &info, TCanvas &canvas, const TRect &menuR, TRect &r) {
    ToxMenuData &data = *info.Data;
    ToxBanner &b = EffectiveBanner(info.Item, data);
    QString text = b.Caption();
    // Caption fallback order: banner caption, menu data caption, then the parent item's caption.
    if (text.isEmpty()) {
        text = data.Caption;
        const auto *ox = qobject_cast<ToxMenuItem *>(info.Item);
        if (text.isEmpty() && ox != nullptr && ox->ParentItem() != nullptr)
            text = ox->ParentItem()->Caption();
    }
    TRect br;
    if (b.Vertical()) {
        br = {0, 0, b.Width(), menuR.Bottom};
        if (r.Left == 0)
            r.Left = b.Width();
    } else {
        br = {0, 0, menuR.Right, b.Width()};
        if (r.Top == 0)
            r.Top = b.Width();
    }
    TBackgroundBits &cache = data.BannerCache;
    // The banner picture is rendered again only when a different menu is drawn or the strip size
    // changes; otherwise every item copies from the same bitmap.
    if (cache.Key != info.MenuKey || cache.Bitmap.size() != QSize(br.Width(), br.Height())) {
        cache.Key = info.MenuKey;
        cache.Bitmap = QImage(std::max(1, br.Width()), std::max(1, br.Height()), QImage::Format_RGB32);
        QPainter p(&cache.Bitmap);
        TCanvas bc;
        bc.Painter = &p;
        bc.Font = b.Font();
        bc.FontColor = b.FontColor();
        PaintBackStyle(bc, br, b.Style(), b.GradientObject(), b.Picture(), b.Color());
        bc.BrushColor = clNone;
        const int textHeight = CellHeight(bc.Font);
        if (b.Vertical()) {
            // Turned by 90 degrees: the text runs upwards from the bottom, its top facing left.
            const int x = (b.Width() - textHeight) / 2;
            // The text starts 5 pixels above the bottom; after the -90 degree turn its x axis
            // points up, so it is cut with an ellipsis at the bitmap height minus 5.
            const int y = br.Bottom - 5;
            p.save();
            p.translate(x, y);
            p.rotate(-90);
            DrawText3D(bc, 0, 0, text, b.Font3D(), cache.Bitmap.height() - 5);
            p.restore();
        } else {
            // Horizontal text starts 5 pixels in and is centred in the strip height.
            DrawText3D(bc, 5, (br.Bottom - textHeight) / 2, text, b.Font3D(), cache.Bitmap.width() - 5);
        }
    }
    CopyFrom(canvas, cache.Bitmap, br);
}

void PaintBackground(const MenuItemInfo &info, TCanvas &canvas, const TRect &menuR, const TRect &r) {
    ToxMenuData &data = *info.Data;
    TBackgroundBits &cache = data.BackgroundCache;
    // Rendered for the whole menu rectangle once per menu and size, so gradients and pictures run
    // on across items; each item copies only its own rectangle.
    if (cache.Key != info.MenuKey || cache.Bitmap.size() != QSize(menuR.Width(), menuR.Height())) {
        cache.Key = info.MenuKey;
        cache.Bitmap = QImage(std::max(1, menuR.Width()), std::max(1, menuR.Height()), QImage::Format_RGB32);
        QPainter p(&cache.Bitmap);
        TCanvas bc;
        bc.Painter = &p;
        ToxMenuBack &k = EffectiveBackground(info.Item, data);
        PaintBackStyle(bc, menuR, k.Style(), k.GradientObject(), k.Picture(), EffectiveColor(info.Item, data));
    }
    CopyFrom(canvas, cache.Bitmap, r);
}

}  // namespace

// The pointer is stored as given; passing null turns the HTML painter off.
void SetMenuHtmlClass(TAbstractMenuHtml *painter) { HtmlClass() = painter; }
TAbstractMenuHtml *MenuHtmlClass() { return HtmlClass(); }

void DrawMenuBackground(const MenuItemInfo &info, TCanvas &canvas, const TRect &r) {
    PaintBackground(info, canvas, info.MenuRect, r);
}

QFont GetMenuFont() {
    // Without a QApplication there is no application font to ask for, so the fixed default is
    // used.
    if (qApp != nullptr)
        return QApplication::font("QMenu");
    return DefaultMenuFont();
}

// Replaces each "||" with a line break and returns the line count: "Open||file" gives 2, text
// without a newline gives 1.
int SplitCaptionLines(QString &text) {
    text.replace(QLatin1String("||"), QLatin1String("\r\n"));
    return static_cast<int>(text.count(u'\n')) + 1;
}

// Returns the item's width and height. The caller carries bannerColumnPassed between the items of
// one menu and it is reset at index 0; a vertical banner adds its width to each item while it is
// false, a horizontal one adds its width to the height of item 0 only.
QSize MeasureMenuItem(const MenuItemInfo &info, bool &bannerColumnPassed) {
    ToxMenuData &data = *info.Data;
    const ItemView item(info.Item);
    data.CurrentItem = info.Item;
    int extraW = 0;
    int extraH = 0;
    // The column break of the class library has no counterpart on QMenu: no item has one.
    const bool columnBreak = false;
    if (BannerOn(info)) {
        const ToxBanner &b = EffectiveBanner(info.Item, data);
        if (info.MenuIndex == 0)
            bannerColumnPassed = false;
        if (b.Vertical() && !bannerColumnPassed && !columnBreak)
            extraW = b.Width();
        else
            bannerColumnPassed = true;
        if (!b.Vertical() && (info.MenuIndex == 0 || columnBreak))
            extraH = b.Width();
    }
    QFont font = data.Options.testFlag(ToxMenuEnums::oxmCustomFont) ? EffectiveFont(info.Item, data) : GetMenuFont();
    font.setBold(item.Default());

    QString text = item.Caption();
    // The shortcut is measured as part of the caption after a tab, which CalcTextRect expands;
    // items with submenus show no shortcut.
    if (!item.HasSubItems() && !item.action->shortcut().isEmpty() && !IsMainMenuBarItem(info.Item))
        text += u'\t' + item.ShortCutText();
    if (data.Options.testFlag(ToxMenuEnums::oxmMultiLine))
        SplitCaptionLines(text);

    TCanvas canvas;
    canvas.Font = font;
    TRect textRect;
    bool answered = false;
    // The caption is measured with a 200-pixel limit by the menu's callback if set, otherwise by
    // the registered HTML painter; if neither answers true the system-style measure is used.
    if (data.Menu != nullptr && data.Menu->OnMeasureCaption)
        answered = data.Menu->OnMeasureCaption(info.Item, canvas, 200, text, textRect);
    else if (MenuHtmlClass() != nullptr)
        answered = MenuHtmlClass()->MeasureItem(info.Item, canvas, 200, text, textRect);
    if (!answered)
        textRect = TRect::FromQRect(CalcTextRect(font, text));
    // Right and Bottom are read as the caption's width and height.
    const int textW = textRect.Right;
    const int textH = std::max(textRect.Bottom, CellHeight(font));

    int w;
    int h;
    // Separators are 8 pixels tall plus any banner height.
    if (item.IsSeparator()) {
        h = extraH + 8;
        w = kCheckWidth;
    } else if (MenuHasImages(info)) {
        const QSize image = ImageSize(info);
        h = std::max(textH, image.height()) + extraH + 4;
        w = image.width() + textW + extraW + 4;
    } else {
        h = textH + extraH + 4;
        w = textW + extraW + 4;
        // Win97 reserves a square box beside the text as wide as the item is high.
        if (data.Style == ToxMenuEnums::oxmWin97)
            w += h;
    }
    // The check column is dropped when no sibling is checked, and always in Win97, whose box holds
    // the mark. Win97 without images, text 60 by 13, font pixel size 11: h = 17, w = 64 + 17 -
    // kCheckWidth + 22 + 5 = 108 - kCheckWidth.
    if (!MenuHasChecks(info) || data.Style == ToxMenuEnums::oxmWin97)
        w -= kCheckWidth;
    if (!text.isEmpty())
        w += 2 * FontHeightAbs(font);
    w += 5;
    return {w, h};
}

// Draws one item into r. r is narrowed in turn for the banner, the check column and the image box,
// so later steps see the narrowed rectangle; the caller's canvas font is restored on both returns.
void DrawMenuItem(const MenuItemInfo &info, TCanvas &canvas, TRect r, bool selected, bool grayed) {
    ToxMenuData &data = *info.Data;
    const ItemView item(info.Item);
    data.CurrentItem = info.Item;
    const bool customFont = data.Options.testFlag(ToxMenuEnums::oxmCustomFont);
    const bool background = data.Options.testFlag(ToxMenuEnums::oxmBackground);
    const TRect menuR = info.MenuRect;
    const QFont savedFont = canvas.Font;
    canvas.Font = GetMenuFont();

    // The banner goes first because DrawMenuBanner moves r's edge past the strip.
    if (BannerOn(info))
        DrawMenuBanner(info, canvas, menuR, r);
    if (background)
        PaintBackground(info, canvas, menuR, r);

    if (item.IsSeparator()) {
        // An etched line across the middle: shadow above, highlight below.
        const int y = r.Top + r.Height() / 2;
        canvas.PenColor = clBtnShadow;
        gdi::Line(canvas, r.Left, y - 1, r.Right, y - 1);
        canvas.PenColor = clBtnHighlight;
        gdi::Line(canvas, r.Left, y, r.Right, y);
        canvas.Font = savedFont;
        return;
    }

    if (customFont) {
        canvas.Font = EffectiveFont(info.Item, data);
        canvas.FontColor = EffectiveFontColor(info.Item, data);
    }
    // q is the check and image box at the item's top-left: a square of the cell height plus 4,
    // grown to the image size plus 4 when the menu has images.
    const int s = CellHeight(canvas.Font) + 4;
    TRect q{r.Left, r.Top, r.Left + s, r.Top + s};
    const bool hasImages = MenuHasImages(info);
    const QSize imageSize = ImageSize(info);
    if (hasImages) {
        q.Bottom = q.Top + std::max(imageSize.height() + 4, s);
        q.Right = q.Left + std::max(imageSize.width() + 4, s);
    }
    const bool hasImage = ItemHasImage(info, item);
    const bool win95 = data.Style == ToxMenuEnums::oxmWin95;
    const bool win97 = data.Style == ToxMenuEnums::oxmWin97;
    if (win97 && (hasImage || item.Checked()))
        r.Left = q.Right + 1;

    const auto fillNormal = [&] {
        canvas.BrushColor = clMenu;
        if (!customFont)
            canvas.FontColor = clMenuText;
        if (!background)
            gdi::FillRect(canvas, r);
    };
    if (!selected) {
        fillNormal();
    } else {
        // For raised, inset and no-selection styles the item is first filled as unselected and any
        // frame drawn on top; only oxmNormSel fills with the highlight colours.
        if (data.SelectionStyle != ToxMenuEnums::oxmNormSel)
            fillNormal();
        switch (data.SelectionStyle) {
        case ToxMenuEnums::oxmNormSel:
            canvas.BrushColor = clHighlight;
            canvas.FontColor = clHighlightText;
            gdi::FillRect(canvas, r);
            break;
        case ToxMenuEnums::oxmRaisedSel: DrawFrame3D(canvas, r, clBtnHighlight, -1, clBtnShadow); break;
        case ToxMenuEnums::oxmInsetSel: DrawFrame3D(canvas, r, clBtnShadow, -1, clBtnHighlight); break;
        case ToxMenuEnums::oxmNoSel: break;
        }
    }
    // Text is drawn with no background fill so the item or background shows through.
    canvas.BrushColor = clNone;

    if (win95) {
        if (MenuHasChecks(info)) {
            DrawCheckMark(info, canvas, r.Left, r.Top + (r.Height() - kCheckHeight) / 2, selected, grayed);
            r.Left += kCheckWidth;
            // The image box moves right with the text so it sits after the check column.
            q = OffsetRect(q, kCheckWidth, 0);
        }
    }
    // In Win95 with images, and always in Win97, the text starts right after the box.
    if ((win95 && hasImages) || win97)
        r.Left = q.Right + 1;

    QString text = item.Caption();
    canvas.Font.setBold(item.Default());
    if (data.Options.testFlag(ToxMenuEnums::oxmMultiLine))
        SplitCaptionLines(text);
    const QRect t = CalcTextRect(canvas.Font, text);
    // Grayed captions are drawn flat when selected and embossed as disabled otherwise; enabled
    // ones use the effective 3D effect.
    const T3DEffect effect = grayed ? (selected ? ToxMenuEnums::ox3Flat : ToxMenuEnums::ox3Disabled)
                                    : EffectiveFont3D(info.Item, data);
    const int textY = r.Top + (r.Height() - t.height()) / 2;
    bool answered = false;
    const TRect captionRect{r.Left + 4, r.Top + 2, r.Right, r.Bottom};
    if (data.Menu != nullptr && data.Menu->OnDrawCaption) {
        answered = data.Menu->OnDrawCaption(info.Item, canvas, selected, text, captionRect);
    } else if (MenuHtmlClass() != nullptr) {
        // The brush colour is put back after the HTML painter so the following steps see clNone.
        const TColor brush = canvas.BrushColor;
        answered = MenuHtmlClass()->DrawItem(info.Item, canvas, selected, text, captionRect);
        canvas.BrushColor = brush;
    }
    if (!answered)
        DrawText3D(canvas, r.Left + 4, textY, text, effect, 0);

    if (!item.HasSubItems() && !item.action->shortcut().isEmpty() && !IsMainMenuBarItem(info.Item)) {
        const QString keys = item.ShortCutText();
        // The shortcut is right-aligned kCheckWidth plus 4 pixels before the right edge, at the
        // caption's top.
        DrawText3D(canvas, r.Right - gdi::TextWidth(canvas, keys) - kCheckWidth - 4, textY, keys, effect, 0);
    }

    if (win97) {
        canvas.FontColor = clMenuText;
        canvas.BrushColor = clMenu;
        // Win97 box: checked items get a sunken frame, dithered unless selected, with the image or
        // check mark shifted one pixel down and right; unchecked items with an image get a raised
        // frame when selected or, without a background, a frame in the menu colour.
        if (!background && (hasImage || item.Checked()))
            gdi::FillRect(canvas, q);
        const bool checked = item.Checked();
        const auto centre = [&](QSize size, int shift) {
            return QPoint(q.Left + (q.Width() - size.width()) / 2 + shift, q.Top + (q.Height() - size.height()) / 2 + shift);
        };
        const auto sunken = [&] {
            TRect f = q;
            DrawFrame3D(canvas, f, clBtnShadow, 1, clBtnHighlight);
        };
        const auto outset = [&] {
            TRect f = q;
            DrawFrame3D(canvas, f, clBtnHighlight, 1, clBtnShadow);
        };
        const QSize checkSize(kCheckWidth, kCheckHeight);
        if (checked) {
            sunken();
            if (!selected)
                DitherRect(canvas, q);
            if (hasImage) {
                const QPoint at = centre(imageSize, 1);
                DrawItemImage(info, canvas, at.x(), at.y(), selected, grayed);
            } else {
                const QPoint at = centre(checkSize, 1);
                DrawCheckMark(info, canvas, at.x(), at.y(), selected, grayed);
            }
        } else if (hasImage) {
            if (selected)
                outset();
            else if (!background)
                gdi::FrameRect(canvas, q, canvas.BrushColor);
            const QPoint at = centre(imageSize, 0);
            DrawItemImage(info, canvas, at.x(), at.y(), selected, grayed);
        }
        canvas.BrushColor = clNone;
    } else if (hasImage) {
        DrawItemImage(info, canvas, q.Left + 1, q.Top + (q.Height() - imageSize.height()) / 2, selected, grayed);
    }
    canvas.Font = savedFont;
}

// A zero or negative limit means no limit. Characters are chopped from the end until the text plus
// "..." fits; if nothing fits the result is "..." alone.
QString FitTextWithEllipsis(const TCanvas &canvas, const QString &text, int maxWidth) {
    if (maxWidth <= 0 || gdi::TextWidth(canvas, text) <= maxWidth)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty() && gdi::TextWidth(canvas, cut + dots) > maxWidth)
        cut.chop(1);
    return cut + dots;
}

// Draws each "\n" line one cell height below the previous, tabs and carriage returns dropped, with
// shadow or highlight copies first and the face last so it stays on top. Font and brush colours
// are restored afterwards.
void DrawText3D(TCanvas &canvas, int x, int y, const QString &text, T3DEffect effect, int maxWidth) {
    const QString shown = FitTextWithEllipsis(canvas, text, maxWidth);
    const TColor c = canvas.FontColor;
    const TColor brush = canvas.BrushColor;
    canvas.BrushColor = clNone;
    const QStringList lines = shown.split(u'\n');
    const int lineHeight = CellHeight(canvas.Font);
    const auto at = [&](int dx, int dy, TColor color) {
        canvas.FontColor = color;
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            line.remove(u'\t');
            line.remove(u'\r');
            gdi::TextOut(canvas, x + dx, y + dy + i * lineHeight, line);
        }
    };
    // Raised and inset swap the side of their shade when the text colour is the highlight colour,
    // so the shade stays visible.
    const bool cIsHi = ColorToRGB(c) == ColorToRGB(clBtnHighlight);
    switch (effect) {
    case ToxMenuEnums::ox3Normal: at(0, 0, c); break;
    case ToxMenuEnums::ox3Flat: at(0, 0, clBtnShadow); break;
    case ToxMenuEnums::ox3Raised:
        if (cIsHi)
            at(1, 1, clBtnShadow);
        else
            at(-1, -1, clBtnHighlight);
        at(0, 0, c);
        break;
    case ToxMenuEnums::ox3Inset:
        if (cIsHi)
            at(-1, -1, clBtnShadow);
        else
            at(1, 1, clBtnHighlight);
        at(0, 0, c);
        break;
    case ToxMenuEnums::ox3Ridged:
        at(1, 1, clBtnShadow);
        at(-1, -1, clBtnHighlight);
        at(0, 0, c);
        break;
    case ToxMenuEnums::ox3Grooved:
        at(1, 1, clBtnHighlight);
        at(-1, -1, clBtnShadow);
        at(0, 0, c);
        break;
    case ToxMenuEnums::ox3Shadow:
        at(2, 2, clBtnShadow);
        at(0, 0, c);
        break;
    case ToxMenuEnums::ox3None: break;
    case ToxMenuEnums::ox3Disabled:
        at(1, 1, clBtnHighlight);
        at(0, 0, clBtnShadow);
        break;
    }
    canvas.FontColor = c;
    canvas.BrushColor = brush;
}

namespace {

// One line of a 3D frame: a plain colour, nothing, or a lightness change of the pixels under it.
void FrameLine(TCanvas &canvas, TColor color, int x0, int y0, int x1, int y1) {
    if (color == clNone)
        return;
    // Colours whose top byte is 0x30 are not drawn as colours: their low 16 bits minus 256 give a
    // lightness change for the pixels already under the line, e.g. low bits 0x0110 give +16 and
    // 0x00F0 give -16. This needs a painter drawing into a QImage.
    if ((static_cast<std::uint32_t>(color) >> 24) != 0x30) {
        canvas.PenColor = color;
        gdi::Line(canvas, x0, y0, x1, y1);
        return;
    }
    QPainter *p = canvas.Painter;
    if (p == nullptr || p->device() == nullptr || p->device()->devType() != QInternal::Image)
        return;
    QImage *image = static_cast<QImage *>(p->device());
    const int delta = static_cast<int>(color & 0xFFFF) - 256;
    // Only the painter's translation is applied: the mapped origin is added to each point.
    const QPoint offset = p->transform().map(QPoint(0, 0));
    const int dx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
    const int dy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    // The end point is not touched, which is why DrawFrame3D runs its lines one pixel past each
    // corner.
    for (int i = 0; i < steps; ++i) {
        const QPoint d = QPoint(x0 + i * dx, y0 + i * dy) + offset;
        if (!image->rect().contains(d))
            continue;
        const QRgb px = image->pixel(d);
        const TColor adjusted = AdjustLuminance(platform::RGB(qRed(px), qGreen(px), qBlue(px)), delta);
        image->setPixel(d, qRgb(platform::GetRValue(adjusted), platform::GetGValue(adjusted), platform::GetBValue(adjusted)));
    }
}

}  // namespace

// Draws |width| rings inward from rect. A positive width leaves rect shrunk by width on each side,
// e.g. 0,0,10,10 with width 1 becomes 1,1,9,9; a negative width draws the same rings but leaves
// rect unchanged.
void DrawFrame3D(TCanvas &canvas, TRect &rect, TColor topLeft, int width, TColor bottomRight) {
    const TRect original = rect;
    // Right and bottom become inclusive edge coordinates for the lines and are added back after
    // the loop.
    rect.Bottom -= 1;
    rect.Right -= 1;
    for (int i = 0; i < std::abs(width); ++i) {
        // Left edge from the bottom up and the top edge through the top-right corner, then the
        // right edge down and the bottom edge through the bottom-left corner.
        FrameLine(canvas, topLeft, rect.Left, rect.Bottom, rect.Left, rect.Top);
        FrameLine(canvas, topLeft, rect.Left, rect.Top, rect.Right + 1, rect.Top);
        FrameLine(canvas, bottomRight, rect.Right, rect.Top, rect.Right, rect.Bottom);
        FrameLine(canvas, bottomRight, rect.Right, rect.Bottom, rect.Left - 1, rect.Bottom);
        rect = InflateRect(rect, -1, -1);
    }
    rect.Bottom += 1;
    rect.Right += 1;
    if (width < 0)
        rect = original;
}

// Returns color with its HLS lightness changed. A delta beyond 8 either way is added directly;
// from -8 to 8 it moves the lightness in eighths of its distance to 0 or kHlsMax, e.g. delta -2 at
// lightness 120 gives 120 - 2 * 15 = 90. A color of -1 or a zero delta comes back unchanged.
TColor AdjustLuminance(TColor color, int delta) {
    struct Slot {
        TColor color = -1;
        TColor result = 0;
    };
    // Per-thread memo of results for one delta; a new delta empties it. Once the first 31 slots
    // are full, each new colour goes into the last slot, replacing the one before.
    thread_local std::array<Slot, 32> cache;
    thread_local int lastDelta = 0;
    if (color == -1 || delta == 0)
        return color;
    if (delta != lastDelta) {
        cache.fill(Slot{});
        lastDelta = delta;
    }
    std::size_t slot = 0;
    for (; slot < 31; ++slot) {
        if (cache[slot].color == -1)
            break;
        if (cache[slot].color == color)
            return cache[slot].result;
    }
    THls hls = ColorRGBToHLS(ColorToRGB(color));
    int l = hls.Lightness;
    if (std::abs(delta) > 8)
        l += delta;
    else if (delta < 0)
        l -= -delta * (l / 8);
    else
        l += delta * ((kHlsMax - l) / 8);
    hls.Lightness = std::clamp(l, 0, kHlsMax);
    const TColor result = ColorHLSToRGB(hls);
    cache[slot] = {color, result};
    return result;
}

// Fills rect in the given style with fillColor as brush, the picture's transparent colour applied
// first. Clip centres the picture and cuts it at rect, pattern tiles it from the top-left corner,
// and the gradient styles run from the gradient's begin colour to fillColor, which is stored into
// the passed gradient as its end colour.
void PaintBackStyle(TCanvas &canvas, const TRect &rect, ToxmBackStyle style, TGradient &gradient, const QImage &picture,
                    TColor fillColor) {
    canvas.BrushColor = fillColor;
    const QImage shown = WithTransparentColour(picture);
    switch (style) {
    case ToxMenuEnums::oxmSolid: gdi::FillRect(canvas, rect); break;
    case ToxMenuEnums::oxmPictureClip:
        gdi::FillRect(canvas, rect);
        if (!shown.isNull() && canvas.Painter != nullptr) {
            canvas.Painter->save();
            canvas.Painter->setClipRect(rect.ToQRect(), Qt::IntersectClip);
            gdi::Draw(canvas, rect.Left + (rect.Width() - shown.width()) / 2,
                      rect.Top + (rect.Height() - shown.height()) / 2, shown);
            canvas.Painter->restore();
        }
        break;
    case ToxMenuEnums::oxmPictureStretch:
        gdi::FillRect(canvas, rect);
        gdi::StretchDraw(canvas, rect, shown);
        break;
    case ToxMenuEnums::oxmPicturePattern:
        gdi::FillRect(canvas, rect);
        if (!shown.isNull() && canvas.Painter != nullptr) {
            canvas.Painter->save();
            canvas.Painter->setClipRect(rect.ToQRect(), Qt::IntersectClip);
            for (int y = rect.Top; y < rect.Bottom; y += shown.height())
                for (int x = rect.Left; x < rect.Right; x += shown.width())
                    gdi::Draw(canvas, x, y, shown);
            canvas.Painter->restore();
        }
        break;
    case ToxMenuEnums::oxmHorzGradient:
        gradient.SetEndColor(fillColor);
        gradient.Draw(canvas, rect);
        break;
    case ToxMenuEnums::oxmVertGradient:
        gradient.SetEndColor(fillColor);
        gradient.DrawVertical(canvas, rect);
        break;
    }
}

}  // namespace ui
