#include "facts/fact_lines.h"

#include "facts/folded_words.h"
#include "text/tokenizer.h"

#include <algorithm>
#include <string_view>

namespace facts {

namespace {

const TFoldedWords kSalutations{"sehr geehrte", "guten tag", "liebe ", "lieber "};
// "Grüßen" is cut at the "ß" an OCR may read as "B".
const TFoldedWords kClosings{"freundlichen gr", "freundliche gr", "freundlichem gr", "besten gr",
                             "beste gr",        "viele gr",       "herzliche gr",    "hochachtungsvoll"};

bool punctuation(char c) {
    return c == ':' || c == '.' || c == ',' || c == ';' || c == '(' || c == ')' || c == '"' || c == '\'' || c == '*' || c == '/';
}

void grow(std::optional<TFactBox> &into, const TFactBox &box) {
    if (!into) {
        into = box;
        return;
    }
    into->left = std::min(into->left, box.left);
    into->bottom = std::min(into->bottom, box.bottom);
    into->right = std::max(into->right, box.right);
    into->top = std::max(into->top, box.top);
}

}  // namespace

std::string KeyOf(const std::string &word) {
    std::size_t b = 0, e = word.size();
    while (b < e && punctuation(word[b]))
        ++b;
    while (e > b && punctuation(word[e - 1]))
        --e;
    return text::FoldedText(std::string_view(word).substr(b, e - b));
}

bool OpensLetter(const TFactLine &line) {
    return kSalutations.Opens(line.lower) || line.lower.find("sehr geehrte") != std::string::npos;
}

bool ClosesLetter(const TFactLine &line) {
    return kClosings.Opens(line.lower) || line.lower.find("mit freundlichen gr") != std::string::npos;
}

bool SideBySide(const TFactBox &a, const TFactBox &b) { return a.left < b.right && b.left < a.right; }

std::vector<bool> FooterLines(const std::vector<TFactLine> &lines) {
    constexpr int kFooterLines = 3, kPageLines = 6;
    std::vector<bool> footer(lines.size(), false);
    for (std::size_t first = 0; first < lines.size();) {
        std::size_t end = first;
        while (end < lines.size() && lines[end].page == lines[first].page)
            ++end;
        if (end - first >= kPageLines)
            for (std::size_t at = end - kFooterLines; at < end; ++at)
                footer[at] = true;
        first = end;
    }
    return footer;
}

std::optional<TWordAt> NeighbourOnRow(const std::vector<TFactLine> &lines, std::size_t at, const TFactBox &box, bool toRight) {
    // A block of labels and its block of values lie near each other in reading order; looking no
    // further keeps a page of thousands of lines linear.
    constexpr std::size_t kNearLines = 60;
    std::optional<TWordAt> best;
    double bestGap = 0;
    const double height = box.top - box.bottom;
    for (std::size_t l = at > kNearLines ? at - kNearLines : 0; l < lines.size() && l <= at + kNearLines; ++l) {
        if (l == at || lines[l].page != lines[at].page)
            continue;
        for (std::size_t w = 0; w < lines[l].words.size(); ++w) {
            const std::optional<TFactBox> &other = lines[l].words[w]->box;
            if (!other)
                continue;
            const double overlap = std::min(box.top, other->top) - std::max(box.bottom, other->bottom);
            if (overlap < 0.5 * std::min(height, other->top - other->bottom))
                continue;
            // Right of the box's middle (a long label may run into its value's column), nearest first.
            const double middle = (box.left + box.right) / 2;
            const double gap = toRight ? other->left - middle : middle - other->right;
            if (gap <= 0 || (best && gap >= bestGap))
                continue;
            best = TWordAt{l, w};
            bestGap = gap;
        }
    }
    return best;
}

std::vector<TFactLine> LinesOf(const std::vector<TFactPage> &pages) {
    std::vector<TFactLine> out;
    for (const TFactPage &page : pages) {
        int lastLine = 0;
        bool open = false;
        int index = 0;
        for (const TFactWord &w : page.words) {
            if (!open || w.line != lastLine) {
                out.push_back({});
                out.back().page = page.page;
                out.back().index = index++;
                lastLine = w.line;
                open = true;
            }
            TFactLine &l = out.back();
            if (!l.text.empty()) {
                l.text += ' ';
                l.lower += ' ';
            }
            l.words.push_back(&w);
            l.at.push_back(l.text.size());
            l.lowerAt.push_back(l.lower.size());
            l.text += w.text;
            l.lower += text::FoldedText(w.text);
            l.keys.push_back(KeyOf(w.text));
        }
    }
    return out;
}

std::size_t TFactLine::WordAt(std::size_t pos) const {
    const auto it = std::upper_bound(lowerAt.begin(), lowerAt.end(), pos);
    return it == lowerAt.begin() ? 0 : static_cast<std::size_t>(it - lowerAt.begin()) - 1;
}

std::optional<TFactBox> TFactLine::BoxOfWords(std::size_t first, std::size_t last) const {
    std::optional<TFactBox> box;
    for (std::size_t i = first; i <= last && i < words.size(); ++i) {
        if (!words[i]->box)
            return std::nullopt;
        grow(box, *words[i]->box);
    }
    return box;
}

std::optional<TFactBox> TFactLine::BoxOf(std::size_t begin, std::size_t end, bool inLower) const {
    const std::vector<std::size_t> &starts = inLower ? lowerAt : at;
    if (starts.empty() || end <= begin)
        return std::nullopt;
    const auto index = [&](std::size_t pos) {
        const auto it = std::upper_bound(starts.begin(), starts.end(), pos);
        return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
    };
    return BoxOfWords(index(begin), index(end - 1));
}

}  // namespace facts
