/*
 * Builds the context menu of the text fields. It holds six standard items (cut, copy, paste,
 * separator, select all, insert symbol), some with pictures drawn in code. items_ keeps guarded
 * pointers to them, so the menu notices when one is deleted from outside and then leaves the rest
 * alone. Each opening runs UpdateItems through OnPopup, which enables the items for the popup
 * component, and clicks run edit operations through EditAdapter. AttachTo sets an edit as popup
 * component and opens the menu on its right click; TRTFoxPopupMenu sends copy and paste to the
 * installed edit-menu services instead.
 */
#include "ui/menus/text_popup_menu.h"

#include "ui/edit_adapter.h"
#include "ui/font.h"
#include "ui/handler_guard.h"
#include "ui/menus/edit_menu_services.h"
#include "ui/menus/ox_menu_item.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>

namespace ui {
namespace {

// The three 16 x 16 pictures of the clipboard items, drawn here: scissors, two sheets, a
// clipboard with a sheet.
enum class Picture { Cut, Copy, Paste };

// Drawn on a transparent ARGB image so only the strokes cover the menu's background or gradient.
QImage MakePicture(Picture which) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QColor ink(40, 40, 40);
    const QColor paper(255, 255, 255);
    switch (which) {
    case Picture::Cut:
        p.setPen(QPen(ink, 1));
        p.drawLine(5, 1, 9, 10);
        p.drawLine(10, 1, 6, 10);
        p.setPen(QPen(QColor(0, 0, 160), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(2, 10, 4, 4);
        p.drawEllipse(9, 10, 4, 4);
        break;
    case Picture::Copy:
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(1, 1, 8, 10);
        p.drawRect(6, 4, 8, 10);
        for (int y = 7; y < 13; y += 2)
            p.drawLine(8, y, 12, y);
        break;
    case Picture::Paste:
        p.setPen(ink);
        p.setBrush(QColor(180, 130, 60));
        p.drawRect(1, 2, 10, 12);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 1, 4, 2);
        p.setBrush(paper);
        p.drawRect(7, 6, 7, 9);
        for (int y = 8; y < 14; y += 2)
            p.drawLine(9, y, 12, y);
        break;
    }
    return img;
}

}  // namespace

TTextoxPopupMenu::TTextoxPopupMenu(QWidget *parent) : ToxPopupMenu(parent) {
    RebuildStandardItems();
    QFont font(QStringLiteral("Tahoma"));
    SetFontHeight(font, -11);
    SetBannerLook(font, font, QStringLiteral("Text bearbeiten"));
}

// The bitmap is set only when non-null, so picture-less items keep none. An empty onClick (the
// separator) gets no connection. The handler is wrapped by GuardedSlot and connected with this
// menu as context, so the connection ends with the menu.
QAction *TTextoxPopupMenu::MakeItem(const QString &caption, int tag, const QImage &bitmap,
                                    std::function<void()> onClick) {
    auto *item = new ToxMenuItem(caption, this);
    item->SetTag(tag);
    if (!bitmap.isNull())
        item->SetBitmap(bitmap);
    if (onClick)
        connect(item, &QAction::triggered, this, GuardedSlot(std::move(onClick)));
    return item;
}

// building_ keeps StandardItemsGone false while the old actions are deleted (which nulls the
// QPointers in items_) and the new ones are not yet stored. Every action is deleted, including
// ones added by AddItem or InsertItem.
void TTextoxPopupMenu::RebuildStandardItems() {
    building_ = true;
    for (QAction *a : actions())
        delete a;
    // Each closure keeps only its index and reads items_ when clicked, so ItemClick gets the item
    // stored now.
    const auto click = [this](int index) { return [this, index] { ItemClick(items_[static_cast<std::size_t>(index)]); }; };
    const struct {
        const char *caption;
        int picture;
    } table[] = {{"Ausschneiden", 0}, {"Kopieren", 1}, {"Einfügen", 2}, {"-", -1}, {"Alles markieren", -1},
                 {"Symbol einfügen", -1}};
    // Row order fixes the accessors: index 0 is CutItem through 5 SymbolItem. Row 3 ("-") gets no
    // click, and picture numbers 0 to 2 map to Cut, Copy and Paste.
    for (int i = 0; i < 6; ++i) {
        const auto &row = table[i];
        const QImage bitmap = row.picture >= 0 ? MakePicture(static_cast<Picture>(row.picture)) : QImage();
        QAction *item = MakeItem(QString::fromUtf8(row.caption), 0, bitmap, i == 3 ? std::function<void()>() : click(i));
        addAction(item);
        items_[static_cast<std::size_t>(i)] = item;
    }
    // Every action was deleted first, so this counts just the six new items.
    standardCount_ = static_cast<int>(actions().size());
    // Replaces whatever OnPopup held, so each rebuild brings back the item update on opening.
    OnPopup = [this] { UpdateItems(); };
    building_ = false;
}

bool TTextoxPopupMenu::StandardItemsGone() const {
    if (building_)
        return false;
    // True as soon as any one of the six guarded pointers went null.
    return std::any_of(items_.begin(), items_.end(), [](const QPointer<QAction> &a) { return a.isNull(); });
}

void TTextoxPopupMenu::SetStandardItemsVisible(bool value) {
    if (StandardItemsGone())
        return;
    // Includes the separator, so all six appear or vanish together.
    for (const QPointer<QAction> &a : items_)
        a->setVisible(value);
}

QAction *TTextoxPopupMenu::AddItem(const QString &caption, int tag, const QImage &bitmap, std::function<void()> onClick) {
    QAction *item = MakeItem(caption, tag, bitmap, std::move(onClick));
    addAction(item);
    return item;
}

// An index outside 0 to count-1 appends. With the six standard items, index 6 or -1 adds at the
// end and index 0 goes before Cut.
QAction *TTextoxPopupMenu::InsertItem(int index, const QString &caption, const QImage &bitmap, int tag,
                                      std::function<void()> onClick) {
    QAction *item = MakeItem(caption, tag, bitmap, std::move(onClick));
    const QList<QAction *> all = actions();
    insertAction(index >= 0 && index < all.size() ? all[index] : nullptr, item);
    return item;
}

bool TTextoxPopupMenu::HasWindowedComponent() const { return PopupComponent() != nullptr; }

int TTextoxPopupMenu::SelectionLength() const { return EditAdapter(PopupComponent()).SelLength(); }

bool TTextoxPopupMenu::IsReadOnly() const {
    if (!HasWindowedComponent())
        return true;
    const QVariant readOnly = PopupComponent()->property("readOnly");
    // A missing "readOnly" property counts as read-only, so such a component gets only Copy and
    // Select all enabled.
    return !readOnly.isValid() || readOnly.toBool();
}

void TTextoxPopupMenu::UpdateItems() {
    if (!HasWindowedComponent())
        return;
    if (!StandardItemsGone()) {
        const bool readOnly = IsReadOnly();
        const int selected = SelectionLength();
        // Symbol needs a writable component and installed services; Cut needs both writable and a
        // selection; Copy only a selection; Paste only writable.
        SymbolItem()->setEnabled(!readOnly && InstalledEditMenuServices() != nullptr);
        CutItem()->setEnabled(!readOnly && selected > 0);
        CopyItem()->setEnabled(selected > 0);
        PasteItem()->setEnabled(!readOnly);
        SelectAllItem()->setEnabled(true);
    }
    // Gives the component focus before the menu runs, unless it already has it.
    if (!PopupComponent()->hasFocus())
        PopupComponent()->setFocus(Qt::PopupFocusReason);
}

void TTextoxPopupMenu::ItemClick(QAction *item) {
    if (!HasWindowedComponent() || StandardItemsGone())
        return;
    EditAdapter edit(PopupComponent());
    // Items other than the stored standard ones fall through and do nothing here.
    if (item == SymbolItem())
        InsertSymbol();
    else if (item == CutItem())
        edit.Cut();
    else if (item == CopyItem())
        edit.Copy();
    else if (item == PasteItem())
        edit.Paste();
    else if (item == SelectAllItem())
        edit.SelectAll();
}

void TTextoxPopupMenu::InsertSymbol() {
    EditMenuServices *services = InstalledEditMenuServices();
    if (services == nullptr)
        return;
    // The dialog answers through a callback; the guarded pointer drops the text if the menu is
    // gone by then.
    QPointer<TTextoxPopupMenu> self(this);
    services->ShowSymbolDialog(PopupComponent(), [self](const QString &text) {
        if (self != nullptr)
            self->PasteText(text);
    });
}

// The chosen characters go straight into the edit: putting them on the clipboard first, as a
// paste would need, would throw away what the user had copied.
void TTextoxPopupMenu::PasteText(const QString &text) {
    if (!HasWindowedComponent())
        return;
    EditAdapter(PopupComponent()).ReplaceSel(text);
}

void TTextoxPopupMenu::AttachTo(QWidget *edit) {
    // With this policy the widget emits customContextMenuRequested with the click point instead of
    // showing its own menu.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<QWidget> target(edit);
    connect(edit, &QWidget::customContextMenuRequested, this, GuardedSlot([this, target](const QPoint &pos) {
                if (target == nullptr)
                    return;
                // Scroll areas report the point in their viewport's coordinates.
                QWidget *origin = target;
                // Without this, a click inside a scroll area would be mapped from the frame and
                // land off by the frame's offset.
                if (auto *area = qobject_cast<QAbstractScrollArea *>(target.data()))
                    origin = area->viewport();
                // Set before Popup, so UpdateItems during the opening reads this edit.
                SetPopupComponent(target);
                const QPoint global = origin->mapToGlobal(pos);
                Popup(global.x(), global.y());
            }));
}

void TRTFoxPopupMenu::ItemClick(QAction *item) {
    if (!HasWindowedComponent() || StandardItemsGone())
        return;
    EditMenuServices *services = InstalledEditMenuServices();
    // Without services, Copy and Paste fall back to the plain edit operations; Cut, Select all and
    // Symbol always go to the base class.
    if (item == CopyItem() && services != nullptr)
        services->CopyAsLinks(PopupComponent());
    else if (item == PasteItem() && services != nullptr)
        services->PasteAsLinks(PopupComponent());
    else
        TTextoxPopupMenu::ItemClick(item);
}

}  // namespace ui
