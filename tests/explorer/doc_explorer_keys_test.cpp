/*
 * Tests the pure mappings behind the explorer's keys and status line. DocExplorerFormCommand maps
 * a key and modifiers, and optionally which finds are open, to a command. DocExplorerListCommand
 * maps the list's own keys. StatusLineText builds the status line from counts, the cache-link
 * flag, an index note, a file fault and an optional total. Each mapping is checked against a
 * table, where nullopt means the key does nothing in that place.
 */
#include "explorer/app/doc_explorer_keys.h"
#include "explorer/app/status_line.h"

#include "explorer/list/doc_explorer_folders.h"
#include "search/index/search_index.h"

#include <gtest/gtest.h>

namespace {

using explorer::TExplorerCommand;

// One row of a key table. A nullopt command means the key must map to nothing.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<TExplorerCommand> command;
};

// Letters need Ctrl, function keys take any modifiers, F2 with Ctrl is the paths menu.
TEST(DocExplorerKeys, FormKeysMapToTheirCommands) {
    // Shift does not stop Escape or F2, and Ctrl with Shift still deletes. Plain Up and Alt+R map
    // to nothing. Delete and Ctrl+A are left unmapped here; the list handles Delete itself.
    const KeyCase cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, TExplorerCommand::Close},
        {Qt::Key_Escape, Qt::ShiftModifier, TExplorerCommand::Close},
        {Qt::Key_Up, Qt::AltModifier, TExplorerCommand::ParentFolder},
        {Qt::Key_Up, Qt::NoModifier, std::nullopt},
        {Qt::Key_F2, Qt::NoModifier, TExplorerCommand::Rename},
        {Qt::Key_F2, Qt::ShiftModifier, TExplorerCommand::Rename},
        {Qt::Key_F2, Qt::ControlModifier, TExplorerCommand::PathsMenu},
        {Qt::Key_C, Qt::ControlModifier, TExplorerCommand::Copy},
        {Qt::Key_C, Qt::NoModifier, std::nullopt},
        {Qt::Key_V, Qt::ControlModifier, TExplorerCommand::Paste},
        {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, TExplorerCommand::Delete},
        {Qt::Key_R, Qt::ControlModifier, TExplorerCommand::Refresh},
        {Qt::Key_R, Qt::AltModifier, std::nullopt},
        {Qt::Key_I, Qt::ControlModifier, TExplorerCommand::Filter},
        {Qt::Key_I, Qt::NoModifier, std::nullopt},
        {Qt::Key_H, Qt::ControlModifier, TExplorerCommand::HiddenFiles},
        {Qt::Key_Z, Qt::ControlModifier, TExplorerCommand::Undo},
        {Qt::Key_Z, Qt::NoModifier, std::nullopt},
        {Qt::Key_F5, Qt::NoModifier, TExplorerCommand::Scan},
        {Qt::Key_F6, Qt::ControlModifier, TExplorerCommand::ShowFolder},
        {Qt::Key_F7, Qt::NoModifier, TExplorerCommand::Print},
        {Qt::Key_F8, Qt::NoModifier, TExplorerCommand::Open},
        {Qt::Key_F9, Qt::NoModifier, TExplorerCommand::InvoiceData},
        {Qt::Key_F10, Qt::NoModifier, TExplorerCommand::NewFolder},
        {Qt::Key_Delete, Qt::NoModifier, std::nullopt},
        {Qt::Key_A, Qt::ControlModifier, std::nullopt},
    };
    // Keys are printed in hex on failure, as Qt's key constants are defined.
    for (const KeyCase &c : cases)
        EXPECT_EQ(explorer::DocExplorerFormCommand(c.key, c.modifiers), c.command) << "key " << std::hex << c.key;
}

// Escape closes what is open before the window: the search first (back to its field), then the
// preview's find bar. Other keys do not care.
TEST(DocExplorerKeys, EscapeClosesTheOpenFindBeforeTheWindow) {
    const struct {
        explorer::TOpenFinds open;
        TExplorerCommand command;
    } cases[] = {
        {{false, false}, TExplorerCommand::Close},
        {{true, false}, TExplorerCommand::SearchField},
        {{false, true}, TExplorerCommand::CloseFindBar},
        {{true, true}, TExplorerCommand::SearchField},
    };
    // With the search open, Escape goes back to its field whether or not the find bar is open too.
    // The find bar is closed only when it alone is open.
    for (const auto &c : cases) {
        EXPECT_EQ(explorer::DocExplorerFormCommand(Qt::Key_Escape, Qt::NoModifier, c.open), c.command)
            << c.open.search << c.open.findBar;
        // F2 renames in every state of the finds.
        EXPECT_EQ(explorer::DocExplorerFormCommand(Qt::Key_F2, Qt::NoModifier, c.open), TExplorerCommand::Rename);
    }
}

TEST(DocExplorerKeys, ListKeysMapToTheirCommands) {
    // The list's mapping takes the key alone; the modifiers in these rows are left empty.
    const KeyCase cases[] = {
        {Qt::Key_Return, {}, TExplorerCommand::OpenEntry},    {Qt::Key_Enter, {}, TExplorerCommand::OpenEntry},
        {Qt::Key_Backspace, {}, TExplorerCommand::ParentFolder}, {Qt::Key_Delete, {}, TExplorerCommand::Delete},
        {Qt::Key_Space, {}, std::nullopt},
    };
    for (const KeyCase &c : cases)
        EXPECT_EQ(explorer::DocExplorerListCommand(c.key), c.command) << "key " << std::hex << c.key;
}

// The index's progress and the no-text offer go before the right-aligned cache link.
TEST(StatusLine, NotesGoBeforeTheCacheLink) {
    // Without a note, fault or total, StatusLineText gives the same text as StatusLineHtml.
    EXPECT_EQ(explorer::StatusLineText({3, false, {}, {}}), explorer::StatusLineHtml(3, false));
    // The index note goes behind the count. The true flag fills the right-aligned paragraph with
    // the cache link, which otherwise holds only blanks.
    EXPECT_EQ(explorer::StatusLineText({3, true, "Index: 1 von 2 Dateien", {}}),
              " | <b>3</b> Dateien | Index: 1 von 2 Dateien        <P align=\"right\"><A href=\"A\">Anzeige Cache "
              "leeren</A></P>");
    // The NoText fault adds the recognition offer and its link after the index note, each part
    // separated by " | ".
    EXPECT_EQ(explorer::StatusLineText({1, false, "Index: 5 von 9 Dateien", search::TFileFault::NoText}),
              " | <b>1</b> Datei | Index: 5 von 9 Dateien | kein Text – Texterkennung nötig"
                  " <A href=\"TextErkennen\">Text erkennen</A>        <P align=\"right\">  </P>");
    // A filter shows how many of how many.
    EXPECT_EQ(explorer::StatusLineText({12, false, {}, {}, 3001}),
              " | <b>12</b> von <b>3.001</b> Dateien        <P align=\"right\">  </P>");
    EXPECT_EQ(explorer::StatusLineText({0, false, {}, {}, 1}), " | <b>0</b> von <b>1</b> Datei        <P align=\"right\">  </P>");
    // Another reason offers nothing.
    EXPECT_EQ(explorer::StatusLineText({1, false, {}, search::TFileFault::Encrypted}), explorer::StatusLineHtml(1, false));
}

}  // namespace
