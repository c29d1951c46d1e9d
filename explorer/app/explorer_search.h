#pragma once

#include "explorer/preview/preview_find.h"
#include "explorer/search/find_keys.h"

#include <QObject>
#include <QString>

#include <memory>

namespace explorer {

class TExplorerWindow;
class TExplorerIndex;
class TPathsMenu;
struct TDocExplorerSeams;

// The search of all documents in the main window: the search field above the list, its hits
// opened in the list and the preview, the find keys it shares with the preview's find bar, and
// the index behind them (the window starts it once the search is there: its first status is
// shown at once).
class TExplorerSearch : public QObject {
public:
    // A hit in another document folder shows that folder in pathsMenu's place.
    TExplorerSearch(TExplorerWindow &window, TPathsMenu &pathsMenu, const TDocExplorerSeams &seams);
    ~TExplorerSearch() override;

    // A search hit: the list moves to the file's folder, focuses its row and the preview shows
    // the page (0: the first) with the query's words (as the search parsed them) marked by the
    // preview's find. False when the file lies outside the document folders.
    bool OpenHit(const QString &path, int page, const TFindQuery &find = {});
    TFindKeys &FindKeys() { return findKeys_; }
    TExplorerIndex &Index() { return *index_; }

private:
    TExplorerWindow &window_;
    TPathsMenu &pathsMenu_;
    TFindKeys findKeys_;
    std::unique_ptr<TExplorerIndex> index_;
};

}  // namespace explorer
