#include "facts/folder_model.h"

#include "text/tokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace facts {

namespace {

// A sender or a kind says as much as this many words. A document has a few hundred distinct words,
// most of them alike across folders (addresses, greetings, terms of payment): without the weight
// they outvote the letterhead; words that do tell folders apart (a tree by year or by subject)
// still outweigh it together.
constexpr std::uint32_t kFactWeight = 20;
// Additive smoothing: a word a folder never saw costs it, but does not rule it out.
constexpr double kSmoothing = 0.5;
// 2: words as the index's tokenizer folds them (a model of version 1 is trained anew).
constexpr std::string_view kHeader = "orvik-filing-model 2";
// What one document may add to the saved model at most: its words (each with its folder and
// count on a line) and its facts, so that a document of a megabyte of words grows it by a few KB.
constexpr std::size_t kDocumentBytes = 4096, kWordCost = 8;
constexpr std::size_t kShortestWord = 3, kLongestWord = 40;

// Letters and digits only, folded: "Stadtwerke München GmbH" and "STADTWERKE MUENCHEN GMBH."
// are one sender; no longer than a fact is kept.
std::string folded(std::string_view text) {
    std::string out;
    for (const text::TToken &w : text::Tokenize(text).words)
        if (out.size() + w.text.size() <= kLongestFact)
            out += w.text;
    return out;
}

std::uint32_t weightOf(const std::string &token) { return token.find(':') == std::string::npos ? 1 : kFactWeight; }

// Folder names come from the file system: the line format keeps tab, line break and backslash
// out of them.
std::string escaped(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size())
            return std::nullopt;
        if (s[i] == '\\')
            out += '\\';
        else if (s[i] == 't')
            out += '\t';
        else if (s[i] == 'n')
            out += '\n';
        else
            return std::nullopt;
    }
    return out;
}

template <typename T>
bool number(std::string_view s, T &into) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), into);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(by, start);
        out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return out;
        start = end + 1;
    }
}

}  // namespace

TFilingFeatures FilingFeatures(std::string_view text, const TDocumentFacts &facts) {
    TFilingFeatures out;
    if (facts.sender)
        if (const std::string s = folded(facts.sender->value); !s.empty())
            out.facts.push_back("sender:" + s);
    if (facts.kind)
        out.facts.push_back("kind:" + facts.kind->value.substr(0, kLongestFact));
    std::size_t budget = kDocumentBytes;
    for (const std::string &f : out.facts)
        budget -= std::min(budget, f.size() + kWordCost);
    // The words in the order they first come, until the document's share of the model is spent.
    std::set<std::string> words;
    for (const text::TToken &w : text::Tokenize(text).words) {
        // Numbers and dates differ from one document to the next; they tell no folder.
        const bool digits = std::any_of(w.text.begin(), w.text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits || w.text.size() < kShortestWord || w.text.size() > kLongestWord || words.contains(w.text))
            continue;
        if (w.text.size() + kWordCost > budget)
            break;
        budget -= w.text.size() + kWordCost;
        words.insert(w.text);
    }
    out.words.assign(words.begin(), words.end());
    return out;
}

std::uint32_t TFolderModel::FolderOf(const std::string &name) {
    const auto [it, added] = folderIndex_.try_emplace(name, static_cast<std::uint32_t>(folders_.size()));
    if (added)
        folders_.push_back({name, 0, 0});
    return it->second;
}

void TFolderModel::Count(std::uint32_t folder, const std::string &word, std::int64_t by) {
    auto it = words_.find(word);
    if (it == words_.end()) {
        if (by < 0)
            return;
        it = words_.emplace(word, TPostings{}).first;
    }
    TPostings &postings = it->second;
    const auto at = std::find_if(postings.begin(), postings.end(), [&](const auto &p) { return p.first == folder; });
    if (at == postings.end()) {
        if (by > 0)
            postings.emplace_back(folder, static_cast<std::uint32_t>(by));
        return;
    }
    const std::int64_t left = std::int64_t{at->second} + by;
    if (left > 0) {
        at->second = static_cast<std::uint32_t>(left);
        return;
    }
    postings.erase(at);
    if (postings.empty())
        words_.erase(it);
}

void TFolderModel::Add(const std::string &folder, const TFilingFeatures &document) {
    const std::uint32_t f = FolderOf(folder);
    ++folders_[f].documents;
    for (const auto *list : {&document.words, &document.facts})
        for (const std::string &w : *list) {
            Count(f, w, weightOf(w));
            folders_[f].tokens += weightOf(w);
        }
}

bool TFolderModel::Remove(const std::string &folder, const TFilingFeatures &document) {
    const auto it = folderIndex_.find(folder);
    if (it == folderIndex_.end() || folders_[it->second].documents == 0)
        return false;
    TFolder &f = folders_[it->second];
    --f.documents;
    for (const auto *list : {&document.words, &document.facts})
        for (const std::string &w : *list) {
            Count(it->second, w, -std::int64_t{weightOf(w)});
            f.tokens -= std::min<std::uint64_t>(f.tokens, weightOf(w));
        }
    return true;
}

