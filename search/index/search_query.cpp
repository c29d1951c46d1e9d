#include "search/index/search_query.h"

#include "search/index/tokenizer.h"

namespace search {

namespace {

// The terms of a stretch of typed text outside quotes: tokens that touch (no blank between them)
// make one phrase; an IBAN in groups is one word.
void addLooseTerms(std::string_view text, TSearchQuery &query) {
    const TTokenized t = Tokenize(text);
    TQueryTerm term;
    std::size_t previousEnd = 0;
    const auto flush = [&] {
        if (!term.words.empty())
            query.terms.push_back(std::move(term));
        term = TQueryTerm{};
    };
    std::size_t joinedAt = 0;
    for (std::size_t i = 0; i < t.words.size(); ++i) {
        const TToken &w = t.words[i];
        if (joinedAt < t.joined.size() && t.joined[joinedAt].firstWord == i) {
            flush();
            term.words.push_back(t.joined[joinedAt].text);
            previousEnd = t.words[t.joined[joinedAt].lastWord].end;
            i = t.joined[joinedAt].lastWord;
            ++joinedAt;
            continue;
        }
        const std::string_view between = text.substr(previousEnd, w.begin - previousEnd);
        if (i == 0 || between.find_first_of(" \t\r\n") != std::string_view::npos)
            flush();
        term.words.push_back(w.text);
        previousEnd = w.end;
    }
    flush();
}

void addQuotedTerm(std::string_view text, bool prefix, TSearchQuery &query) {
    TQueryTerm term;
    term.quoted = true;
    term.lastIsPrefix = prefix;
    for (const TToken &w : Tokenize(text).words)
        term.words.push_back(w.text);
    if (!term.words.empty())
        query.terms.push_back(std::move(term));
}

}  // namespace

TSearchQuery ParseQuery(std::string_view typed) {
    TSearchQuery query;
    std::size_t pos = 0;
    while (pos < typed.size()) {
        const std::size_t quote = typed.find('"', pos);
        addLooseTerms(typed.substr(pos, quote == std::string_view::npos ? std::string_view::npos : quote - pos), query);
        if (quote == std::string_view::npos)
            break;
        const std::size_t close = typed.find('"', quote + 1);
        const std::size_t end = close == std::string_view::npos ? typed.size() : close;
        const bool prefix = close != std::string_view::npos && close + 1 < typed.size() && typed[close + 1] == '*';
        addQuotedTerm(typed.substr(quote + 1, end - quote - 1), prefix, query);
        pos = close == std::string_view::npos ? typed.size() : close + 1;
    }
    return query;
}

std::vector<TQueryTerm> TermsToMark(std::string_view typed) { return ParseQuery(typed).terms; }

}  // namespace search
