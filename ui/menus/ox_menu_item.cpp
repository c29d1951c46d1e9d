/*
 * Implements the owner-drawn menu item. Each look setter stores its value, clears that property's
 * Parent flag, passes sub-menu looks on to the sub-items and calls Rebuild so the menus holding
 * the action lay out again. Inherit copies a value from the parent item's sub-menu look, or from
 * the root menu's look for a top-level item, through the same setters and then sets the flag
 * again. Propagate repeats this down the sub-items, depth first.
 */
#include "ui/menus/ox_menu_item.h"

#include "ui/menus/ox_popup_menu.h"

#include <QActionEvent>
#include <QCoreApplication>

namespace ui {

// parentFlags_ starts with all seven Parent flags set, so a new item takes its parent's look once
// it joins a menu; the background and banner are children of the item.
ToxMenuItem::ToxMenuItem(const QString &caption, QObject *owner)
    : QAction(owner),
      font_(DefaultMenuFont()),
      subMenuFont_(DefaultMenuFont()),
      subMenuBackground_(new ToxMenuBack(this)),
      subMenuBanner_(new ToxBanner(this)) {
    SetCaption(caption);
    // A change of the item's own background counts as setting it directly: the item stops
    // inheriting it and passes it on to its sub-items. The banner below works the same way.
    connect(subMenuBackground_, &ToxMenuBack::Changed, this, [this] {
        ClearFlag(Inherited::SubMenuBackground);
        PropagateToChildren(ChangeKind::Backgrounds);
        Rebuild();
    });
    connect(subMenuBanner_, &ToxBanner::Changed, this, [this] {
        ClearFlag(Inherited::SubMenuBanner);
        PropagateToChildren(ChangeKind::Banners);
        Rebuild();
    });
}

ToxMenuItem::~ToxMenuItem() { delete subMenu_; }

void ToxMenuItem::SetCaption(const QString &caption) {
    setText(caption);
    // Only the exact caption "-" makes a separator; any other caption turns a separator back into
    // a normal item.
    setSeparator(caption == QLatin1String("-"));
}

void ToxMenuItem::SetImageIndex(int index) {
    imageIndex_ = index;
    Rebuild();
}

void ToxMenuItem::SetDefault(bool value) {
    default_ = value;
    Rebuild();
}

void ToxMenuItem::SetRadioItem(bool value) {
    radioItem_ = value;
    Rebuild();
}

void ToxMenuItem::SetChecked(bool value) {
    // QAction ignores setChecked on an action that is not checkable, so the item is made checkable
    // first.
    setCheckable(true);
    setChecked(value);
}

void ToxMenuItem::SetBitmap(const QImage &bitmap) {
    bitmap_ = bitmap;
    Rebuild();
}

void ToxMenuItem::SetShortCut(const QKeySequence &keys) {
    // The painter draws the keys itself; the menu must not add its own column for them.
    setShortcutVisibleInContextMenu(false);
    setShortcut(keys);
}

void ToxMenuItem::SetSubMenuColor(platform::TColor color) {
    // Setting the value already held returns early and keeps the Parent flag: on a fresh item
    // SetSubMenuColor(clMenu) leaves ParentSubMenuColor true.
    if (color == subMenuColor_)
        return;
    subMenuColor_ = color;
    ClearFlag(Inherited::SubMenuColor);
    PropagateToChildren(ChangeKind::Colors);
    Rebuild();
}

// No equality check: every call clears the flag. The item's own font is not passed on, because
// sub-items inherit the sub-menu font instead.
void ToxMenuItem::SetFont(const QFont &font) {
    font_ = font;
    ClearFlag(Inherited::Font);
    Rebuild();
}

// Font and colour share one flag, so setting either one stops both from inheriting.
void ToxMenuItem::SetFontColor(platform::TColor color) {
    fontColor_ = color;
    ClearFlag(Inherited::Font);
    Rebuild();
}

void ToxMenuItem::SetFont3D(T3DEffect effect) {
    if (effect == font3D_)
        return;
    font3D_ = effect;
    ClearFlag(Inherited::Font3D);
    Rebuild();
}

void ToxMenuItem::SetSubMenuFont(const QFont &font) {
    subMenuFont_ = font;
    ClearFlag(Inherited::SubMenuFont);
    PropagateToChildren(ChangeKind::Fonts);
    Rebuild();
}

void ToxMenuItem::SetSubMenuFontColor(platform::TColor color) {
    subMenuFontColor_ = color;
    ClearFlag(Inherited::SubMenuFont);
    PropagateToChildren(ChangeKind::Fonts);
    Rebuild();
}

void ToxMenuItem::SetSubMenuFont3D(T3DEffect effect) {
    if (effect == subMenuFont3D_)
        return;
    subMenuFont3D_ = effect;
    ClearFlag(Inherited::SubMenuFont3D);
    PropagateToChildren(ChangeKind::Effects);
    Rebuild();
}

// Turning a flag on takes the parent's value at once through Inherit; turning it off keeps the
// current value, and Inherit then returns at its first check.
void ToxMenuItem::SetFlag(Inherited which, bool value) {
    if (Flag(which) == value)
        return;
    if (value)
        parentFlags_ |= Bit(which);
    else
        ClearFlag(which);
    Inherit(which);
}

// The parent item wins over the root; an item in no menu, or in a menu without a root, keeps its
// value.
void ToxMenuItem::Inherit(Inherited which) {
    if (!Flag(which))
        return;
    ToxMenuItem *parent = ParentItem();
    ToxPopupMenu *root = parent == nullptr ? RootMenu() : nullptr;
    if (parent == nullptr && root == nullptr)
        return;
    switch (which) {
    case Inherited::SubMenuColor: SetSubMenuColor(parent ? parent->SubMenuColor() : root->Color()); break;
    case Inherited::Font:
        // An item's font is its parent's sub-menu font, which is the font of the items shown in
        // that sub-menu.
        SetFont(parent ? parent->SubMenuFont() : root->Font());
        SetFontColor(parent ? parent->SubMenuFontColor() : root->FontColor());
        break;
    case Inherited::Font3D: SetFont3D(parent ? parent->SubMenuFont3D() : root->Font3D()); break;
    case Inherited::SubMenuFont:
        SetSubMenuFont(parent ? parent->SubMenuFont() : root->Font());
        SetSubMenuFontColor(parent ? parent->SubMenuFontColor() : root->FontColor());
        break;
    case Inherited::SubMenuFont3D: SetSubMenuFont3D(parent ? parent->SubMenuFont3D() : root->Font3D()); break;
    case Inherited::SubMenuBackground:
        subMenuBackground_->Assign(parent ? parent->SubMenuBackground() : root->Background());
        break;
    case Inherited::SubMenuBanner: subMenuBanner_->Assign(parent ? parent->SubMenuBanner() : root->Banner()); break;
    }
    // The setters above clear the flag when they change a value; setting it again keeps the
    // property following its parent.
    parentFlags_ |= Bit(which);
    Rebuild();
}

void ToxMenuItem::InheritAll() {
    for (Inherited which : {Inherited::SubMenuColor, Inherited::Font, Inherited::Font3D, Inherited::SubMenuFont,
                            Inherited::SubMenuFont3D, Inherited::SubMenuBackground, Inherited::SubMenuBanner})
        Inherit(which);
}

// Fonts refreshes both fonts, as both come from the parent's sub-menu font. The sub-items are
// visited only after this item is updated, so they read its new values.
void ToxMenuItem::Propagate(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Fonts:
        Inherit(Inherited::Font);
        Inherit(Inherited::SubMenuFont);
        break;
    case ChangeKind::Effects:
        Inherit(Inherited::Font3D);
        Inherit(Inherited::SubMenuFont3D);
        break;
    case ChangeKind::Banners: Inherit(Inherited::SubMenuBanner); break;
    case ChangeKind::Backgrounds: Inherit(Inherited::SubMenuBackground); break;
    case ChangeKind::Colors: Inherit(Inherited::SubMenuColor); break;
    }
    PropagateToChildren(kind);
}

