#include "explorer/app/explorer_search.h"

#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/doc_explorer_seams.h"
#include "explorer/app/explorer_window.h"
#include "explorer/list/folder_navigation.h"
#include "explorer/app/explorer_facts.h"
#include "explorer/app/inbox_filing.h"
#include "explorer/app/paths_menu.h"
#include "explorer/filing/filing_panel.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/search/explorer_index.h"
#include "platform/qt/qstr.h"
#include "search/ui/search_box.h"

#include <QFileInfo>

#include <optional>

namespace explorer {

TExplorerSearch::TExplorerSearch(TExplorerWindow &window, TPathsMenu &pathsMenu, const TDocExplorerSeams &seams)
    : window_(window), pathsMenu_(pathsMenu) {
    TExplorerIndex::Host host;
    host.indexedFolders = [this] {
        QStringList out;
        for (const TDocumentFolder &folder : window_.Navigation().DocumentFolders())
            if (!folder.Path.isEmpty())
                out << folder.Path;
        if (out.isEmpty())
            out << window_.Navigation().Root();
        return out;
    };
    host.currentFolder = [this] { return window_.CurrentFolder(); };
    host.statusChanged = [this] { window_.UpdateStatusLine(); };
    host.deleting = [this] { window_.Form().search->Close(); };
    // What the index did not know of a file when it was shown (a filing undone, a file just come)
    // is asked again once the indexer has read it: the folder's facts and the filing panel.
    host.caughtUp = [this] {
        window_.Facts().Folder().Read(window_.CurrentFolder());
        if (TFilingPanel *panel = window_.Filing().Panel(); !panel->Proposal())
            panel->Refresh();
    };
    index_ = std::make_unique<TExplorerIndex>(std::move(host),
                                              TExplorerIndex::Options{seams.Indexing, seams.IndexProgram, seams.IndexFile});

    search::TSearchBox &box = *window_.Form().search;
    TPreviewPane *pane = window_.Pane();
    if (!seams.IndexFile.isEmpty())
        box.SetIndexFile(platform::toStdString(seams.IndexFile));
    box.SizeText = [](std::int64_t bytes) { return FormatFileSize(bytes); };
    // The query goes to the preview as the search parsed it: the page's marks are what it found.
    box.OnOpenHit = [this, &box](const QString &path, int page) {
        OpenHit(path, page, FindQueryOf(box.Query(), box.QueryText()));
    };
    box.OnUsed = [this] { findKeys_.Used(TFindKeys::TWhich::Search); };
    box.OnClosed = [this] { window_.Views().Shown()->setFocus(); };
    findKeys_.Search.open = [&box] { box.Open(); };
    findKeys_.Search.next = [&box](bool backwards) { return box.FindNext(backwards); };
    // The preview's find bar serves a document with pages; elsewhere Ctrl+F searches all documents.
    findKeys_.Preview.open = [pane, &box] {
        if (pane->Document().PageCount() > 0)
            pane->FindBar()->Open();
        else
            box.Open();
    };
    findKeys_.Preview.next = [pane](bool backwards) { return pane->FindBar()->Next(backwards); };
    connect(pane, &TPreviewPane::findUsed, this, [this] { findKeys_.Used(TFindKeys::TWhich::Preview); });
    index_->AddSettings(*box.SettingsMenu());
}

TExplorerSearch::~TExplorerSearch() = default;

bool TExplorerSearch::OpenHit(const QString &path, int page, const TFindQuery &find) {
    const QFileInfo file(path);
    const std::optional<int> root = window_.Navigation().GoTo(file.path() + u'/');
    if (!root)
        return false;
    if (*root >= 0)
        pathsMenu_.ShowRoot(*root);
    window_.ListFolder(file.fileName());
    // The preview follows at once, not after the list's pause, and shows the hit's page.
    TPreviewPane *pane = window_.Pane();
    pane->TimerViewTimer();
    if (pane->LastPreviewedPath() != window_.FocusedPath())
        return true;
    if (page > 0 && page != pane->Document().CurrentPage())
        pane->ShowPage(page);
    pane->MarkFind(find);
    return true;
}

}  // namespace explorer
