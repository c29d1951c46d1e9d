#include "ocr/page_recognition.h"

#include <algorithm>
#include <map>

#include "ocr/page_forms.h"
#include "ocr/page_prep.h"

namespace ocr {

TPageRecognition::TPageRecognition(TOcrOptions options) : options_(std::move(options)) {}

TPageRecognition::~TPageRecognition() = default;

TOcrPage TPageRecognition::Process(platform::Dib page)
{
    TOcrPage result;
    result.SourceWidth = page.Width();
    result.SourceHeight = page.Height();
    result.Bilevel = IsBilevel(page);
    result.Blank = options_.DropBlank && IsBlankPage(page);
    if (!result.Blank) {
        if (options_.Straighten) MakeUpright(page, result);
        if (options_.Recognise) Read(page, result);
    }
    if (options_.KeepImage) result.Image = std::move(page);
    return result;
}

void TPageRecognition::MakeUpright(platform::Dib &page, TOcrPage &result)
{
    // The orientation engine is made for the page and gone before its words are read: it holds
    // as much as the recogniser (its classifier's templates), and loads in a twentieth of a second.
    if (!orientationMissing_) {
        std::unique_ptr<TOrientationDetector> orientation;
        try {
            orientation = std::make_unique<TOrientationDetector>();
        } catch (const std::exception &) {
            // Without the orientation data pages are only straightened, never turned.
            orientationMissing_ = true;
        }
        if (orientation) {
            result.Turned = orientation->UprightTurn(page);
            orientation.reset();
            if (result.Turned != 0) page = TurnPage(std::move(page), result.Turned);
        }
    }
    page = Straighten(std::move(page), &result.Skew);
}

void TPageRecognition::Read(platform::Dib &page, TOcrPage &result)
{
    if (!recognizer_ && recognizerProblem_.empty()) {
        try {
            recognizer_ = std::make_unique<TRecognizer>(options_.Languages);
        } catch (const std::exception &error) {
            recognizerProblem_ = error.what();
        }
    }
    if (!recognizer_) {
        result.Problem = recognizerProblem_;
        return;
    }
    try {
        double back = 1;
        const platform::Dib reading = ReadingPage(page, &back);
        // A page nobody keeps goes before recognition needs its memory.
        if (!reading.Empty() && !options_.KeepImage) page = platform::Dib();
        result.Words = recognizer_->Recognize(reading.Empty() ? page : reading, back);
        result.Recognised = true;
    } catch (const std::exception &error) {
        result.Problem = error.what();
    }
}

namespace {

// A line whose height lies within these shares of its block's usual line height is of the block's
// print: a line without ascenders or descenders comes to about 0.7, one with a capital and a
// descender where the others have neither to about 1.3.
constexpr double kSamePrintLow = 0.65, kSamePrintHigh = 1.35;

// Recognition may give a word a box that reaches over the next one's first letter ("RÜCKGABEWERTE"
// over the "0" after it). Readers join words whose glyphs touch into one, and the two words are
// then found by neither: a word that runs into the next one on its line ends a little before it.
// Only for words read left to right, and never by more than half of the word.
void KeepWordsApart(const std::vector<TOcrWord> &words, std::vector<pdfwriter::TOcrWord> &placed)
{
    for (std::size_t i = 0; i + 1 < placed.size(); ++i) {
        if (words[i].Line < 0 || words[i].Line != words[i + 1].Line) continue;
        pdfwriter::TOcrWord &word = placed[i];
        const pdfwriter::TOcrWord &next = placed[i + 1];
        const double size = word.FontSize > 0 ? word.FontSize : word.Bottom - word.Top;
        const double end = next.Left - kWordGap * size;
        if (next.Left <= word.Left || word.Right <= end) continue;
        if (end - word.Left >= (word.Right - word.Left) / 2) word.Right = end;
    }
}

// The font size of each line, in pixels. One size for the words of a line, the line's height:
// readers join words into a line only when their sizes agree, and "tem" beside "Paketverwaltung"
// would otherwise differ by half. Likewise readers keep lines in one paragraph only when their sizes
// agree, and a line without descenders is a fifth lower than one with them: the lines of a block
// of the same print take the block's usual height (its median line), so that a word hyphenated at
// a line's end is joined again. A line far from that height (a heading) keeps its own.
std::map<int, double> LineSizes(const std::vector<TOcrWord> &words)
{
    std::map<int, std::pair<int, int>> extents;  // line -> top, bottom
    std::map<int, int> blockOf;
    for (const TOcrWord &word : words) {
        if (word.Line < 0) continue;
        const auto [at, added] = extents.try_emplace(word.Line, word.Top, word.Bottom);
        if (!added) at->second = {std::min(at->second.first, word.Top), std::max(at->second.second, word.Bottom)};
        blockOf.try_emplace(word.Line, word.Block);
    }
    std::map<int, double> sizes;
    std::map<int, std::vector<double>> blocks;  // block -> its lines' heights
    for (const auto &[line, extent] : extents) {
        sizes[line] = extent.second - extent.first;
        if (blockOf[line] >= 0) blocks[blockOf[line]].push_back(sizes[line]);
    }
    std::map<int, double> usual;
    for (auto &[block, heights] : blocks) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        usual[block] = heights[heights.size() / 2];
    }
    for (auto &[line, size] : sizes) {
        const auto block = usual.find(blockOf[line]);
        if (block == usual.end()) continue;
        if (size >= kSamePrintLow * block->second && size <= kSamePrintHigh * block->second) size = block->second;
    }
    return sizes;
}

}  // namespace

std::vector<pdfwriter::TOcrWord> PageWords(const std::vector<TOcrWord> &words, double dpiX, double dpiY,
                                           double left, double top)
{
    const double sx = 72.0 / (dpiX > 0 ? dpiX : 200), sy = 72.0 / (dpiY > 0 ? dpiY : 200);
    const std::map<int, double> sizes = LineSizes(words);
    std::vector<pdfwriter::TOcrWord> placed;
    placed.reserve(words.size());
    for (const TOcrWord &word : words) {
        pdfwriter::TOcrWord out;
        out.Text = word.Text;
        out.Left = left + word.Left * sx;
        out.Right = left + word.Right * sx;
        out.Top = top + word.Top * sy;
        out.Bottom = top + word.Bottom * sy;
        out.Baseline = top + (word.BaselineLeft + word.BaselineRight) / 2 * sy;
        if (out.Baseline > out.Bottom) out.Baseline = out.Bottom;
        if (out.Baseline < out.Top) out.Baseline = out.Bottom;
        if (const auto line = sizes.find(word.Line); line != sizes.end()) out.FontSize = line->second * sy;
        placed.push_back(std::move(out));
    }
    KeepWordsApart(words, placed);
    return placed;
}

}  // namespace ocr
