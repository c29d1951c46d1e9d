#include "explorer/doc_explorer_keys.h"

#include "explorer/doc_explorer.h"

namespace explorer {

namespace {

// The letters only with Ctrl; the function keys with or without it.
struct Command {
    int key;
    bool letter;
    void (TDocExplorer::*run)();
};

constexpr Command kCommands[] = {
    {Qt::Key_C, true, &TDocExplorer::FCOPYClick},      {Qt::Key_V, true, &TDocExplorer::FPASTEClick},
    {Qt::Key_X, true, &TDocExplorer::MNU_DELETEClick}, {Qt::Key_F5, false, &TDocExplorer::FSCANClick},
    {Qt::Key_F6, false, &TDocExplorer::FDIRClick},     {Qt::Key_F7, false, &TDocExplorer::FPRINTClick},
    {Qt::Key_F8, false, &TDocExplorer::FOPENClick},     {Qt::Key_R, true, &TDocExplorer::RefreshFolder},
    {Qt::Key_I, true, &TDocExplorer::OpenFilter},       {Qt::Key_H, true, &TDocExplorer::ToggleHiddenFiles},
};

}  // namespace

bool DocExplorerFormKey(TDocExplorer &window, int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Escape) {
        window.close();
        return true;
    }
    if (key == Qt::Key_Up && (modifiers & Qt::AltModifier)) {
        window.GoToParentFolder();
        return true;
    }
    if (key == Qt::Key_F2) {
        if (ctrl)
            window.FNEWTASKFORClick();
        else
            window.FRENAMEClick();
        return true;
    }
    for (const Command &command : kCommands) {
        if (command.key == key && (ctrl || !command.letter)) {
            (window.*command.run)();
            return true;
        }
    }
    return false;
}

bool DocExplorerListKey(TDocExplorer &window, int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        window.OpenFocusedEntry();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        window.GoToParentFolder();
        return true;
    }
    if (key == Qt::Key_Delete) {
        window.MNU_DELETEClick();
        return true;
    }
    return false;
}

}  // namespace explorer
