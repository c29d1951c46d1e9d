#pragma once

// The ready-made context menu of the program's text fields, "Text bearbeiten": cut, copy, paste,
// select all and insert a symbol, with a grey banner down the left side and a gradient background.
// TRTFoxPopupMenu is the variant for rich edits whose copy and paste go through file links.

#include "ui/menus/ox_popup_menu.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <functional>

namespace ui {

class TTextoxPopupMenu : public ToxPopupMenu {
    Q_OBJECT
public:
    explicit TTextoxPopupMenu(QWidget *parent = nullptr);

    // Opens the symbol dialog (when one is installed); the chosen characters replace the selection.
    virtual void InsertSymbol();
    // Text replaces the popup component's selection.
    virtual void PasteText(const QString &text);
    // Before the menu opens: enables the standard items for the popup component and focuses it.
    virtual void UpdateItems();
    // The click of a standard item.
    virtual void ItemClick(QAction *item);
    virtual void SetStandardItemsVisible(bool value);
    virtual QAction *AddItem(const QString &caption, int tag, const QImage &bitmap, std::function<void()> onClick);

    // Frees every item and makes the six standard items again.
    void RebuildStandardItems();
    QAction *InsertItem(int index, const QString &caption, const QImage &bitmap, int tag, std::function<void()> onClick);
    // Length of the popup component's selection; 0 without an edit.
    int SelectionLength() const;
    // Whether the popup component's "readOnly" property is true; a component without one, or
    // none, counts as read-only.
    bool IsReadOnly() const;
    // Set once one of the standard items was freed from outside: the menu leaves them alone.
    bool StandardItemsGone() const;

    // Makes the menu the edit's context menu: a right click opens it for that edit.
    void AttachTo(QWidget *edit);

    QAction *CutItem() const { return items_[0]; }
    QAction *CopyItem() const { return items_[1]; }
    QAction *PasteItem() const { return items_[2]; }
    QAction *SeparatorItem() const { return items_[3]; }
    QAction *SelectAllItem() const { return items_[4]; }
    QAction *SymbolItem() const { return items_[5]; }
    int StandardCount() const { return standardCount_; }

protected:
    // Every operation on the popup component needs one.
    bool HasWindowedComponent() const;

private:
    QAction *MakeItem(const QString &caption, int tag, const QImage &bitmap, std::function<void()> onClick);

    std::array<QPointer<QAction>, 6> items_;
    int standardCount_ = 0;
    bool building_ = false;
};

class TRTFoxPopupMenu : public TTextoxPopupMenu {
    Q_OBJECT
public:
    explicit TRTFoxPopupMenu(QWidget *parent = nullptr) : TTextoxPopupMenu(parent) {}
    // Copy and paste as file links (through the installed edit-menu services).
    void ItemClick(QAction *item) override;
};

}  // namespace ui
