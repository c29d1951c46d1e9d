#include "explorer/app/inbox_filing.h"

#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/doc_explorer_seams.h"
#include "explorer/app/explorer_window.h"
#include "explorer/list/folder_navigation.h"
#include "explorer/app/folder_list.h"
#include "explorer/base/orvik_common.h"
#include "explorer/filing/filing_panel.h"
#include "explorer/filing/inbox_folders.h"
#include "explorer/list/list_views.h"
#include "platform/qt/qstr.h"
#include "ui/html_label.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QListView>
#include <QMenu>

namespace explorer {

namespace {

constexpr const char *kMarkInbox = "Als Eingang markieren";
constexpr const char *kUnmarkInbox = "Eingang aufheben";

}  // namespace

TInboxFiling::TInboxFiling(TExplorerWindow &window, const TDocExplorerSeams &seams) : window_(window) {
    const TDocExplorerForm &form = window.Form();
    TFilingPanel::Host host;
    host.roots = [this] {
        // A single root names no document folders; several end with the all-documents item's
        // empty one.
        QStringList folders;
        for (const TDocumentFolder &folder : window_.Navigation().DocumentFolders())
            folders << folder.Path;
        if (folders.isEmpty())
            folders << window_.Navigation().Root();
        std::vector<std::string> roots;
        for (const QString &folder : folders)
            if (const QString real = QFileInfo(folder).canonicalFilePath(); !folder.isEmpty() && !real.isEmpty())
                roots.push_back(platform::toStdString(real));
        return roots;
    };
    host.file = [this](const QString &path, const QString &folder, const QString &name, std::function<void()> untrain) {
        // The list goes on with the file after the filed one (the focused one, as the panel
        // follows the preview), else the one before it.
        const TFolderRows &rows = window_.List().Rows();
        QString next;
        if (const int at = rows.ShownIndexOf(window_.FocusedFileName()); at >= 0) {
            for (int i = at + 1; i < rows.ShownCount() && next.isEmpty(); ++i)
                if (!rows.Shown(i).Folder)
                    next = rows.Shown(i).Name;
            for (int i = at - 1; i >= 0 && next.isEmpty(); --i)
                if (!rows.Shown(i).Folder)
                    next = rows.Shown(i).Name;
        }
        return window_.Commands().FileInto(path, folder, name, next, std::move(untrain));
    };
    host.editTemplate = seams.EditFilingTemplate;
    filingPanel_ = new TFilingPanel(platform::toStdString(seams.IndexFile), std::move(host), form.pview);
    static_cast<QBoxLayout *>(form.pview->layout())->addWidget(filingPanel_);

    // A marked folder says so on its own row, in every view; each folder row is looked up once
    // per listing.
    const auto markOf = [this](const QString &name) {
        if (!name.endsWith(u'/'))
            return QString();
        auto known = inboxRows_.constFind(name);
        if (known == inboxRows_.constEnd())
            known = inboxRows_.insert(name, IsInboxFolder(window_.CurrentFolder() + name));
        return *known ? QStringLiteral("Eingang") : QString();
    };
    window.List().DrawHandler().SetMarkOf(markOf);
    window.Views().Model()->SetMarkOf(markOf);

    ui::ToxPopupMenu *listMenu = form.listMenu;
    auto *item = new ui::ToxMenuItem(QString::fromUtf8(kMarkInbox), listMenu);
    item->setObjectName(QStringLiteral("MNU_INBOX"));
    listMenu->addAction(item);
    connect(item, &QAction::triggered, this, [this] { ToggleInboxFolder(inboxMenuFolder_); });
    listMenu->OnPopup = [this, item, before = listMenu->OnPopup] {
        if (before)
            before();
        // On a folder row that folder; on the list's empty area the listed folder itself (a
        // document root has no row to be marked on).
        inboxMenuFolder_ = listMenuOnRow_ ? (!window_.List().DataSet().IsEmpty() && window_.FocusedIsFolder()
                                                 ? window_.FocusedPath()
                                                 : QString())
                                          : window_.CurrentFolder();
        item->setVisible(!inboxMenuFolder_.isEmpty());
        if (!inboxMenuFolder_.isEmpty())
            item->setText(QString::fromUtf8(IsInboxFolder(inboxMenuFolder_) ? kUnmarkInbox : kMarkInbox));
    };

    // The icons pop the list's menu up for their rows, which the list follows.
    QListView *icons = window.Views().Icons();
    icons->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(icons, &QWidget::customContextMenuRequested, this, [this, icons, listMenu](const QPoint &point) {
        SetListMenuOnRow(icons->indexAt(point).isValid());
        const QPoint global = icons->viewport()->mapToGlobal(point);
        listMenu->Popup(global.x(), global.y());
    });
    // The breadcrumb's menu marks the folder of the part under the pointer, "Dokumente" the root.
    ui::TSBHTM *breadcrumb = form.hldirs;
    breadcrumb->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(breadcrumb, &QWidget::customContextMenuRequested, this, [this, breadcrumb](const QPoint &point) {
        QMenu menu(breadcrumb);
        FillBreadcrumbMenu(menu, point);
        menu.exec(breadcrumb->mapToGlobal(point));
    });
}

void TInboxFiling::ToggleInboxFolder() {
    if (window_.List().DataSet().IsEmpty() || !window_.FocusedIsFolder())
        return;
    ToggleInboxFolder(window_.FocusedPath());
}

void TInboxFiling::ToggleInboxFolder(const QString &folder) {
    if (folder.isEmpty())
        return;
    SetInboxFolder(folder, !IsInboxFolder(folder));
    window_.RefreshFolder();
    filingPanel_->Refresh();
}

void TInboxFiling::AddInboxItem(QMenu &menu, const QString &folder) {
    if (folder.isEmpty())
        return;
    QAction *action = menu.addAction(QString::fromUtf8(IsInboxFolder(folder) ? kUnmarkInbox : kMarkInbox));
    action->setObjectName(QStringLiteral("MNU_INBOX"));
    connect(action, &QAction::triggered, this, [this, folder] { ToggleInboxFolder(folder); });
}

void TInboxFiling::FillBreadcrumbMenu(QMenu &menu, const QPoint &point) {
    const QString anchor = window_.Form().hldirs->HitTest(point);
    AddInboxItem(menu, anchor.isEmpty() ? window_.CurrentFolder() : window_.Navigation().LevelFolder(anchor));
}

QString TInboxFiling::BreadcrumbText() const {
    return window_.Navigation().Breadcrumb() +
           (IsInboxFolder(window_.CurrentFolder()) ? QStringLiteral("  <font color=\"clgray\">(Eingang)</font>") : QString());
}

}  // namespace explorer
