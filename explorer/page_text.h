#pragma once

#include "foundation/document_protocol.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

// What the preview finds, selects and follows on a page, from the words and links the render
// server read of it. Points are the page's own (unrotated, origin top-left, y down).
namespace explorer {

// Case and the German spellings folded together: "Straße", "STRASSE" and "strasse" match, and so
// do "Müller" and "Mueller".
QString FoldGerman(const QString &text);

// One hit of a find: the words it covers, first to last in reading order.
struct TTextHit {
    int first = 0, last = 0;
    bool operator==(const TTextHit &) const = default;
};

// Every place the query (folded, blanks between words as one) stands on the page, in reading
// order; a hit may begin or end inside a word and spans lines.
std::vector<TTextHit> FindInWords(const foundation::PageWords &page, const QString &query);

// What the preview looks for when the search field's query is shown on a page: each word, a
// phrase in double quotes as one, a trailing "*" dropped (the find matches inside words anyway).
QStringList FindTermsOf(const QString &typed);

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
