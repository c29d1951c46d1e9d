/*
 * Fills the paths menu from the navigator's document folders and the order archive, and answers
 * its clicks. Each item carries a tag: a folder's index from 0, -1 for all documents, and -2 for
 * the orders. The click handler dispatches on that tag. The popup handler refreshes the
 * all-documents count and marks the current root before the menu shows. The two openers are
 * process-wide statics set through SetViewOpeners.
 */
#include "explorer/app/doc_explorer.h"

#include "ui/html_escape.h"
#include "ui/html_label.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QPushButton>

#include <utility>

// The main window's paths menu: the document folders, all documents and the host's orders.

namespace explorer {

namespace {

// A function-local static, so every window shares one opener; it stays empty until SetViewOpeners
// assigns it.
TDocExplorer::ViewAllOpener &viewAllOpener() {
    static TDocExplorer::ViewAllOpener opener;
    return opener;
}

TDocExplorer::ViewOrdersOpener &viewOrdersOpener() {
    static TDocExplorer::ViewOrdersOpener opener;
    return opener;
}

}  // namespace

// Must run before BuildPathsMenu for the two items to be enabled, since their enabled state is
// fixed when they are built.
void TDocExplorer::SetViewOpeners(ViewAllOpener viewAll, ViewOrdersOpener viewOrders) {
    viewAllOpener() = std::move(viewAll);
    viewOrdersOpener() = std::move(viewOrders);
}

void TDocExplorer::BuildPathsMenu() {
    // The tags below are indexes into this list.
    const QList<TDocumentFolder> folders = nav_.TakeDocumentFolders();
    // With one folder there is no root to choose, so the root name and the menu button are hidden
    // unless orders are offered.
    const bool several = folders.size() > 1;
    form_.hlroot->setVisible(several);
    form_.fnewtaskfor->setVisible(several);
    if (several) {
        for (int i = 0; i < folders.size(); ++i) {
            QString caption = QStringLiteral("<b>") + ui::HtmlQuote(folders[i].Title);
            // Only the first folder's caption gets the suffix, and that caption is what the header
            // shows at start.
            caption += i == 0 ? QStringLiteral("</b> wird in LK angezeigt") : QStringLiteral("</b>");
            auto *item = new ui::ToxMenuItem(caption, form_.pathsMenu);
            item->SetTag(i);
            connect(item, &QAction::triggered, this, [this, item] { PathsMenuItemClick(item); });
            form_.pathsMenu->addAction(item);
            if (i == 0)
                form_.hlroot->SetHTMLText(caption);
        }
        auto *all = new ui::ToxMenuItem(QStringLiteral("<b>Alle Dokumente</b> anzeigen"), form_.pathsMenu);
        all->SetTag(-1);
        // Disabled when no opener has been set.
        all->setEnabled(static_cast<bool>(viewAllOpener()));
        connect(all, &QAction::triggered, this, [this, all] { PathsMenuItemClick(all); });
        form_.pathsMenu->addAction(all);
    }
    if (orders_.Offered()) {
        auto *orders = new ui::ToxMenuItem(QStringLiteral("<b>Aufträge aus PDF-Archiv</b> anzeigen"), form_.pathsMenu);
        orders->SetTag(-2);
        orders->setEnabled(static_cast<bool>(viewOrdersOpener()));
        connect(orders, &QAction::triggered, this, [this, orders] { PathsMenuItemClick(orders); });
        form_.pathsMenu->addAction(orders);
        // Orders alone make the button visible even with a single folder.
        form_.fnewtaskfor->setVisible(true);
    }
}

void TDocExplorer::PathsMenuItemClick(ui::ToxMenuItem *item) {
    const int tag = item->Tag();
    if (tag == -1) {
        // Folders without a path are left out of the list handed to the opener.
        QList<TDocumentFolder> folders;
        for (const TDocumentFolder &folder : nav_.DocumentFolders())
            if (!folder.Path.isEmpty())
                folders.append(folder);
        if (viewAllOpener())
            viewAllOpener()(this, folders);
    } else if (tag == -2) {
        // Checked again at click time, since the opener or the offer may be gone since the menu
        // was built.
        if (viewOrdersOpener() && orders_.Offered())
            viewOrdersOpener()(this, orders_.OrderIds(), orders_.ListPath());
    } else if (nav_.SwitchRoot(tag)) {
        form_.hlroot->SetHTMLText(item->Caption());
        ListFolder(QString());
    }
}

void TDocExplorer::FNEWTASKFORClick() {
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    const QPoint corner = form_.fnewtaskfor->mapToGlobal(QPoint(0, form_.fnewtaskfor->height()));
    form_.pathsMenu->Popup(corner.x(), corner.y());
}

void TDocExplorer::oxPopupMenuPathsPopup() {
    // The header holds exactly the caption of the chosen folder item, so comparing captions finds
    // the current root's item, which gets image 0; all others are cleared with -1.
    const QString current = form_.hlroot->GetHtmlText().trimmed();
    for (QAction *action : form_.pathsMenu->actions()) {
        auto *item = qobject_cast<ui::ToxMenuItem *>(action);
        if (item == nullptr)
            continue;
        if (item->Tag() == -1)
            item->SetCaption(QStringLiteral("<b>Alle Dokumente</b> anzeigen [") + QString::number(totalFileCount_) + u']');
        item->SetImageIndex(item->Caption() == current ? 0 : -1);
    }
}

}  // namespace explorer
