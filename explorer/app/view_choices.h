#pragma once

namespace explorer {

class TFolderList;
class TListViews;

// The list's choices the settings keep between runs: the view ("Liste", "Details", "Symbole"),
// the sort, the Details view's header, widths and columns, and whether names beginning with a dot
// are shown. Made last of the list's parts: it shows the kept view, which may ask for the pane's
// width.
class TViewChoices {
public:
    TViewChoices(TFolderList &list, TListViews &views);

    // Ctrl+H: names beginning with a dot shown or left out again; the choice is kept.
    void ToggleHiddenFiles();
    // The details' header and widths kept for the next start.
    void Save() const;

private:
    TFolderList &list_;
    TListViews &views_;
};

}  // namespace explorer
