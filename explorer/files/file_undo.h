#pragma once

// What Ctrl+Z takes back: the last delete (its files come back from the trash; those deleted for
// good cannot), the last rename or the last filing.

#include "platform/trash.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace explorer {

// One file of a delete that the trash took: where it was and where the trash keeps it.
struct TTrashedEntry {
    std::string original;
    platform::TTrashedFile trashed;
};

struct TUndoDelete {
    std::vector<TTrashedEntry> trashed;
    QStringList deletedForGood;  // names of the files no trash took
};

struct TUndoRename {
    QString folder;  // ending in "/"
    QString oldName;
    QString newName;
};

// A file filed into another folder: it goes back where it lay, under its old name.
struct TUndoMove {
    std::string from;  // the full paths
    std::string to;
    std::function<void()> undone;  // once it is back: what else the filing did is taken back
};

// Nothing to take back (monostate), or the last delete, rename or filing.
using TUndoStep = std::variant<std::monostate, TUndoDelete, TUndoRename, TUndoMove>;

// What an undo did: the files it brought back or renamed back (full paths) and, when something
// did not go back or went back under another name, the message that says so (mini-HTML).
struct TUndoOutcome {
    QStringList restored;
    QString message;
};

// Takes the step back.
TUndoOutcome UndoStep(const TUndoStep &step);

}  // namespace explorer
