#pragma once

// The owner-drawn popup menu on QMenu. The menu holds the look of all its items (ToxMenuData);
// QMenu keeps doing placement, sub-menus, mouse and arrow keys, while sizes, painting and typed
// first letters follow the menu's own rules. Sub-menus are ToxSubMenu widgets owned by their item.

#include "platform/color.h"
#include "ui/menus/menu_look.h"
#include "ui/menus/menu_painter.h"
#include "ui/menus/menu_types.h"

#include <QFont>
#include <QMenu>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {

class TImageList;
class ToxMenuItem;
class ToxPopupMenu;

// A rendered banner or background of one opened menu.
struct TBackgroundBits {
    QImage Bitmap;
    std::uint64_t Key = 0;
};

// The look of a whole menu and the state of the item being measured or drawn.
struct ToxMenuData {
    ToxPopupMenu *Menu = nullptr;
    QAction *CurrentItem = nullptr;
    bool CacheDirty = true;
    QString Caption;
    T3DEffect Font3D = ToxMenuEnums::ox3Normal;
    QFont Font;
    platform::TColor FontColor = platform::clWindowText;
    ToxmStyle Style = ToxMenuEnums::oxmWin95;
    ToxmOptions Options = ToxMenuEnums::oxmMultiLine;
    platform::TColor Color = platform::clMenu;
    ToxBanner *Banner = nullptr;
    ToxMenuBack *Background = nullptr;
    ToxmSelectionStyle SelectionStyle = ToxMenuEnums::oxmNormSel;
    bool OwnerDraw = false;
    TBackgroundBits BackgroundCache;
    TBackgroundBits BannerCache;

    // True forgets both rendered pictures, so the next item drawn renders them again.
    void SetCacheDirty(bool value);
};

// The effective look of an item (its parent item's sub-menu look, else the menu's).
ToxBanner &EffectiveBanner(QAction *item, ToxMenuData &data);
ToxMenuBack &EffectiveBackground(QAction *item, ToxMenuData &data);
platform::TColor EffectiveColor(QAction *item, const ToxMenuData &data);
QFont EffectiveFont(QAction *item, const ToxMenuData &data);
platform::TColor EffectiveFontColor(QAction *item, const ToxMenuData &data);
T3DEffect EffectiveFont3D(QAction *item, const ToxMenuData &data);

// What ToxPopupMenu and its sub-menus share: the sizes, the painting and the typed letters.
class ToxMenuBase : public QMenu {
    Q_OBJECT
public:
    // The frame around the items; the painter's coordinates start inside it.
    static constexpr int kFrameWidth = 3;
    // The system widens every owner-drawn item by the check width less one; the measuring
    // subtracts the check width where it wants no check column.
    static constexpr int kSystemExtraWidth = kCheckWidth - 1;

    explicit ToxMenuBase(QWidget *parent = nullptr);
    ~ToxMenuBase() override;

    // The popup menu whose look this menu shows.
    virtual ToxPopupMenu *Root() const = 0;
    // The item whose sub-menu this is; none for the popup menu itself.
    virtual ToxMenuItem *OwnerItem() const { return nullptr; }

    // An item's rectangle in the painter's coordinates (inside the frame).
    TRect ItemRect(QAction *item) const;
    // The whole client area from (0, 0): the union of the item rectangles.
    TRect ClientRect() const;
    // Identifies this menu's current opening for the caches.
    std::uint64_t MenuKey() const { return key_; }
    // The painter's view of an item of this menu.
    MenuItemInfo InfoFor(QAction *item) const;
    // The same without the menu's rectangle, which is not known while the menu lays out.
    MenuItemInfo MeasureInfoFor(QAction *item) const;
    bool OwnerDrawn() const;

    // The size the painter measures for an item (the menu's layout asks while it lays out).
    QSize MeasureAction(const QAction *item) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    friend class ToxMenuStyle;
    // A typed character selects or runs an item by its first letter.
    bool HandleMenuChar(QChar c);

    mutable const QAction *styling_ = nullptr;
    mutable bool bannerColumnPassed_ = false;
    std::uint64_t key_;
};

