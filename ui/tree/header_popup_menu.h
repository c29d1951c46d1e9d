#pragma once

// The column chooser on a bound tree's header: one check item per column to show or hide it (the
// last visible column cannot be hidden), and, for a link with a layout file, items to save and
// restore the header layout. Building the items (Populate) is apart from opening the menu.

#include "ui/menus/ox_popup_menu.h"

#include <QPointer>

#include <functional>

namespace ui {

class TVTSDataLink;
class TVirtualStringTree;

class TVTHeaderPopupMenu : public ToxPopupMenu {
    Q_OBJECT

public:
    // VTOptions: list the columns by their index instead of their display order.
    static constexpr unsigned poOriginalOrder = 1;
    // What OnAddHeaderPopupItem answers for a column.
    enum TAddPopupItemType { apNormal = 0, apDisabled = 1, apHidden = 2 };

    // The tree owns the menu; the link tells it about itself.
    explicit TVTHeaderPopupMenu(QWidget *owner = nullptr);

    void SetLink(TVTSDataLink *link) { link_ = link; }
    TVTSDataLink *Link() const { return link_; }

    // Frees the old items and, for a tree, builds the column items. False: the menu must not
    // open (the link has the header popup switched off).
    bool Populate();
    // Populate, then open at the screen point (a component that is no tree opens as it is).
    void Popup(int x, int y);

    unsigned VTOptions = 0;
    // Per column before its item is made: Cmd starts as apNormal.
    std::function<void(TVTHeaderPopupMenu &menu, int column, TAddPopupItemType &cmd)> OnAddHeaderPopupItem;
    // A column item was clicked; Visible is the column's visibility before the click.
    std::function<void(TVTHeaderPopupMenu &menu, int column, bool visible)> OnColumnChange;

protected:
    virtual void DoAddHeaderPopupItem(int column, TAddPopupItemType &cmd);
    virtual void DoColumnChange(int column, bool visible);

private:
    TVirtualStringTree *tree() const;
    void columnClicked(QAction *item);

    TVTSDataLink *link_ = nullptr;
};

}  // namespace ui