std::vector<TFolderGuess> TFolderModel::Suggest(const TFilingFeatures &document, std::size_t count,
                                                const std::vector<std::string> &leaveOut) const {
    // Per folder: log P(folder) + sum over the document's known words of weight * log P(word | folder).
    // A word a folder never saw has the smoothing's share there; only the folders that saw it are
    // visited for it.
    const double vocabulary = static_cast<double>(words_.size());
    std::vector<double> seen(folders_.size(), 0.0);
    double weights = 0;
    const double logSmoothing = std::log(kSmoothing);
    for (const auto *list : {&document.words, &document.facts})
        for (const std::string &w : *list) {
            const auto it = words_.find(w);
            if (it == words_.end())
                continue;
            const double weight = weightOf(w);
            weights += weight;
            for (const auto &[folder, n] : it->second)
                seen[folder] += weight * (std::log(n + kSmoothing) - logSmoothing);
        }
    std::vector<std::pair<double, std::uint32_t>> scores;
    for (std::uint32_t f = 0; f < folders_.size(); ++f) {
        const TFolder &folder = folders_[f];
        if (folder.documents == 0 || std::find(leaveOut.begin(), leaveOut.end(), folder.name) != leaveOut.end())
            continue;
        // At least 1: a folder of documents without words must not make a NaN of every score.
        const double denominator = std::log(std::max(1.0, static_cast<double>(folder.tokens) + kSmoothing * vocabulary));
        scores.emplace_back(std::log(folder.documents + 1.0) + seen[f] + weights * (logSmoothing - denominator), f);
    }
    if (scores.empty())
        return {};
    std::sort(scores.begin(), scores.end(), [](const auto &a, const auto &b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    double total = 0;
    for (const auto &[score, f] : scores)
        total += std::exp(score - scores.front().first);
    std::vector<TFolderGuess> out;
    for (std::size_t i = 0; i < scores.size() && i < count; ++i)
        out.push_back({folders_[scores[i].second].name, std::exp(scores[i].first - scores.front().first) / total});
    return out;
}

std::size_t TFolderModel::Documents() const {
    std::size_t n = 0;
    for (const TFolder &f : folders_)
        n += f.documents;
    return n;
}

std::size_t TFolderModel::Folders() const {
    return static_cast<std::size_t>(std::count_if(folders_.begin(), folders_.end(), [](const TFolder &f) { return f.documents > 0; }));
}

std::string TFolderModel::Save() const {
    std::ostringstream out;
    out << kHeader << '\n' << "stamp\t" << escaped(stamp) << '\n' << "folders\t" << folders_.size() << '\n';
    for (const TFolder &f : folders_)
        out << f.documents << '\t' << f.tokens << '\t' << escaped(f.name) << '\n';
    // In a stable order, so that the same model is the same file.
    std::vector<const std::pair<const std::string, TPostings> *> kept;
    for (const auto &entry : words_) {
        std::uint64_t total = 0;
        for (const auto &[folder, n] : entry.second)
            total += n;
        if (total > 1)
            kept.push_back(&entry);
    }
    std::sort(kept.begin(), kept.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
    for (const auto *entry : kept) {
        out << escaped(entry->first);
        // A document forgotten and learned again puts its folder last among the word's.
        TPostings postings = entry->second;
        std::sort(postings.begin(), postings.end());
        for (const auto &[folder, n] : postings)
            out << '\t' << folder << ':' << n;
        out << '\n';
    }
    return out.str();
}

std::optional<TFolderModel> TFolderModel::Load(std::string_view bytes) {
    std::vector<std::string_view> lines = split(bytes, '\n');
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::size_t folders = 0;
    if (lines.size() < 3 || lines[0] != kHeader || !lines[1].starts_with("stamp\t") || !lines[2].starts_with("folders\t") ||
        !number(lines[2].substr(8), folders) || folders > lines.size() - 3)
        return std::nullopt;
    TFolderModel model;
    const std::optional<std::string> stamp = unescaped(lines[1].substr(6));
    if (!stamp)
        return std::nullopt;
    model.stamp = *stamp;
    for (std::size_t i = 0; i < folders; ++i) {
        const std::vector<std::string_view> parts = split(lines[3 + i], '\t');
        TFolder f;
        const std::optional<std::string> name = parts.size() == 3 ? unescaped(parts[2]) : std::nullopt;
        if (!name || !number(parts[0], f.documents) || !number(parts[1], f.tokens) || model.folderIndex_.contains(*name))
            return std::nullopt;
        f.name = *name;
        model.folderIndex_.emplace(f.name, static_cast<std::uint32_t>(model.folders_.size()));
        model.folders_.push_back(std::move(f));
    }
    for (std::size_t i = 3 + folders; i < lines.size(); ++i) {
        const std::vector<std::string_view> parts = split(lines[i], '\t');
        const std::optional<std::string> word = unescaped(parts[0]);
        if (!word || parts.size() < 2 || model.words_.contains(*word))
            return std::nullopt;
        TPostings postings;
        for (std::size_t p = 1; p < parts.size(); ++p) {
            const std::size_t colon = parts[p].find(':');
            std::uint32_t folder = 0, n = 0;
            if (colon == std::string_view::npos || !number(parts[p].substr(0, colon), folder) || !number(parts[p].substr(colon + 1), n) ||
                folder >= model.folders_.size() || n == 0)
                return std::nullopt;
            postings.emplace_back(folder, n);
        }
        model.words_.emplace(*word, std::move(postings));
    }
    return model;
}

}  // namespace facts
