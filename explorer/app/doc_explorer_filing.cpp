#include "explorer/app/doc_explorer.h"

#include "explorer/filing/filing_panel.h"
#include "explorer/filing/inbox_folders.h"
#include "explorer/list/list_views.h"
#include "platform/qt/qstr.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QBoxLayout>
#include <QFileInfo>

// Filing from an inbox: a folder marked as one from the list's menu (its row and the breadcrumb
// inside it say so), and for its documents the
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

    // A marked folder says so on its own row; each folder row is looked up once per listing.
    drawHandler_->SetMarkOf([this](const QString &name) {
        if (!name.endsWith(u'/'))
            return QString();
        auto known = inboxRows_.constFind(name);
        if (known == inboxRows_.constEnd())
            known = inboxRows_.insert(name, IsInboxFolder(nav_.Current() + name));
        return *known ? QStringLiteral("Eingang") : QString();
    });

    auto *item = new ui::ToxMenuItem(QString::fromUtf8(kMarkInbox), form_.listMenu);
    item->setObjectName(QStringLiteral("MNU_INBOX"));
    form_.listMenu->addAction(item);
    connect(item, &QAction::triggered, this, [this] { ToggleInboxFolder(); });
    form_.listMenu->OnPopup = [this, item, before = form_.listMenu->OnPopup] {
        if (before)
            before();
        const bool folderRow = !dataSet_.IsEmpty() && FocusedIsFolder();
        item->setVisible(folderRow);
        if (folderRow)
            item->setText(QString::fromUtf8(IsInboxFolder(FocusedPath()) ? kUnmarkInbox : kMarkInbox));
    };
}

void TDocExplorer::ToggleInboxFolder() {
    if (dataSet_.IsEmpty() || !FocusedIsFolder())
        return;
    const QString folder = FocusedPath();
    SetInboxFolder(folder, !IsInboxFolder(folder));
    RefreshFolder();
    filingPanel_->Refresh();
}

QString TDocExplorer::BreadcrumbText() {
    return nav_.Breadcrumb() + (IsInboxFolder(nav_.Current()) ? QStringLiteral("  <font color=\"clgray\">(Eingang)</font>") : QString());
}

}  // namespace explorer
