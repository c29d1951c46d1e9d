#include "explorer/app/doc_explorer.h"

#include "explorer/filing/filing_panel.h"
#include "explorer/filing/inbox_folders.h"
#include "explorer/list/list_views.h"
#include "ui/html_label.h"
#include "platform/qt/qstr.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QListView>
#include <QMenu>

// Filing from an inbox: a folder marked as one from the menu of its row in any view, of the list's
// empty area inside it or of its part of the breadcrumb (its row and the breadcrumb inside it say
// so), and for its documents the
// panel beside the preview that files them through the move road, so that Ctrl+Z takes it back.
namespace explorer {

namespace {

constexpr const char *kMarkInbox = "Als Eingang markieren";
constexpr const char *kUnmarkInbox = "Eingang aufheben";

}  // namespace

void TDocExplorer::SetUpFiling() {
    TFilingPanel::Host host;
    host.roots = [this] {
        // A single root names no document folders; several end with the all-documents item's
        // empty one.
        QStringList folders;
        for (const TDocumentFolder &folder : nav_.DocumentFolders())
            folders << folder.Path;
        if (folders.isEmpty())
            folders << nav_.Root();
        std::vector<std::string> roots;
        for (const QString &folder : folders)
            if (const QString real = QFileInfo(folder).canonicalFilePath(); !folder.isEmpty() && !real.isEmpty())
                roots.push_back(platform::toStdString(real));
        return roots;
    };
    host.file = [this](const QString &path, const QString &folder, const QString &name, std::function<void()> untrain) {
        // The list goes on with the file after the filed one (the focused one, as the panel
        // follows the preview), else the one before it.
        QString next;
        if (const int at = rows_.ShownIndexOf(FocusedFileName()); at >= 0) {
            for (int i = at + 1; i < rows_.ShownCount() && next.isEmpty(); ++i)
                if (!rows_.Shown(i).Folder)
                    next = rows_.Shown(i).Name;
            for (int i = at - 1; i >= 0 && next.isEmpty(); --i)
                if (!rows_.Shown(i).Folder)
                    next = rows_.Shown(i).Name;
        }
        return commands_->FileInto(path, folder, name, next, std::move(untrain));
    };
    host.editTemplate = seams_.EditFilingTemplate;
    filingPanel_ = new TFilingPanel(platform::toStdString(seams_.IndexFile), std::move(host), form_.pview);
    static_cast<QBoxLayout *>(form_.pview->layout())->addWidget(filingPanel_);

    // A marked folder says so on its own row, in every view; each folder row is looked up once
    // per listing.
    const auto markOf = [this](const QString &name) {
        if (!name.endsWith(u'/'))
            return QString();
        auto known = inboxRows_.constFind(name);
        if (known == inboxRows_.constEnd())
            known = inboxRows_.insert(name, IsInboxFolder(nav_.Current() + name));
        return *known ? QStringLiteral("Eingang") : QString();
    };
    drawHandler_->SetMarkOf(markOf);
    views_->Model()->SetMarkOf(markOf);

    auto *item = new ui::ToxMenuItem(QString::fromUtf8(kMarkInbox), form_.listMenu);
    item->setObjectName(QStringLiteral("MNU_INBOX"));
    form_.listMenu->addAction(item);
    connect(item, &QAction::triggered, this, [this] { ToggleInboxFolder(inboxMenuFolder_); });
    form_.listMenu->OnPopup = [this, item, before = form_.listMenu->OnPopup] {
        if (before)
            before();
        // On a folder row that folder; on the list's empty area the listed folder itself (a
        // document root has no row to be marked on).
        inboxMenuFolder_ = listMenuOnRow_ ? (!dataSet_.IsEmpty() && FocusedIsFolder() ? FocusedPath() : QString())
                                          : nav_.Current();
        item->setVisible(!inboxMenuFolder_.isEmpty());
        if (!inboxMenuFolder_.isEmpty())
            item->setText(QString::fromUtf8(IsInboxFolder(inboxMenuFolder_) ? kUnmarkInbox : kMarkInbox));
    };

    // The icons pop the list's menu up for their rows, which the list follows.
    QListView *icons = views_->Icons();
    icons->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(icons, &QWidget::customContextMenuRequested, this, [this, icons](const QPoint &point) {
        SetListMenuOnRow(icons->indexAt(point).isValid());
        const QPoint global = icons->viewport()->mapToGlobal(point);
        form_.listMenu->Popup(global.x(), global.y());
    });
    // The breadcrumb's menu marks the folder of the part under the pointer, "Dokumente" the root.
    form_.hldirs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form_.hldirs, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        QMenu menu(form_.hldirs);
        FillBreadcrumbMenu(menu, point);
        menu.exec(form_.hldirs->mapToGlobal(point));
    });
}

void TDocExplorer::ToggleInboxFolder() {
    if (dataSet_.IsEmpty() || !FocusedIsFolder())
        return;
    ToggleInboxFolder(FocusedPath());
}

void TDocExplorer::ToggleInboxFolder(const QString &folder) {
    if (folder.isEmpty())
        return;
    SetInboxFolder(folder, !IsInboxFolder(folder));
    RefreshFolder();
    filingPanel_->Refresh();
}

void TDocExplorer::AddInboxItem(QMenu &menu, const QString &folder) {
    if (folder.isEmpty())
        return;
    QAction *action = menu.addAction(QString::fromUtf8(IsInboxFolder(folder) ? kUnmarkInbox : kMarkInbox));
    action->setObjectName(QStringLiteral("MNU_INBOX"));
    connect(action, &QAction::triggered, this, [this, folder] { ToggleInboxFolder(folder); });
}

void TDocExplorer::FillBreadcrumbMenu(QMenu &menu, const QPoint &point) {
    const QString anchor = form_.hldirs->HitTest(point);
    AddInboxItem(menu, anchor.isEmpty() ? nav_.Current() : nav_.LevelFolder(anchor));
}

QString TDocExplorer::BreadcrumbText() {
    return nav_.Breadcrumb() + (IsInboxFolder(nav_.Current()) ? QStringLiteral("  <font color=\"clgray\">(Eingang)</font>") : QString());
}

}  // namespace explorer
