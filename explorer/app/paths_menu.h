#pragma once

#include "explorer/list/doc_explorer_folders.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui {
class ToxMenuItem;
}  // namespace ui

namespace explorer {

class TExplorerWindow;
class TOrdersList;

// The main window's paths menu under its button: the document folders by their titles (the
// current one marked, and named beside the button), all documents and the host's orders.
class TPathsMenu : public QObject {
public:
    // The menu's items made from the window's document folders and orders.
    TPathsMenu(TExplorerWindow &window, const TOrdersList &orders);

    // How the menu opens the two views (folders: the document folders with their titles;
    // orders: the order IDs and the order file-name list's path). Unset: the items are disabled.
    using ViewAllOpener = std::function<void(QWidget *owner, const QList<TDocumentFolder> &folders)>;
    using ViewOrdersOpener = std::function<void(QWidget *owner, const QStringList &orderIds, const QString &listPath)>;
    static void SetViewOpeners(ViewAllOpener viewAll, ViewOrdersOpener viewOrders);

    // An item chosen: a document folder by its tag, or a view (-1 all documents, -2 orders).
    void ItemClick(ui::ToxMenuItem *item);
    // Pops the menu up under its button.
    void Drop();
    // Before it pops up: the current folder marked, the all-documents item with totalFiles.
    void Prepare(std::int64_t totalFiles);
    // The document folder tagged tag named beside the button as the current one.
    void ShowRoot(int tag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TExplorerWindow &window_;
    const TOrdersList &orders_;
};

}  // namespace explorer
