/*
 * Turns a pressed key and its modifiers into a window command by scanning fixed tables in order.
 * The window's table is consulted only after Escape's two special cases, open search first and
 * then open find bar. The list's table is consulted without modifiers.
 */
#include "explorer/app/doc_explorer_keys.h"

namespace explorer {

namespace {

// Which modifiers a binding needs. Any: with or without others; Ctrl and Alt: at least that one;
// NoCtrl: anything but Ctrl.
enum class TNeeds { Any, Ctrl, Alt, NoCtrl };

// One table row: the Qt key code, the modifier rule it needs, and the command it yields.
struct TKeyBinding {
    int key;
    TNeeds needs;
    TExplorerCommand command;
};

// The first binding that fits wins: F2 with Ctrl comes before F2 without.
constexpr TKeyBinding kFormKeys[] = {
    {Qt::Key_Escape, TNeeds::Any, TExplorerCommand::Close},
    {Qt::Key_Up, TNeeds::Alt, TExplorerCommand::ParentFolder},
    {Qt::Key_F2, TNeeds::Ctrl, TExplorerCommand::PathsMenu},
    {Qt::Key_F2, TNeeds::NoCtrl, TExplorerCommand::Rename},
    {Qt::Key_C, TNeeds::Ctrl, TExplorerCommand::Copy},
    {Qt::Key_V, TNeeds::Ctrl, TExplorerCommand::Paste},
    {Qt::Key_X, TNeeds::Ctrl, TExplorerCommand::Delete},
    {Qt::Key_R, TNeeds::Ctrl, TExplorerCommand::Refresh},
    {Qt::Key_I, TNeeds::Ctrl, TExplorerCommand::Filter},
    {Qt::Key_H, TNeeds::Ctrl, TExplorerCommand::HiddenFiles},
    {Qt::Key_Z, TNeeds::Ctrl, TExplorerCommand::Undo},
    {Qt::Key_F5, TNeeds::Any, TExplorerCommand::Scan},
    {Qt::Key_F6, TNeeds::Any, TExplorerCommand::ShowFolder},
    {Qt::Key_F7, TNeeds::Any, TExplorerCommand::Print},
    {Qt::Key_F8, TNeeds::Any, TExplorerCommand::Open},
    {Qt::Key_F9, TNeeds::Any, TExplorerCommand::InvoiceData},
    {Qt::Key_F10, TNeeds::Any, TExplorerCommand::NewFolder},
};

// Looked up with no modifiers, so a Ctrl or Alt rule here could never fit; Any and NoCtrl would.
constexpr TKeyBinding kListKeys[] = {
    {Qt::Key_Return, TNeeds::Any, TExplorerCommand::OpenEntry},
    {Qt::Key_Enter, TNeeds::Any, TExplorerCommand::OpenEntry},
    {Qt::Key_Backspace, TNeeds::Any, TExplorerCommand::ParentFolder},
    {Qt::Key_Delete, TNeeds::Any, TExplorerCommand::Delete},
};

// Only Ctrl and Alt are tested, so Shift or Meta never stop a match: Ctrl+Shift+C still fits the
// Ctrl rule, and Ctrl+Alt+Up fits the Alt rule.
bool Fits(TNeeds needs, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (needs) {
    case TNeeds::Any:
        return true;
    case TNeeds::Ctrl:
        return ctrl;
    case TNeeds::Alt:
        return modifiers.testFlag(Qt::AltModifier);
    case TNeeds::NoCtrl:
        return !ctrl;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

template <std::size_t N>
std::optional<TExplorerCommand> Find(const TKeyBinding (&table)[N], int key, Qt::KeyboardModifiers modifiers) {
    // A linear scan in table order, which is what lets an earlier, narrower row shadow a later
    // one.
    for (const TKeyBinding &binding : table)
        if (binding.key == key && Fits(binding.needs, modifiers))
            return binding.command;
    return std::nullopt;
}

}  // namespace

// Escape's modifiers are ignored here. With both the search and the find bar open, the search
// wins, and Close is reached only when neither is open.
std::optional<TExplorerCommand> DocExplorerFormCommand(int key, Qt::KeyboardModifiers modifiers, TOpenFinds open) {
    if (key == Qt::Key_Escape && open.search)
        return TExplorerCommand::SearchField;
    if (key == Qt::Key_Escape && open.findBar)
        return TExplorerCommand::CloseFindBar;
    return Find(kFormKeys, key, modifiers);
}

// Modifiers are passed as none, so each list binding fires whatever the user holds.
std::optional<TExplorerCommand> DocExplorerListCommand(int key) { return Find(kListKeys, key, Qt::NoModifier); }

}  // namespace explorer
