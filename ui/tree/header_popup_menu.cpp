/*
 * Builds the header's column menu each time it opens. Populate clears the old items and makes one
 * checkable item per header section, in display order unless poOriginalOrder is set;
 * OnAddHeaderPopupItem may hide or disable each item. Save and restore items are added when the
 * link has a layout name but does not save its layout itself. A click on a column item shows or
 * hides that section, moves the tree's auto-size column to the last visible section and reports
 * the change through OnColumnChange.
 */
#include "ui/tree/header_popup_menu.h"

#include "ui/font.h"
#include "ui/handler_guard.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QAbstractItemModel>
#include <QHeaderView>

#include <map>

namespace ui {

TVTHeaderPopupMenu::TVTHeaderPopupMenu(QWidget *owner) : ToxPopupMenu(owner) {
    // Item font Tahoma at 9 points, banner font height -11, and banner caption "Spalten".
    QFont font(QStringLiteral("Tahoma"));
    SetFontSize(font, 9);
    QFont bannerFont;
    SetFontHeight(bannerFont, -11);
    SetBannerLook(font, bannerFont, QStringLiteral("Spalten"));
}

// Null when the popup's component is not a tree, and every caller checks for that.
TVirtualStringTree *TVTHeaderPopupMenu::tree() const { return qobject_cast<TVirtualStringTree *>(PopupComponent()); }

void TVTHeaderPopupMenu::DoAddHeaderPopupItem(int column, TAddPopupItemType &cmd) {
    // Cmd is reset before the handler runs, so a handler that leaves it untouched means apNormal.
    cmd = apNormal;
    if (OnAddHeaderPopupItem)
        OnAddHeaderPopupItem(*this, column, cmd);
}

void TVTHeaderPopupMenu::DoColumnChange(int column, bool visible) {
    if (OnColumnChange)
        OnColumnChange(*this, column, visible);
}

bool TVTHeaderPopupMenu::Populate() {
    clear();
    TVirtualStringTree *view = tree();
    if (!view)
        return true;
    if (link_ && link_->HeaderPopupDisabled)
        return false;
    QHeaderView *header = view->header();
    SetImageList(view->HeaderImages());
    const QAbstractItemModel *model = view->model();
    std::map<int, ToxMenuItem *> items;
    int visible = 0;
    for (int position = 0; position < header->count(); ++position) {
        // logicalIndex maps a display position to the column index that the model and the item tag
        // use.
        const int column = (VTOptions & poOriginalOrder) ? position : header->logicalIndex(position);
        TAddPopupItemType cmd = apNormal;
        DoAddHeaderPopupItem(column, cmd);
        // Visibility is counted before apHidden is checked, so columns left out of the menu still
        // count as visible.
        const bool shown = !header->isSectionHidden(column);
        if (shown)
            ++visible;
        if (cmd == apHidden)
            continue;
        auto *item = new ToxMenuItem(model ? model->headerData(column, Qt::Horizontal).toString() : QString(), this);
        item->SetTag(column);
        if (model)
            item->SetHint(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
        if (column < view->Columns().size())
            item->SetImageIndex(view->Columns().at(column).ImageIndex);
        item->SetChecked(shown);
        item->setEnabled(cmd != apDisabled);
        // The item is parented to the menu and freed by the next Populate's clear.
        connect(item, &QAction::triggered, this, GuardedSlot([this, item] { columnClicked(item); }));
        addAction(item);
        items[column] = item;
    }
    // The last visible column stays.
    if (visible == 1)
        for (auto [column, item] : items)
            if (!header->isSectionHidden(column))
                item->setEnabled(false);
    // Only when the layout is not saved automatically and there is a layout name to save under.
    if (link_ && !link_->AutoSaveLayout && !link_->LayoutName.isEmpty()) {
        addAction(new ToxMenuItem(QStringLiteral("-"), this));
        auto *save = new ToxMenuItem(QStringLiteral("Sichern"), this);
        connect(save, &QAction::triggered, this, GuardedSlot([this] {
                    // link_ is checked again at click time because SetLink can change it after the
                    // menu was built.
                    if (link_)
                        link_->SaveLayout();
                }));
        addAction(save);
        auto *restore = new ToxMenuItem(QStringLiteral("Wiederherstellen"), this);
        connect(restore, &QAction::triggered, this, GuardedSlot([this] {
                    if (link_)
                        link_->RestoreLayout();
                }));
        addAction(restore);
    }
    return true;
}

void TVTHeaderPopupMenu::Popup(int x, int y) {
    // A false from Populate keeps the menu closed.
    if (!Populate())
        return;
    ToxPopupMenu::Popup(x, y);
}

// The action has toggled its tick already: the column follows it.
void TVTHeaderPopupMenu::columnClicked(QAction *item) {
    TVirtualStringTree *view = tree();
    auto *menuItem = qobject_cast<ToxMenuItem *>(item);
    if (!view || !menuItem)
        return;
    const int column = menuItem->Tag();
    const bool shown = menuItem->Checked();
    QHeaderView *header = view->header();
    header->setSectionHidden(column, !shown);
    // The last visible section is found by column index, not by display position.
    int last = -1;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            last = c;
    view->SetAutoSizeColumn(last);
    // Passes !shown, the column's visibility before the click, as OnColumnChange expects.
    DoColumnChange(column, !shown);
}

}  // namespace ui
