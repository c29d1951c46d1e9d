#pragma once

#include "search/index/file_fault.h"

#include <QString>

#include <cstdint>

namespace explorer {

// What the main window's status line tells: the current folder's file count, the preview cache's
// link while the preview client remembers stamps, the index's progress and the index's reason for
// the focused PDF (a PDF it read no text from offers text recognition).
struct TStatusLineFacts {
    std::int64_t FileCount = 0;
    bool CacheLink = false;
    QString IndexStatus;
    search::TFileFault FocusedPdfReason = search::TFileFault::None;
    // The files there are while a filter shows FileCount of them; -1: no filter.
    std::int64_t OfCount = -1;
};

// The status line's mini-HTML.
QString StatusLineText(const TStatusLineFacts &facts);

class TExplorerWindow;

// The main window's status line and the counts it tells: the listed folder's files (of how many
// while a filter is on) and, counted in the background, those of all document folders, which the
// empty list names too.
class TExplorerStatusLine {
public:
    explicit TExplorerStatusLine(TExplorerWindow &window);

    // The line shown again for the focused row.
    void Show();
    // A link of the line: "Text erkennen" for the focused PDF, else the preview cache's link,
    // which forgets the preview's timings.
    void AnchorClick(const QString &anchor);
    // The list shows shown files of unfiltered ones (the same without a filter).
    void Listed(std::int64_t shown, std::int64_t unfiltered);
    // removed files left the list.
    void Removed(int removed);
    // The file-count thread's total of all document folders (nothing for 0 or less).
    void TotalCounted(std::int64_t total);

    std::int64_t FileCount() const { return fileCount_; }
    std::int64_t TotalFileCount() const { return totalFileCount_; }
    const QString &EmptyListText() const { return emptyListText_; }

private:
    TExplorerWindow &window_;
    std::int64_t fileCount_ = 0;
    // The files there are while a filter shows fileCount_ of them.
    std::int64_t unfilteredFileCount_ = 0;
    std::int64_t totalFileCount_ = 0;
    QString emptyListText_;
};

}  // namespace explorer
