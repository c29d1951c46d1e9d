#include "ocr/upright_words.h"

#include <cmath>

namespace ocr {

namespace {

struct TPoint {
    double x = 0, y = 0;
};

// Clockwise on a view whose y runs downwards.
TPoint Turned(TPoint p, double degrees)
{
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Undoes what recognition did to the picture: the straightening (a turn by the skew about the
// centre of the turned picture, its size kept), then the quarter turn.
class TBackToPage {
public:
    TBackToPage(double width, double height, int turned, double skew)
        : width_(width), height_(height), quarter_(((turned / 90) % 4 + 4) % 4), skew_(skew)
    {
        const bool swap = quarter_ % 2 == 1;
        centre_ = {(swap ? height : width) / 2, (swap ? width : height) / 2};
    }
    TPoint operator()(TPoint q) const
    {
        const TPoint r = Turned({q.x - centre_.x, q.y - centre_.y}, -skew_);
        const TPoint u{r.x + centre_.x, r.y + centre_.y};
        switch (quarter_) {
        case 1: return {u.y, height_ - u.x};
        case 2: return {width_ - u.x, height_ - u.y};
        case 3: return {width_ - u.y, u.x};
        default: return u;
        }
    }

private:
    double width_, height_;
    int quarter_;
    double skew_;
    TPoint centre_;
};

}  // namespace

namespace {

// The words in points of the page whose picture is width x height pixels, turned back by
// quarterTurn (degrees clockwise) and the skew.
std::vector<pdfwriter::TOcrWord> TakenBack(const TOcrPage &page, double dpi, double width, double height,
                                           int quarterTurn)
{
    std::vector<pdfwriter::TOcrWord> words = PageWords(page.Words, dpi, dpi);
    if (quarterTurn % 360 == 0 && page.Skew == 0) return words;
    const double points = 72.0 / (dpi > 0 ? dpi : 200);
    const TBackToPage back(width * points, height * points, quarterTurn, page.Skew);
    // Every word of the page runs the same way: along the recognised picture's x axis, taken back.
    // Only the quarter turn goes into the layer; the skew, a few degrees, is left out: readers
    // (Poppler's text output, our own index) split slanted lines into fragments, while a word kept
    // level about its own middle stays within a fraction of a letter's height of the picture's.
    const TPoint origin = back({0, 0}), along = back({1, 0});
    const double slant = std::atan2(along.y - origin.y, along.x - origin.x) * 180.0 / M_PI;
    const double angle = std::fmod(std::round(slant / 90.0) * 90.0 + 360.0, 360.0);
    for (pdfwriter::TOcrWord &word : words) {
        const double middleY = (word.Top + word.Bottom) / 2, halfWidth = (word.Right - word.Left) / 2;
        // The word's middle on the page, seen from the word's own (quarter-turned) frame.
        const TPoint middle = Turned(back({(word.Left + word.Right) / 2, middleY}), -angle);
        word.Top = middle.y - (middleY - word.Top);
        word.Bottom = middle.y + (word.Bottom - middleY);
        word.Baseline = middle.y + (word.Baseline - middleY);
        word.Left = middle.x - halfWidth;
        word.Right = middle.x + halfWidth;
        word.Angle = angle;
    }
    return words;
}

}  // namespace

std::vector<pdfwriter::TOcrWord> WordsOnPageAsItStands(const TOcrPage &page, double dpi)
{
    return TakenBack(page, dpi, page.SourceWidth, page.SourceHeight, page.Turned);
}

std::vector<pdfwriter::TOcrWord> WordsOnTurnedPage(const TOcrPage &page, double dpi)
{
    const bool sideways = ((page.Turned / 90) % 2 + 2) % 2 == 1;
    return TakenBack(page, dpi, sideways ? page.SourceHeight : page.SourceWidth,
                     sideways ? page.SourceWidth : page.SourceHeight, 0);
}

}  // namespace ocr
