#pragma once

// A menu item of the owner-drawn menus. Besides the action's own state (caption, checked, enabled,
// visible) it carries the item's picture, its font and 3D text effect, and the look of its
// sub-menu. Each look property has a Parent... flag: while it is set, the value follows the parent
// item's sub-menu look, or the root menu's look for top-level items, and changes there reach the
// item; setting the property itself clears the flag.

#include "platform/color.h"
#include "ui/menus/menu_look.h"
#include "ui/menus/menu_types.h"

#include <QAction>
#include <QFont>
#include <QImage>
#include <QKeySequence>

namespace ui {

class ToxPopupMenu;
class ToxSubMenu;

class ToxMenuItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool RadioItem READ RadioItem WRITE SetRadioItem)
    Q_PROPERTY(int SubMenuColor READ SubMenuColor WRITE SetSubMenuColor)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(ui::ToxMenuEnums::T3DEffect Font3D READ Font3D WRITE SetFont3D)
    Q_PROPERTY(QFont SubMenuFont READ SubMenuFont WRITE SetSubMenuFont)
    Q_PROPERTY(ui::ToxMenuEnums::T3DEffect SubMenuFont3D READ SubMenuFont3D WRITE SetSubMenuFont3D)
    Q_PROPERTY(QObject *SubMenuBackground READ SubMenuBackgroundObject)
    Q_PROPERTY(QObject *SubMenuBanner READ SubMenuBannerObject)
    Q_PROPERTY(bool ParentSubMenuColor READ ParentSubMenuColor WRITE SetParentSubMenuColor)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool ParentFont3D READ ParentFont3D WRITE SetParentFont3D)
    Q_PROPERTY(bool ParentSubMenuFont READ ParentSubMenuFont WRITE SetParentSubMenuFont)
    Q_PROPERTY(bool ParentSubMenuFont3D READ ParentSubMenuFont3D WRITE SetParentSubMenuFont3D)
    Q_PROPERTY(bool ParentSubMenuBackground READ ParentSubMenuBackground WRITE SetParentSubMenuBackground)
    Q_PROPERTY(bool ParentSubMenuBanner READ ParentSubMenuBanner WRITE SetParentSubMenuBanner)