void ToxMenuItem::PropagateToChildren(ChangeKind kind) {
    for (QAction *child : Items())
        if (auto *item = qobject_cast<ToxMenuItem *>(child))
            item->Propagate(kind);
}

ToxSubMenu *ToxMenuItem::SubMenu() {
    if (subMenu_ == nullptr) {
        subMenu_ = new ToxSubMenu(this);
        setMenu(subMenu_);
    }
    return subMenu_;
}

bool ToxMenuItem::HasSubItems() const { return subMenu_ != nullptr && !subMenu_->actions().isEmpty(); }

QList<QAction *> ToxMenuItem::Items() const { return subMenu_ != nullptr ? subMenu_->actions() : QList<QAction *>(); }

void ToxMenuItem::Add(QAction *item) { SubMenu()->addAction(item); }

// An index outside the list appends, since inserting before nullptr adds at the end: with three
// sub-items, Insert(1, x) puts x second, and Insert(3, x) or Insert(-1, x) puts it last.
void ToxMenuItem::Insert(int index, QAction *item) {
    const QList<QAction *> items = SubMenu()->actions();
    SubMenu()->insertAction(index >= 0 && index < items.size() ? items[index] : nullptr, item);
}

namespace {

// Returns the first owner-drawn menu among the widgets holding the action; any other widget the
// action was added to is passed over.
ToxMenuBase *MenuOf(const QAction *action) {
    for (QObject *o : action->associatedObjects())
        if (auto *menu = qobject_cast<ToxMenuBase *>(o))
            return menu;
    return nullptr;
}

}  // namespace

ToxMenuItem *ToxMenuItem::ParentItem() const {
    ToxMenuBase *menu = MenuOf(this);
    return menu != nullptr ? menu->OwnerItem() : nullptr;
}

ToxPopupMenu *ToxMenuItem::RootMenu() const {
    ToxMenuBase *menu = MenuOf(this);
    return menu != nullptr ? menu->Root() : nullptr;
}

int ToxMenuItem::MenuIndex() const {
    ToxMenuBase *menu = MenuOf(this);
    return menu != nullptr ? static_cast<int>(menu->actions().indexOf(const_cast<ToxMenuItem *>(this))) : -1;
}

void ToxMenuItem::Rebuild() {
    // The menus holding the item lay out and paint again, as after any change of the action.
    for (QObject *o : associatedObjects()) {
        QActionEvent event(QEvent::ActionChanged, this);
        QCoreApplication::sendEvent(o, &event);
    }
}

}  // namespace ui
