#pragma once

#include "facts/document_facts.h"

#include <QRgb>

#include <optional>

// Where a fact of a document was read, as the preview marks it: its page and its box in points
// from the lower-left corner of the page's visible box (the crop box), y up, before the page's
// rotation, as the index keeps it.
namespace explorer {

struct TFactMark {
    int page = 0;
    double left = 0, bottom = 0, right = 0, top = 0;
};

// The mark of where the fact was read; nullopt when it has no place on a page.
inline std::optional<TFactMark> FactMarkOf(const facts::TFact &fact)
{
    if (fact.page < 1 || !fact.box) return std::nullopt;
    return TFactMark{fact.page, fact.box->left, fact.box->bottom, fact.box->right, fact.box->top};
}

// The mark's colour, multiplied over the page: green, apart from the find's and the selection's.
inline constexpr QRgb kFactMarkColour = qRgb(120, 220, 120);

}  // namespace explorer
