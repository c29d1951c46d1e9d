#pragma once

#include "ui/tree/virtual_string_tree.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace ui {
class TVTSCustomDataLink;
}

namespace explorer {

// The explorer's file list: the bound tree whose typed-ahead search compares the typed text with
// each row's file name (not with the painted cell), over all rows, from the focused one on.
class TFileListTree : public ui::TVirtualStringTree {
    Q_OBJECT

public:
    using ui::TVirtualStringTree::TVirtualStringTree;

    // The row whose name the text matches, searching from start (wrapping); -1 when none. Unset:
    // typing searches nothing.
    std::function<int(const QString &text, int start)> OnIncrementalSearch;

    void keyboardSearch(const QString &search) override;

private:
    QString typed_;
    QElapsedTimer sinceLastKey_;
    int found_ = -1;  // the row the last key left focused
};

// The first row from start on (wrapping) whose "FILENAME" the typed text matches
// (CompareIncrementalSearch); -1 when none.
int IncrementalSearchRow(ui::TVTSCustomDataLink &link, const QString &text, int start);

}  // namespace explorer