public:
    // The look properties that follow their parent, one flag each.
    enum class Inherited { SubMenuColor, Font, Font3D, SubMenuFont, SubMenuFont3D, SubMenuBackground, SubMenuBanner };
    // What a change at a parent affects: 1 fonts, 2 text effects, 3 banners, 4 backgrounds, 5 colours.
    enum class ChangeKind { Fonts = 1, Effects = 2, Banners = 3, Backgrounds = 4, Colors = 5 };

    explicit ToxMenuItem(const QString &caption = {}, QObject *owner = nullptr);
    ~ToxMenuItem() override;

    // The caption; "-" makes the item a separator.
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    bool Default() const { return default_; }
    void SetDefault(bool value);
    // Checked items of a radio item are drawn with a bullet instead of a check mark.
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool value);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool value);
    const QImage &Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage &bitmap);
    // The shortcut shown right of the caption (the action's shortcut).
    void SetShortCut(const QKeySequence &keys);
    // The application hint shown while the item is hovered.
    QString Hint() const { return statusTip(); }
    void SetHint(const QString &hint) { setStatusTip(hint); }

    platform::TColor SubMenuColor() const { return subMenuColor_; }
    void SetSubMenuColor(platform::TColor color);
    const QFont &Font() const { return font_; }
    void SetFont(const QFont &font);
    platform::TColor FontColor() const { return fontColor_; }
    // The colour travels with the font when it is inherited.
    void SetFontColor(platform::TColor color);
    T3DEffect Font3D() const { return font3D_; }
    void SetFont3D(T3DEffect effect);
    const QFont &SubMenuFont() const { return subMenuFont_; }
    void SetSubMenuFont(const QFont &font);
    platform::TColor SubMenuFontColor() const { return subMenuFontColor_; }
    void SetSubMenuFontColor(platform::TColor color);
    T3DEffect SubMenuFont3D() const { return subMenuFont3D_; }
    void SetSubMenuFont3D(T3DEffect effect);
    ToxMenuBack &SubMenuBackground() { return *subMenuBackground_; }
    ToxBanner &SubMenuBanner() { return *subMenuBanner_; }
    QObject *SubMenuBackgroundObject() const { return subMenuBackground_; }
    QObject *SubMenuBannerObject() const { return subMenuBanner_; }

    bool ParentSubMenuColor() const { return Flag(Inherited::SubMenuColor); }
    void SetParentSubMenuColor(bool v) { SetFlag(Inherited::SubMenuColor, v); }
    bool ParentFont() const { return Flag(Inherited::Font); }
    void SetParentFont(bool v) { SetFlag(Inherited::Font, v); }
    bool ParentFont3D() const { return Flag(Inherited::Font3D); }
    void SetParentFont3D(bool v) { SetFlag(Inherited::Font3D, v); }
    bool ParentSubMenuFont() const { return Flag(Inherited::SubMenuFont); }
    void SetParentSubMenuFont(bool v) { SetFlag(Inherited::SubMenuFont, v); }
    bool ParentSubMenuFont3D() const { return Flag(Inherited::SubMenuFont3D); }
    void SetParentSubMenuFont3D(bool v) { SetFlag(Inherited::SubMenuFont3D, v); }
    bool ParentSubMenuBackground() const { return Flag(Inherited::SubMenuBackground); }
    void SetParentSubMenuBackground(bool v) { SetFlag(Inherited::SubMenuBackground, v); }
    bool ParentSubMenuBanner() const { return Flag(Inherited::SubMenuBanner); }
    void SetParentSubMenuBanner(bool v) { SetFlag(Inherited::SubMenuBanner, v); }

    // Sub-items. The sub-menu is made on first use and owned by the item.
    ToxSubMenu *SubMenu();
    bool HasSubItems() const;
    // The items of the sub-menu, in order (ToxMenuItem or plain actions).
    QList<QAction *> Items() const;
    void Add(QAction *item);
    void Insert(int index, QAction *item);

    // The item whose sub-menu holds this one; none for a top-level item.
    ToxMenuItem *ParentItem() const;
    // The popup menu the item belongs to, through its parents; none while it is in no menu.
    ToxPopupMenu *RootMenu() const;
    // Position among the items of its menu (visible or not); -1 while in no menu.
    int MenuIndex() const;

    // Runs every inheritance step whose flag is set (an item joining a menu takes its look).
    void InheritAll();
    // Runs the inheritance steps of a kind on this item, then on its sub-items, depth first.
    void Propagate(ChangeKind kind);
    // The same on the sub-items only.
    void PropagateToChildren(ChangeKind kind);

    // The item's look changed: its menu lays out and paints again.
    void Rebuild();

private:
    bool Flag(Inherited which) const { return (parentFlags_ & Bit(which)) != 0; }
    void SetFlag(Inherited which, bool value);
    void ClearFlag(Inherited which) { parentFlags_ &= ~Bit(which); }
    static unsigned Bit(Inherited which) { return 1u << static_cast<unsigned>(which); }
    void Inherit(Inherited which);

    int tag_ = 0;
    int imageIndex_ = -1;
    bool default_ = false;
    bool radioItem_ = false;
    QImage bitmap_;
    platform::TColor subMenuColor_ = platform::clMenu;
    QFont font_;
    platform::TColor fontColor_ = platform::clWindowText;
    T3DEffect font3D_ = ToxMenuEnums::ox3Normal;
    QFont subMenuFont_;
    platform::TColor subMenuFontColor_ = platform::clWindowText;
    T3DEffect subMenuFont3D_ = ToxMenuEnums::ox3Normal;
    ToxMenuBack *subMenuBackground_;
    ToxBanner *subMenuBanner_;
    unsigned parentFlags_ = 0x7F;
    ToxSubMenu *subMenu_ = nullptr;
};

}  // namespace ui
