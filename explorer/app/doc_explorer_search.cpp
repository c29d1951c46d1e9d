#include "explorer/app/doc_explorer.h"

#include "explorer/filing/filing_panel.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/folder_rows.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/search/explorer_index.h"
#include "platform/qt/qstr.h"
#include "search/ui/search_box.h"
#include "ui/html_label.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QFileInfo>
#include <QLineEdit>

#include <optional>

// The search of all documents in the window: the search field, its hits opened in the list and
// the preview, the find keys shared with the preview's find bar, and the index behind them.
namespace explorer {

void TDocExplorer::SetUpSearch() {
    TExplorerIndex::Host host;
    host.indexedFolders = [this] {
        QStringList out;
        for (const TDocumentFolder &folder : nav_.DocumentFolders())
            if (!folder.Path.isEmpty())
                out << folder.Path;
        if (out.isEmpty())
            out << nav_.Root();
        return out;
    };
    host.currentFolder = [this] { return nav_.Current(); };
    host.statusChanged = [this] { UpdateStatusLine(); };
    host.deleting = [this] { form_.search->Close(); };
    // What the index did not know of a file when it was shown (a filing undone, a file just come)
    // is asked again once the indexer has read it: the folder's facts and the filing panel.
    host.caughtUp = [this] {
        folderFacts_->Read(nav_.Current());
        if (filingPanel_ && !filingPanel_->Proposal())
            filingPanel_->Refresh();
    };
    index_ = std::make_unique<TExplorerIndex>(std::move(host),
                                              TExplorerIndex::Options{seams_.Indexing, seams_.IndexProgram, seams_.IndexFile});

    search::TSearchBox &box = *form_.search;
    if (!seams_.IndexFile.isEmpty())
        box.SetIndexFile(platform::toStdString(seams_.IndexFile));
    box.SizeText = [](std::int64_t bytes) { return FormatFileSize(bytes); };
    // The query goes to the preview as the search parsed it: the page's marks are what it found.
    box.OnOpenHit = [this](const QString &path, int page) {
        OpenSearchHit(path, page, FindQueryOf(form_.search->Query(), form_.search->QueryText()));
    };
    box.OnUsed = [this] { findKeys_.Used(TFindKeys::TWhich::Search); };
    box.OnClosed = [this] { views_->Shown()->setFocus(); };
    findKeys_.Search.open = [this] { form_.search->Open(); };
    findKeys_.Search.next = [this](bool backwards) { return form_.search->FindNext(backwards); };
    // The preview's find bar serves a document with pages; elsewhere Ctrl+F searches all documents.
    findKeys_.Preview.open = [this] {
        if (form_.pane->PageCount() > 0)
            form_.pane->OpenFindBar();
        else
            form_.search->Open();
    };
    findKeys_.Preview.next = [this](bool backwards) { return form_.pane->FindNext(backwards); };
    connect(form_.pane, &TPreviewPane::findUsed, this, [this] { findKeys_.Used(TFindKeys::TWhich::Preview); });
    index_->AddSettings(*box.SettingsMenu());
    if (seams_.Indexing)
        index_->Start();
}

void TDocExplorer::ToggleLeaveOutCurrentFolder() { index_->ToggleLeaveOutCurrentFolder(); }
const QString &TDocExplorer::IndexStatus() const { return index_->Status(); }

bool TDocExplorer::OpenSearchHit(const QString &path, int page, const TFindQuery &find) {
    const QFileInfo file(path);
    const std::optional<int> root = nav_.GoTo(file.path() + u'/');
    if (!root)
        return false;
    if (*root >= 0) {
        for (QAction *action : form_.pathsMenu->actions())
            if (auto *item = dynamic_cast<ui::ToxMenuItem *>(action); item && item->Tag() == *root)
                form_.hlroot->SetHTMLText(item->Caption());
    }
    ListFolder(file.fileName());
    // The preview follows at once, not after the list's pause, and shows the hit's page.
    form_.pane->TimerViewTimer();
    if (form_.pane->LastPreviewedPath() != FocusedPath())
        return true;
    if (page > 0 && page != form_.pane->CurrentPage())
        form_.pane->ShowPage(page);
    form_.pane->MarkFind(find);
    return true;
}

}  // namespace explorer
