#pragma once

#include <QObject>

namespace explorer {

class TExplorerWindow;
class TFactColumns;
class TFolderFacts;
class TPreviewFactsLine;
struct TDocExplorerSeams;

// What the documents of the listed folder say of themselves, in the Details view and the line
// under the preview: read from the index, sorted by, corrected and joined by the user, and framed
// in the preview where read. The facts, their columns and the line are owned by Qt parents.
class TExplorerFacts : public QObject {
public:
    TExplorerFacts(TExplorerWindow &window, const TDocExplorerSeams &seams);

    TFolderFacts &Folder() const { return *folderFacts_; }
    TFactColumns &Columns() const { return *factColumns_; }
    TPreviewFactsLine &Line() const { return *factsLine_; }
    // The facts line follows the focused file and the folder's facts.
    void Show();

private:
    TExplorerWindow &window_;
    TFolderFacts *folderFacts_ = nullptr;
    TFactColumns *factColumns_ = nullptr;
    TPreviewFactsLine *factsLine_ = nullptr;
};

}  // namespace explorer
