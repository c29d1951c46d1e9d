#pragma once

#include <Qt>

#include <optional>

namespace explorer {

// What the main window's keys ask for; the window maps each to its action.
enum class TExplorerCommand {
    Close,
    ParentFolder,
    OpenEntry,
    Rename,
    PathsMenu,
    Copy,
    Paste,
    Delete,
    Scan,
    ShowFolder,
    Print,
    Open,
    Refresh,
    Filter,
    HiddenFiles,
    NewFolder,
    Undo,
    // The previewed PDF's page or its e-invoice's data ("Seite" / "Rechnungsdaten").
    InvoiceData,
    // Escape while the search is open: its results close and its field takes the focus.
    SearchField,
    // Escape while the preview's find bar is open (the focus outside the preview): the bar closes.
    CloseFindBar,
};

// What Escape closes before it closes the window.
struct TOpenFinds {
    bool search = false;   // the search field over all documents
    bool findBar = false;  // the preview's find bar
};

// The window's keys, taken before the focused control sees them: Escape goes back to the open
// search's field, else closes the open find bar, else closes the window; F2 renames (with
// Ctrl: the paths menu), Ctrl+C, Ctrl+V and Ctrl+X copy, paste and delete, F5 to F8 scan, show
// the folder, print and open, F9 switches a PDF's e-invoice between page and data, F10 makes a new folder, Ctrl+Z undoes the last delete or rename,
// Ctrl+R reads the folder again, Alt+Up goes to the parent folder, Ctrl+I opens the filter field,
// Ctrl+H shows or hides the dot names.
// Nothing when the key is not one of them.
std::optional<TExplorerCommand> DocExplorerFormCommand(int key, Qt::KeyboardModifiers modifiers, TOpenFinds open = {});

// The list's own keys: Enter opens the focused entry, Backspace goes to the parent folder, Delete
// deletes.
std::optional<TExplorerCommand> DocExplorerListCommand(int key);

}  // namespace explorer
