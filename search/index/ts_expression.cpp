#include "search/index/ts_expression.h"

#include "search/index/tokenizer.h"

#include <map>
#include <set>

namespace search {

namespace {

// Marks of the words beside a page's own: the tokenizer folds to letters and digits only.
constexpr char kExtraMark = '#';
constexpr char kInnerMark = '~';
// Positions the server keeps; later words still match alone, not in a phrase.
constexpr std::size_t kLastPosition = 16383;

std::string quoted(const std::string &word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'' || c == '\\')
            out += c;
        out += c;
    }
    return out + "'";
}

std::string termExpression(const TQueryTerm &term) {
    if (term.words.size() == 1) {
        const std::string &word = term.words.front();
        const bool prefix = !term.quoted || term.lastIsPrefix;
        const std::string tail = prefix ? ":*" : "";
        std::string out = "(" + quoted(word) + tail + " | " + quoted(kExtraMark + word) + tail;
        if (!term.quoted && CharCount(word) >= kInnerMatchChars)
            out += " | " + quoted(kInnerMark + word) + tail;
        return out + ")";
    }
    std::string phrase;
    for (const std::string &word : term.words)
        phrase += (phrase.empty() ? "" : " <-> ") + quoted(word);
    return "(" + phrase + (term.lastIsPrefix ? ":*" : "") + ")";
}

}  // namespace

std::string TsVectorLiteral(const std::string &text) {
    const TTokenized t = Tokenize(text);
    std::map<std::string, std::set<std::size_t>> words;
    std::set<std::string> marked;
    for (std::size_t i = 0; i < t.words.size(); ++i) {
        const std::string &w = t.words[i].text;
        words[w].insert(std::min(i + 1, kLastPosition));
        for (const std::string &s : InnerSuffixes(w))
            marked.insert(kInnerMark + s);
    }
    for (const TJoinedToken &j : t.joined)
        marked.insert(kExtraMark + j.text);
    for (const std::string &p : t.parts)
        marked.insert(kExtraMark + p);
    std::string out;
    for (const auto &[word, positions] : words) {
        out += quoted(word);
        char separator = ':';
        for (std::size_t p : positions) {
            (out += separator) += std::to_string(p);
            separator = ',';
        }
        out += ' ';
    }
    for (const std::string &m : marked)
        (out += quoted(m)) += ' ';
    return out;
}

std::string TsQueryLiteral(const TSearchQuery &query) {
    std::string out;
    for (const TQueryTerm &term : query.terms)
        out += (out.empty() ? "" : " & ") + termExpression(term);
    return out;
}

}  // namespace search
