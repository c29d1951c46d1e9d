#include "explorer/list/details_columns.h"

#include <algorithm>

namespace explorer {

namespace {

// What the columns want, numbers and dates at least as wide as their texts.
TDetailsWidths whole(TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least) {
    TDetailsWidths w = wanted;
    w.size = std::max(w.size, content.size);
    w.modified = std::max({w.modified, content.modified, least.modified});
    w.documentDate = std::max(w.documentDate, content.documentDate);
    w.amount = std::max(w.amount, content.amount);
    return w;
}

int othersThanName(const TDetailsWidths &w) {
    return w.size + w.modified + w.type + w.check + w.documentDate + w.sender + w.kind + w.amount;
}

// A name made narrower by hand than the readable width stays as the user made it.
int readableName(const TDetailsWidths &wanted, const TDetailsWidths &least) {
    return wanted.name > 0 ? std::min(wanted.name, least.name) : least.name;
}

}  // namespace

TDetailsWidths FitDetailsWidths(int pane, TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least, int nameFloor) {
    TDetailsWidths w = whole(wanted, content, least);
    const int readable = readableName(wanted, least);
    const int floor = std::min(readable, nameFloor > 0 ? nameFloor : readable);
    w.name = wanted.name > 0 ? wanted.name : std::max(readable, pane - othersThanName(w));
    int over = w.name + othersThanName(w) - pane;
    // Each step cuts one column down to a floor, as far as the table is still too wide.
    const auto cut = [&over](int &width, int floor) {
        const int by = std::clamp(width - floor, 0, std::max(over, 0));
        width -= by;
        over -= by;
    };
    cut(w.name, readable);
    cut(w.check, content.check);
    cut(w.sender, content.sender);
    cut(w.kind, content.kind);
    cut(w.amount, content.amount);
    cut(w.documentDate, content.documentDate);
    cut(w.type, content.type);
    cut(w.modified, std::max(content.modified, least.modified));
    cut(w.size, content.size);
    // Cut text helps only when the table then fits; else it stays whole and the table scrolls. The
    // name below its readable width (where the facts' columns show) shares the cut with the texts.
    const auto room = [](int width, int floor) { return std::max(width - floor, 0); };
    if (over > 0 && room(w.check, least.check) + room(w.sender, least.sender) + room(w.kind, least.kind) +
                            room(w.type, least.type) + room(w.name, floor) >=
                        over) {
        cut(w.name, (readable + floor) / 2);
        cut(w.check, least.check);
        cut(w.sender, least.sender);
        cut(w.kind, least.kind);
        cut(w.type, least.type);
        cut(w.name, floor);
    }
    return w;
}

int DetailsWidthWanted(TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least) {
    const TDetailsWidths w = whole(wanted, content, least);
    return std::max(w.name, readableName(wanted, least)) + othersThanName(w);
}

bool FactColumnsHaveRoom(int pane, TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least, int nameFloor) {
    TDetailsWidths w = whole(wanted, content, least);
    // The texts at their least, numbers and dates whole, the name at its floor.
    w.type = std::min(w.type, least.type);
    w.check = std::min(w.check, least.check);
    w.sender = std::min(w.sender, least.sender);
    w.kind = std::min(w.kind, least.kind);
    return std::min(readableName(wanted, least), nameFloor) + othersThanName(w) <= pane;
}

}  // namespace explorer
