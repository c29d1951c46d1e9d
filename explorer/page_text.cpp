/*
 * Finds text on a page's words with German spellings folded, splits a typed query into find terms,
 * hit-tests words and links, and turns points between the page and its shown rotation. FindInWords
 * joins the folded words into one string and keeps, for each character, the word it came from, so
 * a plain indexOf match becomes a range of words. WordAt and LinkAt return the first box that
 * holds the point.
 */
#include "explorer/page_text.h"

#include <QPointF>

#include <algorithm>

namespace explorer {

namespace {

// The folded spellings of the letters that fold to more than one.
struct Fold {
    char16_t letter;
    const char16_t *folded;
};
// Only these letters change length when folded; every other character passes through as it is
// after toLower.
constexpr Fold kFolds[] = {{u'ä', u"ae"}, {u'ö', u"oe"}, {u'ü', u"ue"}, {u'ß', u"ss"}, {u'ẞ', u"ss"}};

bool contains(const foundation::DocRect &r, double x, double y, double slop)
{
    return x >= r.x0 - slop && x <= r.x1 + slop && y >= r.y0 - slop && y <= r.y1 + slop;
}

}  // namespace

QString FoldGerman(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const auto fold = std::find_if(std::begin(kFolds), std::end(kFolds), [&](const Fold &f) { return f.letter == c; });
        if (fold != std::end(kFolds))
            out += QString::fromUtf16(fold->folded);
        else
            out += c;
    }
    return out;
}

std::vector<TTextHit> FindInWords(const foundation::PageWords &page, const QString &query)
{
    // simplified() turns each run of blanks into one, matching the single blank placed between
    // words below.
    const QString needle = FoldGerman(query.simplified());
    std::vector<TTextHit> hits;
    if (needle.isEmpty())
        return hits;
    // The page as one text, words a blank apart, each character knowing its word.
    QString text;
    std::vector<int> wordOf;
    for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
        if (i > 0) {
            text += u' ';
            // The blank counts to the word before it, so wordOf keeps exactly one entry per
            // character of text.
            wordOf.push_back(i - 1);
        }
        const QString word = FoldGerman(QString::fromStdString(page.words[static_cast<std::size_t>(i)].text));
        text += word;
        // The folded length is used: "Straße" folds to "strasse", so it gets 7 entries, not 6.
        wordOf.insert(wordOf.end(), static_cast<std::size_t>(word.size()), i);
    }
    // The next search starts after the whole hit, so hits never overlap: "aa" in "aaa" gives one
    // hit.
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size()))
        hits.push_back({wordOf[static_cast<std::size_t>(at)], wordOf[static_cast<std::size_t>(at + needle.size() - 1)]});
    return hits;
}

QStringList FindTermsOf(const QString &typed)
{
    QStringList terms;
    const auto add = [&](const QString &term) {
        QString t = term.simplified();
        while (t.endsWith(u'*')) t.chop(1);
        // A repeated term is kept once, at its first place.
        if (!t.isEmpty() && !terms.contains(t)) terms << t;
    };
    // Between quotes a phrase, outside them words; an unclosed quote runs to the end.
    const QStringList parts = typed.split(u'"');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i % 2 == 1)
            add(parts[i]);
        else
            for (const QString &word : parts[i].simplified().split(u' ', Qt::SkipEmptyParts)) add(word);
    }
    return terms;
}

int WordAt(const foundation::PageWords &page, double x, double y, double slop)
{
    // The slop widens each box on all four sides; where boxes overlap, the first word in the list
    // wins.
    for (int i = 0; i < static_cast<int>(page.words.size()); ++i)
        if (contains(page.words[static_cast<std::size_t>(i)].box, x, y, slop))
            return i;
    return -1;
}

int LinkAt(const foundation::PageLinks &links, double x, double y)
{
    for (int i = 0; i < static_cast<int>(links.links.size()); ++i)
        if (contains(links.links[static_cast<std::size_t>(i)].box, x, y, 0))
            return i;
    return -1;
}

double ShownWidth(const foundation::PageGeometry &page)
{
    // A quarter turn swaps the sides, so the page's height becomes the shown width.
    return page.rotate == 90 || page.rotate == 270 ? page.height : page.width;
}

QPointF ShownPoint(double x, double y, const foundation::PageGeometry &page)
{
    // A rectangle of zero size is passed, so ShownRect does the rotation and its corner is the
    // turned point.
    const foundation::DocRect r = foundation::ShownRect({x, y, x, y}, page);
    return {r.x0, r.y0};
}

QPointF PagePoint(double sx, double sy, const foundation::PageGeometry &page)
{
    const double w = page.width, h = page.height;
    switch (page.rotate) {
    // On a page 842 points high turned by 90, shown point (100, 50) gives page point (50, 742).
    case 90: return {sy, h - sx};
    case 180: return {w - sx, h - sy};
    case 270: return {w - sy, sx};
    default: return {sx, sy};
    }
}

}  // namespace explorer
