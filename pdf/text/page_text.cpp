#include "pdf/text/page_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "pdf/text/line_end_hyphens.h"
#include "platform/utf8.h"

namespace pdf {

namespace {

// The thresholds, in ems of the run's font size.
// A gap along the baseline wider than this ends a word: kerning stays well below it, the
// narrowest word spaces (about a quarter em) above.
constexpr double kWordGap = 1.0 / 6;
// Pieces may overlap by this much (a kerned pair drawn as two strings, a logo's letter pulled back
// under the one before) and still join.
constexpr double kOverlap = 0.6;
// Letters raised or lowered by less than this (a logo's, a lowered "E") stay in their word.
constexpr double kBaselineShift = 0.25;
// Baselines closer than this are one line.
constexpr double kSameLine = 0.5;
// Ascent and descent for a font that gives none (both 0, as some TeX output has), so that its
// words still have a height to mark and to hit.
constexpr double kDefaultAscent = 0.95;
constexpr double kDefaultDescent = 0.35;

struct Vec {
    double x = 0, y = 0;
};
Vec minus(const TPDFPoint &a, const TPDFPoint &b) { return {a.x - b.x, a.y - b.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double length(Vec v) { return std::hypot(v.x, v.y); }
TPDFPoint moved(const TPDFPoint &p, Vec v, double by) { return {p.x + v.x * by, p.y + v.y * by}; }

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

// A run as the words see it: its text without control characters, its corners (with a height
// even where its font gives none) and its direction.
struct Piece {
    std::string text;
    bool blankBefore = false, blankAfter = false;
    TPDFPoint corners[4];  // bottom-left, bottom-right, top-right, top-left
    Vec dir{1, 0};
    double size = 1;
};

Piece pieceOf(const TPDFFunnelRun &run) {
    Piece piece;
    for (const char c : run.text)
        if (static_cast<unsigned char>(c) >= 0x20 || isBlank(static_cast<unsigned char>(c)))
            piece.text += c;
    piece.size = run.size > 0 && std::isfinite(run.size) ? run.size : 1;
    const Vec along = minus(run.bottomRight, run.bottomLeft), up = minus(run.topLeft, run.bottomLeft);
    if (length(along) > 0)
        piece.dir = {along.x / length(along), along.y / length(along)};
    else if (length(up) > 0)
        piece.dir = {up.y / length(up), -up.x / length(up)};
    piece.corners[0] = run.bottomLeft;
    piece.corners[1] = run.bottomRight;
    piece.corners[2] = run.topRight;
    piece.corners[3] = run.topLeft;
    if (!(length(up) > 0)) {
        const Vec normal{-piece.dir.y, piece.dir.x};
        piece.corners[0] = moved(run.bottomLeft, normal, -kDefaultDescent * piece.size);
        piece.corners[1] = moved(run.bottomRight, normal, -kDefaultDescent * piece.size);
        piece.corners[2] = moved(run.bottomRight, normal, kDefaultAscent * piece.size);
        piece.corners[3] = moved(run.bottomLeft, normal, kDefaultAscent * piece.size);
    }
    return piece;
}

bool outside(const Piece &piece, const TPageBox &box) {
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const TPDFPoint &p : piece.corners) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return maxX < box.x1 || minX > box.x2 || maxY < box.y1 || minY > box.y2;
}

struct Word {
    TPDFTextWord word;
    TPDFPoint start, end;  // along the bottom edge
    Vec dir;
    double size = 0;
};

// Whether a piece starting at start continues word: the same direction, about the same baseline,
// and not further on than a kerning gap.
bool continues(const Word &word, const TPDFPoint &start, Vec dir, double size) {
    const Vec gap = minus(start, word.end);
    const double along = dot(gap, word.dir);
    return dot(dir, word.dir) > 0.99 && std::fabs(cross(word.dir, gap)) < kBaselineShift * size &&
           along > -kOverlap * size && along < kWordGap * size;
}

std::vector<Word> wordsOf(const std::vector<TPDFFunnelRun> &runs, const TPageBox &visible) {
    std::vector<Word> words;
    bool open = false;  // the last word may go on
    for (const TPDFFunnelRun &run : runs) {
        const Piece piece = pieceOf(run);
        const auto first = std::find_if(piece.text.begin(), piece.text.end(), [](char c) { return !isBlank(static_cast<unsigned char>(c)); });
        const auto last = std::find_if(piece.text.rbegin(), piece.text.rend(), [](char c) { return !isBlank(static_cast<unsigned char>(c)); }).base();
        if (first >= last) {
            open = false;  // a blank alone ends the word
            continue;
        }
        if (outside(piece, visible))
            continue;
        const bool blankBefore = first != piece.text.begin(), blankAfter = last != piece.text.end();
        if (!(open && !run.afterWordBreak && !blankBefore && words.back().word.annotation == run.annotation &&
              continues(words.back(), piece.corners[0], piece.dir, piece.size))) {
            Word word;
            word.word.annotation = run.annotation;
            word.word.left = word.word.bottom = std::numeric_limits<double>::max();
            word.word.right = word.word.top = std::numeric_limits<double>::lowest();
            word.start = piece.corners[0];
            word.dir = piece.dir;
            word.size = piece.size;
            words.push_back(std::move(word));
        }
        Word &word = words.back();
        word.word.text.append(first, last);
        for (const TPDFPoint &p : piece.corners) {
            word.word.left = std::min(word.word.left, p.x);
            word.word.bottom = std::min(word.word.bottom, p.y);
            word.word.right = std::max(word.word.right, p.x);
            word.word.top = std::max(word.word.top, p.y);
        }
        word.end = piece.corners[1];
        word.size = std::max(word.size, piece.size);
        open = !blankAfter;
    }
    return words;
}

// Lines in the order their first word came, words in a line by their place along it.
std::vector<TPDFTextWord> inReadingOrder(std::vector<Word> words) {
    std::vector<std::pair<int, Word *>> lines;
    int line = -1;
    const Word *previous = nullptr;
    for (Word &word : words) {
        const bool same = previous && dot(word.dir, previous->dir) > 0.99 &&
                          std::fabs(cross(previous->dir, minus(word.start, previous->start))) <
                              kSameLine * std::max(word.size, previous->size);
        if (!same)
            ++line;
        lines.emplace_back(line, &word);
        previous = &word;
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return dot({a.second->start.x, a.second->start.y}, a.second->dir) <
               dot({b.second->start.x, b.second->start.y}, b.second->dir);
    });
    std::vector<TPDFTextWord> out;
    out.reserve(lines.size());
    for (auto &[number, word] : lines) {
        word->word.line = number;
        out.push_back(std::move(word->word));
    }
    return out;
}

}  // namespace

std::vector<TPDFTextWord> WordsOfRuns(const std::vector<TPDFFunnelRun> &runs, const TPageBox &visible) {
    std::vector<TPDFTextWord> words = inReadingOrder(wordsOf(runs, visible));
    JoinLineEndHyphens(words);
    return words;
}

std::vector<TPDFTextWord> ReadWordsOfPage(TSmartPDFDocument &document, const TPDFIndRef &page, std::string &error,
                                          TPageBox *visible) {
    TPDFRenderer renderer;
    TPDFFunnelTarget target;
    // Word by word: the funnel's own joining would put a blank inside a logo's word.
    target.TextFunnel().SeparateRuns = true;
    document.RenderPage(renderer, target, page, error);
    if (visible)
        *visible = target.VisibleBox();
    return WordsOfRuns(target.TextFunnel().Runs(), target.VisibleBox());
}

std::string TextOfWords(const std::vector<TPDFTextWord> &words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += words[i - 1].joinsNext ? platform::utf8::kJoinedBreakText
                                          : std::string_view(words[i].line == words[i - 1].line ? " " : "\n");
        out += words[i].text;
    }
    return out;
}

}  // namespace pdf
