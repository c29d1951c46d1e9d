#include "renderserver/page_words.h"

#include "pdf/render/pdf_renderer.h"
#include "pdf/render/paint/render_output.h"
#include "pdf/render/targets/render_target.h"
#include "renderserver/document_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace renderserver {

namespace {

// A gap along the baseline wider than this many ems ends a word: kerning stays well below it,
// the narrowest word spaces (about a quarter em) above.
constexpr double kWordGap = 1.0 / 6;
// Pieces may overlap by this much (a kerned pair drawn as two strings) and still join.
constexpr double kOverlap = 0.6;
// Baselines closer than this many ems are one line.
constexpr double kSameLine = 0.5;
// Ascent and descent in thousandths of the em for a font that gives none.
constexpr double kDefaultAscent = 950;
constexpr double kDefaultDescent = -350;

struct Vec {
    double x = 0, y = 0;
};
Vec minus(const pdf::TPDFPoint &a, const pdf::TPDFPoint &b) { return {a.x - b.x, a.y - b.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

struct Word {
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest(), maxY = std::numeric_limits<double>::lowest();
    std::string text;
    pdf::TPDFPoint start, end;  // along the bottom edge
    Vec dir{1, 0};
    double size = 0;

    void take(const pdf::TPDFPoint &p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
};

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

// Collects the shown strings as words; nothing is painted.
class WordsOutput final : public pdf::TPDFRenderOutput {
public:
    bool ImagesAtDeviceSize() const override { return false; }
    bool WantsTextRuns() const override { return true; }
    bool WantsWordRuns() const override { return true; }
    void ShowGlyphs(const pdf::TPDFGlyphRun &glyphs, const pdf::TPDFGraphicsState &) override {
        for (const pdf::TPDFTextRun &run : glyphs.texts)
            add(run);
    }
    void EndText(const pdf::TPDFGraphicsState &) override {}

    std::vector<Word> words;

private:
    void add(const pdf::TPDFTextRun &run) {
        std::string text;
        for (const char c : run.text)
            if (static_cast<unsigned char>(c) >= 0x20 || isBlank(static_cast<unsigned char>(c)))
                text += c;
        const bool blankBefore = !text.empty() && isBlank(static_cast<unsigned char>(text.front()));
        const bool blankAfter = !text.empty() && isBlank(static_cast<unsigned char>(text.back()));
        const auto first = std::find_if(text.begin(), text.end(), [](char c) { return !isBlank(static_cast<unsigned char>(c)); });
        const auto last = std::find_if(text.rbegin(), text.rend(), [](char c) { return !isBlank(static_cast<unsigned char>(c)); }).base();
        if (first >= last) {
            open_ = false;  // a blank alone ends the word
            return;
        }
        // A font that states no ascent and descent (both 0, as some TeX output has) gets the
        // usual ones, so that its words still have a height to mark and to hit.
        const bool flat = !(run.height > 0);
        const double bottom = flat ? run.bottom + kDefaultDescent : run.bottom;
        const double height = flat ? kDefaultAscent - kDefaultDescent : run.height;
        const pdf::TPDFMatrix &m = run.matrix;
        const pdf::TPDFPoint bl = pdf::TransformPoint(m, {run.offset, bottom});
        const pdf::TPDFPoint br = pdf::TransformPoint(m, {run.offset + run.width, bottom});
        const pdf::TPDFPoint tr = pdf::TransformPoint(m, {run.offset + run.width, bottom + height});
        const pdf::TPDFPoint tl = pdf::TransformPoint(m, {run.offset, bottom + height});
        const double length = std::hypot(m.a, m.b);
        const Vec dir = length > 0 ? Vec{m.a / length, m.b / length} : Vec{1, 0};
        const double size = run.fontSize > 0 && std::isfinite(run.fontSize) ? run.fontSize : 1;
        if (!(open_ && run.joinable && !blankBefore && continues(words.back(), bl, dir, size))) {
            Word word;
            word.start = bl;
            word.dir = dir;
            word.size = size;
            words.push_back(std::move(word));
        }
        Word &word = words.back();
        word.text.append(first, last);
        for (const pdf::TPDFPoint &p : {bl, br, tr, tl})
            word.take(p);
        word.end = br;
        word.size = std::max(word.size, size);
        open_ = !blankAfter;
    }

    static bool continues(const Word &word, const pdf::TPDFPoint &start, Vec dir, double size) {
        const Vec gap = minus(start, word.end);
        const double along = dot(gap, word.dir);
        return dot(dir, word.dir) > 0.99 && std::fabs(cross(word.dir, gap)) < 0.25 * size && along > -kOverlap * size &&
               along < kWordGap * size;
    }

    bool open_ = false;
};

class WordsTarget final : public pdf::TPDFRenderTarget {
public:
    bool Prepare(const pdf::TPDFPageSetup &page, pdf::TPDFPageFrame &frame, pdf::TRenderProblem &) override {
        pdf::TPDFPageSetup points = page;
        points.dpi = 72;
        pdf::PrepareUnpaintedFrame(points, frame);
        return true;
    }
    pdf::TPDFRenderOutput *Begin(const pdf::TPDFPageFrame &, pdf::TRenderProblem &) override { return &output; }
    void End(bool) override {}

    WordsOutput output;
};

// Lines in the order their first word came, words in a line by their place along it.
std::vector<std::pair<int, const Word *>> readingOrder(const std::vector<Word> &words) {
    std::vector<std::pair<int, const Word *>> lines;
    int line = -1;
    const Word *previous = nullptr;
    for (const Word &word : words) {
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
    return lines;
}

}  // namespace

foundation::PageWords ReadPageWords(pdf::TSmartPDFDocument &document, int page, std::string &error) {
    foundation::PageWords result;
    result.page = page;
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    const PageOf found = FindPage(document, page);
    const pdf::TPDFIndRef *ref = found.dict ? document.GetPageRef(page) : nullptr;
    if (!ref) {
        error = "Seite " + std::to_string(page) + " gibt es in der PDF-Datei nicht.";
        return result;
    }
    result.geometry = found.geometry;
    pdf::TPDFRenderer renderer;
    WordsTarget target;
    document.RenderPage(renderer, target, *ref, error);
    for (const auto &[line, word] : readingOrder(target.output.words))
        result.words.push_back(
            {RectOnPage(found.box, word->minX, word->minY, word->maxX, word->maxY), line, word->text});
    return result;
}

}  // namespace renderserver
