#pragma once

// How the "Details" table's columns share the list pane: every column at the width it wants (the
// one the user set by hand, else its contents'), the name taking what the others leave (or less,
// when the user made it narrower by hand). When they do not fit, the name is cut first (its text
// ends in an ellipsis), down to the least a name may have; then the other columns lose the room
// beyond their contents (the e-invoice check first, then the document's sender, kind, amount and
// date, each down to its least); then the type and last the
// size are cut. The date is never cut below its text. Past that the table is wider than the pane
// and scrolls.
namespace explorer {

struct TDetailsWidths {
    int name = 0, size = 0, modified = 0, type = 0, check = 0;
    int documentDate = 0, sender = 0, kind = 0, amount = 0;  // what the document says of itself
    friend bool operator==(const TDetailsWidths &, const TDetailsWidths &) = default;
};

// The widths for a pane of pane pixels; wanted.name 0: the name fills the pane.
TDetailsWidths FitDetailsWidths(int pane, TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least);

}  // namespace explorer
