#include "explorer/search/find_keys.h"

namespace explorer {

bool TFindKeys::Key(int key, Qt::KeyboardModifiers modifiers, bool previewHasFocus) {
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (key == Qt::Key_F && mods == Qt::ControlModifier) {
        const bool preview = previewHasFocus && Preview.open;
        last_ = preview ? TWhich::Preview : TWhich::Search;
        const TFind &find = preview ? Preview : Search;
        if (find.open)
            find.open();
        return true;
    }
    if (key == Qt::Key_F3 && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        const TFind &find = last_ == TWhich::Preview && Preview.next ? Preview : Search;
        if (find.next)
            find.next(mods & Qt::ShiftModifier);
        return true;
    }
    return false;
}

}  // namespace explorer
