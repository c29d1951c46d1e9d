#pragma once

#include <Qt>

namespace explorer {

class TDocExplorer;

// The main window's keys, taken before the focused control sees them: Escape closes, F2 renames
// (with Ctrl: the paths menu), Ctrl+C, Ctrl+V and Ctrl+X copy, paste and delete, F5 to F8 scan,
// show the folder, print and open. True when the key was taken.
bool DocExplorerFormKey(TDocExplorer &window, int key, Qt::KeyboardModifiers modifiers);

// The list's own keys: Enter opens the focused entry, Delete deletes it. True when taken.
bool DocExplorerListKey(TDocExplorer &window, int key);

}  // namespace explorer
