#include "explorer/file_list_tree.h"

#include <QApplication>

namespace explorer {

void TFileListTree::keyboardSearch(const QString &search) {
    if (!OnIncrementalSearch || search.isEmpty())
        return;
    // Keys typed within the input interval extend the text; a pause starts a new one.
    const bool extend = sinceLastKey_.isValid() && sinceLastKey_.elapsed() <= QApplication::keyboardInputInterval();
    sinceLastKey_.restart();
    typed_ = extend ? typed_ + search : search;
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    // An extended text may still match the focused row; a new one looks from the next row on.
    const int row = OnIncrementalSearch(typed_, extend ? current : current + 1);
    if (row >= 0)
        setCurrentIndex(model()->index(row, 0));
}

}  // namespace explorer
