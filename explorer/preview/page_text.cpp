/*
 * Helpers the preview uses to find, hit-test and convert points on a PDF page, working from the
 * word and link lists the render server sends. FindInWords joins the page's words into one text
 * and tokenizes it as the search index does. It then maps each term match back to word indices.
 * WordAt and LinkAt scan boxes in list order. ShownPoint and PagePoint convert between the page's
 * unrotated points and the page as shown with its rotation.
 */
#include "explorer/preview/page_text.h"

#include "search/index/term_matches.h"
#include "text/tokenizer.h"

#include <QPointF>

#include <algorithm>
#include <utility>

namespace explorer {

namespace {

bool contains(const foundation::DocRect &r, double x, double y, double slop)
{
    // Boxes are taken with x0 <= x1 and y0 <= y1; slop widens them on all four sides.
    return x >= r.x0 - slop && x <= r.x1 + slop && y >= r.y0 - slop && y <= r.y1 + slop;
}

}  // namespace

QString FoldGerman(const QString &text)
{
    const std::string source = text.simplified().toStdString();
    std::string out;
    std::size_t at = 0;
    for (const text::TToken &word : text::Tokenize(source).words) {
        // Copies the text between tokens unchanged and replaces each token with its folded text,
        // so punctuation and the single blanks left by simplified() survive.
        out.append(source, at, word.begin - at);
        out += word.text;
        at = word.end;
    }
    out.append(source, at);
    return QString::fromStdString(out);
}

std::vector<TTextHit> FindInWords(const foundation::PageWords &page, const std::vector<search::TQueryTerm> &terms)
{
    std::vector<TTextHit> hits;
    if (terms.empty() || page.words.empty())
        return hits;
    // The page as the text a copy of it gives, each word knowing where it starts.
    std::vector<std::size_t> starts;
    // starts receives the text offset where each word begins, in word order; wordAt below relies
    // on that order for its binary search.
    const std::string text = foundation::WordsText(page, 0, page.words.size() - 1, &starts, foundation::JoinedBreaks::Marked);
    const text::TTokenized tokens = text::Tokenize(text);
    const auto wordAt = [&](std::size_t offset) {
        // The last word starting at or before offset: with starts {0, 6, 12}, offset 8 gives word
        // 1.
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    };
    for (const search::TQueryTerm &term : terms)
        for (const search::TWordRange &match : search::TermMatches(tokens, term))
            hits.push_back({wordAt(tokens.words[match.first].begin), wordAt(tokens.words[match.last].end - 1)});
    std::sort(hits.begin(), hits.end(), [](const TTextHit &a, const TTextHit &b) {
        return std::pair(a.first, a.last) < std::pair(b.first, b.last);
    });
    // Sorting puts equal hits from different terms next to each other, so unique keeps each place
    // once.
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    return hits;
}

int WordAt(const foundation::PageWords &page, double x, double y, double slop)
{
    // Where boxes overlap, the first word in list order wins.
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
    return page.rotate == 90 || page.rotate == 270 ? page.height : page.width;
}

QPointF ShownPoint(double x, double y, const foundation::PageGeometry &page)
{
    const foundation::DocRect r = foundation::ShownRect({x, y, x, y}, page);
    return {r.x0, r.y0};
}

QPointF PagePoint(double sx, double sy, const foundation::PageGeometry &page)
{
    const double w = page.width, h = page.height;
    switch (page.rotate) {
    // Width and height are the unrotated page's. For 90 degrees, shown point (0, 0) maps to page
    // point (0, h).
    case 90: return {sy, h - sx};
    case 180: return {w - sx, h - sy};
    case 270: return {w - sy, sx};
    default: return {sx, sy};
    }
}

}  // namespace explorer
