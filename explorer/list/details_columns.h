#pragma once

// How the "Details" table's columns share the list pane. Every column takes the width it wants
// (the one the user set by hand, else its contents'); numbers and dates (size, date modified,
// document date, amount) never less than their contents, so they are never cut, and no column less
// than its caption. The name takes what the others leave, but not less than a readable width
// (unless the user made it narrower by hand). When they do not fit, a name set wider by hand gives
// way first, down to its readable width; then the columns set wider by hand than their contents
// lose that room (the e-invoice check first, then the document's sender, kind, amount and date,
// the type, the date modified and the size); then, only where that makes the table fit, the text
// columns (the check, the sender, the kind and the type) are cut, each down to its least, and the
// name down to its floor (while the facts' columns show, a shorter width than the readable one).
// Past that the table is wider than the pane and scrolls.
namespace explorer {

struct TDetailsWidths {
    int name = 0, size = 0, modified = 0, type = 0, check = 0;
    int documentDate = 0, sender = 0, kind = 0, amount = 0;  // what the document says of itself
    friend bool operator==(const TDetailsWidths &, const TDetailsWidths &) = default;
};

// The widths for a pane of pane pixels; wanted.name 0: the name fills the pane. least.name is the
// name's readable width, least.modified the date's text; a hidden column is 0 in all three.
// nameFloor: how narrow the name may become beyond that (0: its readable width).
TDetailsWidths FitDetailsWidths(int pane, TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least,
                                int nameFloor = 0);

// The width the columns want side by side: each its wanted width (numbers and dates at least their
// contents'), the name at least its readable width.
int DetailsWidthWanted(TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least);

// Whether the columns of what a document says of itself (given in wanted) have room in the pane
// beside the others: numbers and dates whole, the text columns at their least, the name at
// nameFloor.
bool FactColumnsHaveRoom(int pane, TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least, int nameFloor);

}  // namespace explorer
