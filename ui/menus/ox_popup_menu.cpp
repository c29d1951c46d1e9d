/*
 * Draws QMenu-based menus with the menu painter. ToxMenuBase installs a proxy style, so that the
 * menu's own layout takes each item's size from MeasureMenuItem and uses a fixed frame. Its
 * paintEvent renders the frame, background, items and sub-menu arrows into an off-screen image,
 * and typed characters go to the menu-character matcher. ToxSubMenu hangs under an item and finds
 * its root through it, while ToxPopupMenu holds the ToxMenuData that every menu of the tree reads,
 * passes look changes on to its items and marks the banner and background caches dirty. Before
 * each opening Prepare runs once, and showEvent gives the menu a new cache key.
 */
#include "ui/menus/ox_popup_menu.h"

#include "ui/color.h"
#include "ui/handler_guard.h"
#include "ui/menus/menu_char.h"
#include "ui/menus/ox_menu_item.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStatusTipEvent>
#include <QStyleOptionMenuItem>

#include <atomic>

namespace ui {

// Marking dirty resets both cache keys so the banner and background render again; clearing the
// mark keeps the keys. An unchanged value does nothing.
void ToxMenuData::SetCacheDirty(bool value) {
    if (value == CacheDirty)
        return;
    CacheDirty = value;
    if (value) {
        BackgroundCache.Key = 0;
        BannerCache.Key = 0;
    }
}

namespace {

ToxMenuItem *ParentOf(QAction *item) {
    auto *ox = qobject_cast<ToxMenuItem *>(item);
    return ox != nullptr ? ox->ParentItem() : nullptr;
}

std::uint64_t NextMenuKey() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

}  // namespace

// Banner, background and colour follow the sub-menu: an item in a sub-menu uses its parent item's
// sub-menu look, any other item the root's. The font getters below read the item itself, or the
// root's data for a plain QAction.
ToxBanner &EffectiveBanner(QAction *item, ToxMenuData &data) {
    ToxMenuItem *parent = ParentOf(item);
    return parent != nullptr ? parent->SubMenuBanner() : *data.Banner;
}

ToxMenuBack &EffectiveBackground(QAction *item, ToxMenuData &data) {
    ToxMenuItem *parent = ParentOf(item);
    return parent != nullptr ? parent->SubMenuBackground() : *data.Background;
}

platform::TColor EffectiveColor(QAction *item, const ToxMenuData &data) {
    ToxMenuItem *parent = ParentOf(item);
    return parent != nullptr ? parent->SubMenuColor() : data.Color;
}

QFont EffectiveFont(QAction *item, const ToxMenuData &data) {
    auto *ox = qobject_cast<ToxMenuItem *>(item);
    return ox != nullptr ? ox->Font() : data.Font;
}

platform::TColor EffectiveFontColor(QAction *item, const ToxMenuData &data) {
    auto *ox = qobject_cast<ToxMenuItem *>(item);
    return ox != nullptr ? ox->FontColor() : data.FontColor;
}

T3DEffect EffectiveFont3D(QAction *item, const ToxMenuData &data) {
    auto *ox = qobject_cast<ToxMenuItem *>(item);
    return ox != nullptr ? ox->Font3D() : data.Font3D;
}

// The menu's layout asks the style for every item's size and for the frame; an owner-drawn menu
// answers with the painter's sizes and its own frame, so the items' rectangles are the painter's.
class ToxMenuStyle final : public QProxyStyle {
public:
    // Only owner-drawn menus change: the frame is kFrameWidth wide and the margins are zero, so
    // items start just inside the frame, where ItemRect and the translate in paintEvent expect
    // them.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (const auto *menu = qobject_cast<const ToxMenuBase *>(widget); menu != nullptr && menu->OwnerDrawn()) {
            switch (metric) {
            case PM_MenuPanelWidth: return ToxMenuBase::kFrameWidth;
            case PM_MenuHMargin:
            case PM_MenuVMargin:
            case PM_MenuDesktopFrameWidth: return 0;
            default: break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override {
        // styling_ names the action whose option was asked for last, and the painter's size
        // replaces the style's. Without one, or for other contents, the base style answers.
        if (const auto *menu = qobject_cast<const ToxMenuBase *>(widget);
            type == CT_MenuItem && menu != nullptr && menu->OwnerDrawn() && menu->styling_ != nullptr)
            return menu->MeasureAction(menu->styling_);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        // The system's menus highlight disabled items too (drawn flat).
        if (hint == SH_Menu_AllowActiveAndDisabled && qobject_cast<const ToxMenuBase *>(widget) != nullptr)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// setStyle takes no ownership, so the style is parented to the menu and deleted with it. Each menu
// starts with a key of its own.
ToxMenuBase::ToxMenuBase(QWidget *parent) : QMenu(parent), key_(NextMenuKey()) {
    auto *style = new ToxMenuStyle;
    style->setParent(this);
    setStyle(style);
    // The hovered item's hint goes to the window the menu was opened for (its status bar), an
    // empty one clears it.
    connect(this, &QMenu::hovered, this, [this](QAction *item) {
        ToxPopupMenu *root = Root();
        QWidget *target = root == nullptr ? nullptr
                          : root->PopupComponent() != nullptr ? root->PopupComponent()
                                                              : root->parentWidget();
        if (target == nullptr)
            return;
        QStatusTipEvent tip(item != nullptr ? item->statusTip() : QString());
        QCoreApplication::sendEvent(target, &tip);
    });
}

ToxMenuBase::~ToxMenuBase() = default;

// A sub-menu whose owner is in no popup menu has no root and paints as a plain QMenu, as does
// every menu in oxmNormal style.
bool ToxMenuBase::OwnerDrawn() const {
    const ToxPopupMenu *root = Root();
    return root != nullptr && root->Style() != ToxMenuEnums::oxmNormal;
}

// actionGeometry is in widget coordinates, inside the frame; moving by kFrameWidth gives client
// coordinates, so an item at (kFrameWidth, kFrameWidth) becomes (0, 0).
TRect ToxMenuBase::ItemRect(QAction *item) const {
    return TRect::FromQRect(actionGeometry(item).translated(-kFrameWidth, -kFrameWidth));
}

// The bounds of the visible items, taken from (0, 0); hidden items add nothing, and a menu with
// none visible gives an empty rectangle.
TRect ToxMenuBase::ClientRect() const {
    QRect all;
    for (QAction *a : actions())
        if (a->isVisible())
            all |= actionGeometry(a);
    return {0, 0, all.width(), all.height()};
}

MenuItemInfo ToxMenuBase::InfoFor(QAction *item) const {
    MenuItemInfo info = MeasureInfoFor(item);
    info.MenuRect = ClientRect();
    return info;
}

// Root is dereferenced, so a root must exist; the style and paintEvent only get here after
// OwnerDrawn has found one. MenuRect stays empty while measuring, and MenuIndex counts hidden
// actions while Siblings holds only visible ones.
MenuItemInfo ToxMenuBase::MeasureInfoFor(QAction *item) const {
    MenuItemInfo info;
    ToxPopupMenu *root = Root();
    info.Data = &root->Data();
    info.Item = item;
    const QList<QAction *> all = actions();
    for (QAction *a : all)
        if (a->isVisible())
            info.Siblings << a;
    info.MenuIndex = static_cast<int>(all.indexOf(item));
    info.Images = root->ImageList();
    info.MenuKey = key_;
    return info;
}

// bannerColumnPassed_ is carried from item to item across one layout, in the order the layout
// measures them; kSystemExtraWidth is added to the painter's width.
QSize ToxMenuBase::MeasureAction(const QAction *item) const {
    QSize size = MeasureMenuItem(MeasureInfoFor(const_cast<QAction *>(item)), bannerColumnPassed_);
    size.rwidth() += kSystemExtraWidth;
    return size;
}

void ToxMenuBase::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const {
    QMenu::initStyleOption(option, action);
    // The layout measures right after asking for the option: remember whose size it wants.
    styling_ = action;
}

void ToxMenuBase::showEvent(QShowEvent *event) {
    // Every opening renders its banner and background once more.
    key_ = NextMenuKey();
    QMenu::showEvent(event);
}

void ToxMenuBase::paintEvent(QPaintEvent *event) {
    if (!OwnerDrawn()) {
        QMenu::paintEvent(event);
        return;
    }
    Guarded([&] {
        const qreal dpr = devicePixelRatioF();
        // The image has the device's pixels and the same ratio, so the painter works in widget
        // units and the whole menu reaches the screen in one drawImage.
        QImage image(size() * dpr, QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        QPainter p(&image);
        TCanvas canvas;
        canvas.Painter = &p;
        gdi::FillRect(canvas, {0, 0, width(), height()}, platform::clMenu);
        TRect frame{0, 0, width(), height()};
        // Each call draws a one-pixel ring and shrinks frame by one, so the second ring lies just
        // inside the first.
        DrawFrame3D(canvas, frame, platform::cl3DLight, 1, platform::cl3DDkShadow);
        DrawFrame3D(canvas, frame, platform::clBtnHighlight, 1, platform::clBtnShadow);
        p.translate(kFrameWidth, kFrameWidth);
        const TRect client = ClientRect();
        p.setClipRect(client.ToQRect());
        ToxMenuData &data = Root()->Data();
        QAction *active = activeAction();
        bool first = true;
        for (QAction *a : actions()) {
            if (!a->isVisible() || actionGeometry(a).isEmpty())
                continue;
            const MenuItemInfo info = InfoFor(a);
            // The first item paints the whole menu's background, the gaps between columns included.
            if (first && data.Options.testFlag(ToxMenuEnums::oxmBackground))
                DrawMenuBackground(info, canvas, client);
            first = false;
            const TRect r = ItemRect(a);
            const bool selected = a == active;
            const bool grayed = !a->isEnabled();
            DrawMenuItem(info, canvas, r, selected, grayed);
            if (a->menu() != nullptr && !a->isSeparator()) {
                // The sub-menu arrow, which the system drew itself.
                canvas.PenColor = grayed ? platform::clBtnShadow : (selected ? platform::clHighlightText : platform::clMenuText);
                // Four vertical lines, 8, 6, 4 and 2 pixels long from left to right, form a
                // triangle pointing right. With kCheckWidth 15, its left edge lies at r.Right - 9.
                const int x = r.Right - kCheckWidth / 2 - 2;
                const int cy = r.Top + r.Height() / 2;
                for (int i = 0; i < 4; ++i)
                    gdi::Line(canvas, x + i, cy - 3 + i, x + i, cy + 4 - i);
            }
        }
        p.end();
        QPainter wp(this);
        wp.drawImage(0, 0, image);
    });
}

// entries and captions run in step over the visible items; disabled items and separators get an
// empty caption but keep their position for the index. With no active item the start index is -1,
// and every character counts as handled.
bool ToxMenuBase::HandleMenuChar(QChar c) {
    QList<QAction *> entries;
    QStringList captions;
    for (QAction *a : actions()) {
        if (!a->isVisible())
            continue;
        entries << a;
        captions << (a->isEnabled() && !a->isSeparator() ? StripMarkup(a->text()) : QString());
    }
    const MenuCharResult result = ProcessPopupMenuChar(captions, c, static_cast<int>(entries.indexOf(activeAction())));
    switch (result.Code) {
    case MenuCharCode::Ignore: break;
    case MenuCharCode::Close: close(); break;
    case MenuCharCode::Select: setActiveAction(entries[result.Index]); break;
    case MenuCharCode::Execute: {
        setActiveAction(entries[result.Index]);
        // As Enter on the item: runs it, or opens its sub-menu.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QMenu::keyPressEvent(&enter);
        break;
    }
    }
    return true;
}

void ToxMenuBase::keyPressEvent(QKeyEvent *event) {
    const QString text = event->text();
    // Shift is allowed, so capitals count; Space, Enter, arrows and Escape fail the test and keep
    // QMenu's handling. The event is accepted even when the matcher ignores the character.
    const bool plainChar = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                           text.size() == 1 && text[0].isPrint() && !text[0].isSpace();
    if (OwnerDrawn() && plainChar) {
        Guarded([&] { HandleMenuChar(text[0]); });
        event->accept();
        return;
    }
    QMenu::keyPressEvent(event);
}

// A ToxMenuItem joining a menu that has a root takes its look at once; in a sub-menu whose owner
// is in no popup menu yet, it keeps its own values.
void ToxMenuBase::actionEvent(QActionEvent *event) {
    QMenu::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        if (auto *item = qobject_cast<ToxMenuItem *>(event->action()); item != nullptr && Root() != nullptr)
            item->InheritAll();
}

ToxSubMenu::ToxSubMenu(ToxMenuItem *owner) : owner_(owner) {}

ToxPopupMenu *ToxSubMenu::Root() const { return owner_->RootMenu(); }

// The banner and background are children of the menu; their changes reach the items and mark the
// caches dirty. aboutToShow runs Prepare unless Popup has just done so.
ToxPopupMenu::ToxPopupMenu(QWidget *parent) : ToxMenuBase(parent) {
    data_.Menu = this;
    data_.Font = DefaultMenuFont();
    data_.Banner = new ToxBanner(this);
    data_.Background = new ToxMenuBack(this);
    connect(data_.Banner, &ToxBanner::Changed, this, [this] {
        PropagateToItems(static_cast<int>(ToxMenuItem::ChangeKind::Banners));
        data_.SetCacheDirty(true);
    });
    connect(data_.Background, &ToxMenuBack::Changed, this, [this] {
        PropagateToItems(static_cast<int>(ToxMenuItem::ChangeKind::Backgrounds));
        data_.SetCacheDirty(true);
    });
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (preparedByPopup_)
            preparedByPopup_ = false;
        else
            Prepare();
    });
}

ToxPopupMenu::~ToxPopupMenu() = default;

// No equality check: each call passes Fonts to the items and dirties the caches. SetColor and
// SetFont3D below pass their change on but leave the caches alone.
void ToxPopupMenu::SetFont(const QFont &font) {
    data_.Font = font;
    PropagateToItems(static_cast<int>(ToxMenuItem::ChangeKind::Fonts));
    data_.SetCacheDirty(true);
}

void ToxPopupMenu::SetFontColor(platform::TColor color) {
    data_.FontColor = color;
    PropagateToItems(static_cast<int>(ToxMenuItem::ChangeKind::Fonts));
    data_.SetCacheDirty(true);
}

void ToxPopupMenu::SetStyle(ToxmStyle style) {
    if (style == data_.Style)
        return;
    data_.Style = style;
    data_.SetCacheDirty(true);
}

void ToxPopupMenu::SetOptions(ToxmOptions options) {
    if (options == data_.Options)
        return;
    data_.Options = options;
    data_.SetCacheDirty(true);
}

void ToxPopupMenu::SetColor(platform::TColor color) {
    if (color == data_.Color)
        return;
    data_.Color = color;
    PropagateToItems(static_cast<int>(ToxMenuItem::ChangeKind::Colors));
}

void ToxPopupMenu::SetFont3D(T3DEffect effect) {
    if (effect == data_.Font3D)
        return;
    data_.Font3D = effect;
    PropagateToItems(static_cast<int>(ToxMenuItem::ChangeKind::Effects));
}

// Only the menu's direct items are reached here; Propagate carries the change on down through each
// item's sub-items.
void ToxPopupMenu::PropagateToItems(int kind) {
    for (QAction *a : actions())
        if (auto *item = qobject_cast<ToxMenuItem *>(a))
            item->Propagate(static_cast<ToxMenuItem::ChangeKind>(kind));
}

// OnPopup runs first, so any look it sets goes into the new layout. An ActionChanged for the first
// action makes QMenu lay out again; an empty menu has nothing to lay out.
void ToxPopupMenu::Prepare() {
    Guarded([this] {
        if (OnPopup)
            OnPopup();
    });
    // Sizes depend on the look, which may have changed since the last opening: lay out again.
    if (!actions().isEmpty()) {
        QActionEvent changed(QEvent::ActionChanged, actions().first());
        QCoreApplication::sendEvent(this, &changed);
    }
    data_.SetCacheDirty(false);
}

void ToxPopupMenu::SetBannerLook(const QFont &font, const QFont &bannerFont, const QString &caption) {
    SetOwnerDraw(false);
    SetFont(font);
    SetFontColor(platform::clWindowText);
    SetOptions(ToxMenuEnums::oxmCustomFont | ToxMenuEnums::oxmBanner | ToxMenuEnums::oxmBackground |
               ToxMenuEnums::oxmMultiLine);
    SetColor(platform::RGB(255, 255, 0));
    Banner().SetFont(bannerFont);
    Banner().SetFontColor(platform::clWhite);
    Banner().SetColor(platform::RGB(128, 128, 128));
    Banner().SetGradient(platform::clWhite);
    Banner().SetFont3D(ToxMenuEnums::ox3Normal);
    Banner().SetVertical(true);
    SetCaption(caption);
    SetFont3D(ToxMenuEnums::ox3Normal);
    Background().SetStyle(ToxMenuEnums::oxmHorzGradient);
    Background().SetGradient(platform::RGB(240, 251, 255));
    SetSelectionStyle(ToxMenuEnums::oxmNormSel);
}

// Prepare runs before sizeHint so the offset uses current sizes; preparedByPopup_ stops the
// aboutToShow handler from running it again inside popup and is cleared afterwards in any case.
// With a width of 200 at x = 500, paRight opens at 300 and paCenter at 400.
void ToxPopupMenu::Popup(int x, int y) {
    Prepare();
    preparedByPopup_ = true;
    const QSize size = sizeHint();
    if (alignment_ == paRight)
        x -= size.width();
    else if (alignment_ == paCenter)
        x -= size.width() / 2;
    popup(QPoint(x, y));
    preparedByPopup_ = false;
}

}  // namespace ui
