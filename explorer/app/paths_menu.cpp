/*
 * Builds the paths menu once from the window's document folders and the orders list. Each item's
 * tag says what it is: a document folder's index, -1 for all documents or -2 for orders. Clicks go
 * through the window back to ItemClick. The two view openers sit in function-local statics filled
 * by SetViewOpeners. Prepare refreshes the all-documents count and marks the current folder before
 * each popup, matching items by caption against the text beside the button.
 */
#include "explorer/app/paths_menu.h"

#include "explorer/all_documents/orders_list.h"
#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/explorer_window.h"
#include "explorer/list/folder_navigation.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QEvent>
#include <QPushButton>

#include <utility>

namespace explorer {

namespace {

TPathsMenu::ViewAllOpener &viewAllOpener() {
    // One opener shared by every menu, made on first use and empty until SetViewOpeners fills it.
    static TPathsMenu::ViewAllOpener opener;
    return opener;
}

TPathsMenu::ViewOrdersOpener &viewOrdersOpener() {
    static TPathsMenu::ViewOrdersOpener opener;
    return opener;
}

}  // namespace

void TPathsMenu::SetViewOpeners(ViewAllOpener viewAll, ViewOrdersOpener viewOrders) {
    viewAllOpener() = std::move(viewAll);
    viewOrdersOpener() = std::move(viewOrders);
}

TPathsMenu::TPathsMenu(TExplorerWindow &window, const TOrdersList &orders) : window_(window), orders_(orders) {
    const TDocExplorerForm &form = window.Form();
    const QList<TDocumentFolder> folders = window.Navigation().TakeDocumentFolders();
    // With a single folder, the folder items, the label and the button stay hidden; the orders
    // item below may still show the button.
    const bool several = folders.size() > 1;
    form.hlroot->setVisible(several);
    form.fnewtaskfor->setVisible(several);
    if (several) {
        for (int i = 0; i < folders.size(); ++i) {
            QString caption = QStringLiteral("<b>") + ui::HtmlQuote(folders[i].Title);
            // The first folder's caption, with its note, also goes onto the label, so Prepare
            // finds the label's text equal to that item's caption.
            caption += i == 0 ? QStringLiteral("</b> wird in LK angezeigt") : QStringLiteral("</b>");
            auto *item = new ui::ToxMenuItem(caption, form.pathsMenu);
            item->SetTag(i);
            // The item itself is passed on, so its tag and caption decide what the click does.
            connect(item, &QAction::triggered, this, [this, item] { window_.PathsMenuItemClick(item); });
            form.pathsMenu->addAction(item);
            if (i == 0)
                form.hlroot->SetHTMLText(caption);
        }
        auto *all = new ui::ToxMenuItem(QStringLiteral("<b>Alle Dokumente</b> anzeigen"), form.pathsMenu);
        all->SetTag(-1);
        // An opener that is unset when the menu is built leaves this item disabled; setting it
        // later does not enable the item.
        all->setEnabled(static_cast<bool>(viewAllOpener()));
        connect(all, &QAction::triggered, this, [this, all] { window_.PathsMenuItemClick(all); });
        form.pathsMenu->addAction(all);
    }
    if (orders_.Offered()) {
        auto *item = new ui::ToxMenuItem(QStringLiteral("<b>Aufträge aus PDF-Archiv</b> anzeigen"), form.pathsMenu);
        item->SetTag(-2);
        item->setEnabled(static_cast<bool>(viewOrdersOpener()));
        connect(item, &QAction::triggered, this, [this, item] { window_.PathsMenuItemClick(item); });
        form.pathsMenu->addAction(item);
        // Orders on offer show the button even with one document folder.
        form.fnewtaskfor->setVisible(true);
    }
    // Pointing at the button opens the menu (its hint would hide behind it).
    form.fnewtaskfor->installEventFilter(this);
}

bool TPathsMenu::eventFilter(QObject *watched, QEvent *event) {
    // Entering the button runs its click, so the menu opens on hover; the event still goes on to
    // the button.
    if (watched == window_.Form().fnewtaskfor && event->type() == QEvent::Enter)
        window_.FNEWTASKFORClick();
    return false;
}

void TPathsMenu::ItemClick(ui::ToxMenuItem *item) {
    const int tag = item->Tag();
    TFolderNavigation &nav = window_.Navigation();
    if (tag == -1) {
        QList<TDocumentFolder> folders;
        // Folders with an empty path are left out of the all-documents view.
        for (const TDocumentFolder &folder : nav.DocumentFolders())
            if (!folder.Path.isEmpty())
                folders.append(folder);
        if (viewAllOpener())
            viewAllOpener()(&window_.Widget(), folders);
    } else if (tag == -2) {
        // Offered is checked again at click time, together with the opener.
        if (viewOrdersOpener() && orders_.Offered())
            viewOrdersOpener()(&window_.Widget(), orders_.OrderIds(), orders_.ListPath());
    } else if (nav.SwitchRoot(tag)) {
        window_.Form().hlroot->SetHTMLText(item->Caption());
        window_.ListFolder(QString());
    }
}

void TPathsMenu::Drop() {
    QPushButton *button = window_.Form().fnewtaskfor;
    // The button's bottom-left corner in screen coordinates, so the menu opens just below it.
    const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
    window_.Form().pathsMenu->Popup(corner.x(), corner.y());
}

void TPathsMenu::Prepare(std::int64_t totalFiles) {
    // The label's trimmed text is the mark: an item whose caption equals it gets image 0, every
    // other item -1.
    const QString current = window_.Form().hlroot->GetHtmlText().trimmed();
    for (QAction *action : window_.Form().pathsMenu->actions()) {
        auto *item = qobject_cast<ui::ToxMenuItem *>(action);
        if (item == nullptr)
            continue;
        if (item->Tag() == -1)
            item->SetCaption(QStringLiteral("<b>Alle Dokumente</b> anzeigen [") + QString::number(totalFiles) + u']');
        item->SetImageIndex(item->Caption() == current ? 0 : -1);
    }
}

void TPathsMenu::ShowRoot(int tag) {
    // With no item of that tag the label is unchanged; if several share it, the last one's caption
    // stays.
    for (QAction *action : window_.Form().pathsMenu->actions())
        if (auto *item = dynamic_cast<ui::ToxMenuItem *>(action); item && item->Tag() == tag)
            window_.Form().hlroot->SetHTMLText(item->Caption());
}

}  // namespace explorer
