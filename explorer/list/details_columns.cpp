#include "explorer/list/details_columns.h"

#include <algorithm>

namespace explorer {

TDetailsWidths FitDetailsWidths(int pane, TDetailsWidths wanted, TDetailsWidths content, TDetailsWidths least)
{
    TDetailsWidths w = wanted;
    least.modified = std::max(least.modified, content.modified);
    w.modified = std::max(w.modified, least.modified);
    const int facts = w.documentDate + w.sender + w.kind + w.amount;
    const int left = pane - w.size - w.modified - w.type - w.check - facts;
    w.name = std::max(least.name, wanted.name > 0 ? std::min(wanted.name, left) : left);
    int over = w.name + w.size + w.modified + w.type + w.check + facts - pane;
    // Each step cuts one column down to a floor, as far as the table is still too wide.
    const auto cut = [&over](int &width, int floor) {
        const int by = std::clamp(width - floor, 0, std::max(over, 0));
        width -= by;
        over -= by;
    };
    // The check, an e-invoice's only, gives way first.
    cut(w.check, least.check);
    cut(w.sender, least.sender);
    cut(w.kind, least.kind);
    cut(w.amount, least.amount);
    cut(w.documentDate, least.documentDate);
    cut(w.size, content.size);
    cut(w.type, content.type);
    cut(w.modified, least.modified);
    cut(w.type, least.type);
    cut(w.size, least.size);
    return w;
}

}  // namespace explorer
