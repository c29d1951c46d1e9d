#include "search/index/search_query.h"

#include "search/index/field_query.h"
#include "text/tokenizer.h"

namespace search {

namespace {

// A term as typed, with the bytes of the typed text it came from, before the operators are known.
struct TPiece {
    TQueryTerm term;
    std::size_t begin = 0, end = 0;
};

enum class TOperator { None, Or, And };

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The terms of a stretch of typed text outside quotes (typed[from, to)): tokens that touch (no
// blank between them) make one phrase; an IBAN in groups is one word.
void addLoosePieces(std::string_view typed, std::size_t from, std::size_t to, std::vector<TPiece> &pieces) {
    const std::string_view stretch = typed.substr(from, to - from);
    const text::TTokenized t = text::Tokenize(stretch);
    TPiece piece;
    std::size_t previousEnd = 0;
    const auto flush = [&] {
        if (!piece.term.words.empty())
            pieces.push_back(std::move(piece));
        piece = TPiece{};
    };
    const auto add = [&](std::string word, std::size_t begin, std::size_t end) {
        if (piece.term.words.empty())
            piece.begin = from + begin;
        piece.term.words.push_back(std::move(word));
        piece.end = from + end;
        previousEnd = end;
    };
    std::size_t joinedAt = 0;
    for (std::size_t i = 0; i < t.words.size(); ++i) {
        const text::TToken &w = t.words[i];
        if (joinedAt < t.joined.size() && t.joined[joinedAt].firstWord == i) {
            flush();
            const text::TJoinedToken &j = t.joined[joinedAt++];
            add(j.text, w.begin, t.words[j.lastWord].end);
            i = j.lastWord;
            continue;
        }
        const std::string_view between = stretch.substr(previousEnd, w.begin - previousEnd);
        if (i == 0 || between.find_first_of(" \t\r\n") != std::string_view::npos)
            flush();
        add(w.text, w.begin, w.end);
    }
    flush();
}

// A quoted phrase: typed[begin] is its opening quote, typed[begin + 1, close) its words.
void addQuotedPiece(std::string_view typed, std::size_t begin, std::size_t close, std::vector<TPiece> &pieces) {
    TPiece piece;
    piece.begin = begin;
    piece.end = close;
    piece.term.quoted = true;
    piece.term.lastIsPrefix = close + 1 < typed.size() && typed[close] == '"' && typed[close + 1] == '*';
    for (const text::TToken &w : text::Tokenize(typed.substr(begin + 1, close - begin - 1)).words)
        piece.term.words.push_back(w.text);
    if (!piece.term.words.empty())
        pieces.push_back(std::move(piece));
}

std::vector<TPiece> piecesOf(std::string_view typed) {
    std::vector<TPiece> pieces;
    std::size_t pos = 0;
    while (pos < typed.size()) {
        const std::size_t quote = typed.find('"', pos);
        addLoosePieces(typed, pos, quote == std::string_view::npos ? typed.size() : quote, pieces);
        if (quote == std::string_view::npos)
            break;
        const std::size_t close = std::min(typed.find('"', quote + 1), typed.size());
        addQuotedPiece(typed, quote, close, pieces);
        pos = close + 1;
    }
    return pieces;
}

// An operator is a word of its own in capitals, blanks (or the text's ends) on both sides.
TOperator operatorOf(std::string_view typed, const TPiece &piece) {
    if (piece.term.quoted || (piece.begin > 0 && !isBlank(typed[piece.begin - 1])) ||
        (piece.end < typed.size() && !isBlank(typed[piece.end])))
        return TOperator::None;
    const std::string_view word = typed.substr(piece.begin, piece.end - piece.begin);
    if (word == "OR" || word == "ODER")
        return TOperator::Or;
    if (word == "AND" || word == "UND")
        return TOperator::And;
    return TOperator::None;
}

// "-word" and "-"phrase"" at a word's start; "-12,50" is a number with its sign.
bool isExcluded(std::string_view typed, const TPiece &piece) {
    const std::size_t at = piece.begin;
    if (at == 0 || typed[at - 1] != '-' || (at >= 2 && !isBlank(typed[at - 2])))
        return false;
    return piece.term.quoted || typed[at] < '0' || typed[at] > '9';
}

}  // namespace

std::vector<std::span<const TQueryTerm>> TSearchQuery::Choices() const {
    std::vector<std::span<const TQueryTerm>> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < terms.size(); ++i)
        if (!terms[i].orNext || i + 1 == terms.size()) {
            out.emplace_back(terms.data() + start, i + 1 - start);
            start = i + 1;
        }
    return out;
}

TSearchQuery ParseQuery(std::string_view typedWithFields) {
    std::vector<TFieldFilter> fields;
    const std::string words = TakeFields(typedWithFields, fields);
    const std::string_view typed = words;
    std::vector<TPiece> pieces = piecesOf(typed);
    std::vector<TOperator> operators;
    std::vector<bool> excluded;
    for (const TPiece &piece : pieces) {
        operators.push_back(operatorOf(typed, piece));
        excluded.push_back(isExcluded(typed, piece));
    }
    TSearchQuery query;
    query.fields = std::move(fields);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Between two words that are no operators; else a word like any other.
        const bool between = i > 0 && i + 1 < pieces.size() && operators[i - 1] == TOperator::None &&
                             operators[i + 1] == TOperator::None;
        if (between && operators[i] == TOperator::And)
            continue;
        // The word before went into terms: it is neither an operator nor left out.
        if (between && operators[i] == TOperator::Or && !excluded[i - 1] && !excluded[i + 1]) {
            query.terms.back().orNext = true;
            continue;
        }
        (excluded[i] ? query.excluded : query.terms).push_back(std::move(pieces[i].term));
    }
    return query;
}

std::vector<TQueryTerm> TermsToMark(std::string_view typed) { return ParseQuery(typed).terms; }

}  // namespace search
