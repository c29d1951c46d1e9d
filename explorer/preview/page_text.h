#pragma once

#include "foundation/document_protocol.h"
#include "search/index/search_query.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

// What the preview finds, selects and follows on a page, from the words and links the render
// server read of it. Points are the page's own (unrotated, origin top-left, y down).
namespace explorer {

// The text with each word folded as the search index folds it (case, accents, ä/ae/a, ß/ss,
// ligatures), what stands between words kept and blanks as one: two finds that fold alike find
// the same ("Mühle", "Muehle" and "MUHLE" all give "muhle").
QString FoldGerman(const QString &text);

// One hit of a find: the words it covers, first to last in reading order.
struct TTextHit {
    int first = 0, last = 0;
    bool operator==(const TTextHit &) const = default;
};

// Every place on the page where one of the terms stands (as the search's parser read them from a
// query), matched as the search matches them (the index's tokenizer): a word at a word's
// beginning, from four letters on inside one, a "phrase" as its words in a row, amounts and IBANs
// with or without their separators. In reading order, each place once; a hit spans lines, and a
// word broken at a line's end is one word.
std::vector<TTextHit> FindInWords(const foundation::PageWords &page, const std::vector<search::TQueryTerm> &terms);

// The word whose box holds the point (slop points around it count too); -1 when none.
int WordAt(const foundation::PageWords &page, double x, double y, double slop = 1.0);
// The link whose box holds the point; -1 when none.
int LinkAt(const foundation::PageLinks &links, double x, double y);

// The shown page's point (as the page image shows it, before any turn on screen) of a point of the
// page, and back.
QPointF ShownPoint(double x, double y, const foundation::PageGeometry &page);
QPointF PagePoint(double sx, double sy, const foundation::PageGeometry &page);
// The shown page's width in points.
double ShownWidth(const foundation::PageGeometry &page);

}  // namespace explorer
