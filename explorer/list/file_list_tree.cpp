#include "explorer/list/file_list_tree.h"

#include "explorer/base/orvik_common.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>

namespace explorer {

void TFileListTree::keyboardSearch(const QString &search) {
    if (!OnIncrementalSearch || search.isEmpty())
        return;
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    // Keys typed within the input interval extend the text; a pause, or a row focused otherwise
    // since the last key, starts a new one.
    const bool extend = sinceLastKey_.isValid() && sinceLastKey_.elapsed() <= QApplication::keyboardInputInterval() &&
                        current == found_;
    sinceLastKey_.restart();
    typed_ = extend ? typed_ + search : search;
    // An extended text may still match the focused row; a new one looks from the next row on.
    const int row = OnIncrementalSearch(typed_, extend ? current : current + 1);
    if (row >= 0)
        setCurrentIndex(model()->index(row, 0));
    found_ = currentIndex().isValid() ? currentIndex().row() : -1;
}

int IncrementalSearchRow(ui::TVTSCustomDataLink &link, const QString &text, int start) {
    ui::TSelectionList rows;
    link.GetAllRecords(rows, QStringLiteral("FILENAME"));
    const int count = rows.Count();
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (CompareIncrementalSearch(text, rows.GetItem(row).Text) == 0)
            return row;
    }
    return -1;
}

}  // namespace explorer