class ToxSubMenu final : public ToxMenuBase {
    Q_OBJECT
public:
    explicit ToxSubMenu(ToxMenuItem *owner);
    ToxPopupMenu *Root() const override;
    ToxMenuItem *OwnerItem() const override { return owner_; }

private:
    ToxMenuItem *owner_;
};

class ToxPopupMenu : public ToxMenuBase {
    Q_OBJECT
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(ui::ToxMenuEnums::ToxmStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(ui::ToxMenuEnums::ToxmOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(QObject *Banner READ BannerObject)
    Q_PROPERTY(QObject *Background READ BackgroundObject)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(ui::ToxMenuEnums::T3DEffect Font3D READ Font3D WRITE SetFont3D)
    Q_PROPERTY(ui::ToxMenuEnums::ToxmSelectionStyle SelectionStyle READ SelectionStyle WRITE SetSelectionStyle)
    Q_PROPERTY(bool OwnerDraw READ OwnerDraw WRITE SetOwnerDraw)
public:
    enum TPopupAlignment { paLeft, paRight, paCenter };

    // Draw and measure handlers asked before the registered caption painter; True: done.
    using DrawCaptionHandler =
        std::function<bool(QAction *item, TCanvas &canvas, bool selected, const QString &caption, const TRect &rect)>;
    using MeasureCaptionHandler =
        std::function<bool(QAction *item, TCanvas &canvas, int maxWidth, const QString &caption, TRect &rect)>;

    explicit ToxPopupMenu(QWidget *parent = nullptr);
    ~ToxPopupMenu() override;

    ToxPopupMenu *Root() const override { return const_cast<ToxPopupMenu *>(this); }
    ToxMenuData &Data() { return data_; }

    const QFont &Font() const { return data_.Font; }
    void SetFont(const QFont &font);
    platform::TColor FontColor() const { return data_.FontColor; }
    void SetFontColor(platform::TColor color);
    ToxmStyle Style() const { return data_.Style; }
    void SetStyle(ToxmStyle style);
    ToxmOptions Options() const { return data_.Options; }
    void SetOptions(ToxmOptions options);
    platform::TColor Color() const { return data_.Color; }
    void SetColor(platform::TColor color);
    ToxBanner &Banner() { return *data_.Banner; }
    ToxMenuBack &Background() { return *data_.Background; }
    QObject *BannerObject() const { return data_.Banner; }
    QObject *BackgroundObject() const { return data_.Background; }
    const QString &Caption() const { return data_.Caption; }
    void SetCaption(const QString &caption) { data_.Caption = caption; }
    T3DEffect Font3D() const { return data_.Font3D; }
    void SetFont3D(T3DEffect effect);
    ToxmSelectionStyle SelectionStyle() const { return data_.SelectionStyle; }
    void SetSelectionStyle(ToxmSelectionStyle style) { data_.SelectionStyle = style; }
    bool OwnerDraw() const { return data_.OwnerDraw; }
    void SetOwnerDraw(bool value) { data_.OwnerDraw = value; }

    // The image list of ImageIndex (not owned: its owner outlives the menu or clears it).
    const TImageList *ImageList() const { return images_; }
    void SetImageList(const TImageList *images) { images_ = images; }

    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment alignment) { alignment_ = alignment; }

    DrawCaptionHandler OnDrawCaption;
    MeasureCaptionHandler OnMeasureCaption;
    // Called before the menu opens (however it is opened).
    std::function<void()> OnPopup;

    // The control the menu was opened for, when the opener says so.
    QWidget *PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(QWidget *widget) { popupComponent_ = widget; }

    // Opens the menu at the screen point, aligned by Alignment.
    void Popup(int x, int y);

    // The look of the program's ready-made menus: items in Font on yellow, a grey banner fading
    // to white down the left side with Caption in white BannerFont, a pale gradient behind.
    void SetBannerLook(const QFont &font, const QFont &bannerFont, const QString &caption);

    // Runs the inheritance steps of a change kind on every item, depth first.
    void PropagateToItems(int kind);

private:
    // What runs before every opening: OnPopup, then the items' fresh layout.
    void Prepare();

    ToxMenuData data_;
    bool preparedByPopup_ = false;
    const TImageList *images_ = nullptr;
    TPopupAlignment alignment_ = paLeft;
    QPointer<QWidget> popupComponent_;
};

}  // namespace ui
