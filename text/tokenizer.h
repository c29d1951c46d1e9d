#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The one tokenizer: the index, the query, the preview's find bar and the facts' readers take words
// from text through it, so the same words come out of a page's text when it is indexed and out of
// what the user types, and German spellings meet (ä/ae/a, ö/oe/o, ü/ue/u,
// ß/ss, case), numbers meet with and without their separators ("811,46" and "81146") and IBANs
// with and without their blanks.
namespace text {

// A folded word and where it stands in the text it came from.
struct TToken {
    std::string text;
    std::size_t begin = 0, end = 0;  // byte offsets into the source
};

// A word made of several tokens of the text: an IBAN written in groups of four.
struct TJoinedToken {
    std::string text;
    std::size_t firstWord = 0, lastWord = 0;  // indexes into TTokenized::words
};

struct TTokenized {
    // The words in order; digits that a point, comma or apostrophe separates are one word
    // ("1.234,56" -> "123456"), the groups kept in `parts`, as are the halves of a word a line's
    // end broke (joined at platform::utf8::kJoinedBreak).
    std::vector<TToken> words;
    std::vector<TJoinedToken> joined;
    std::vector<std::string> parts;
    std::vector<std::size_t> partWords;  // the word each part belongs to (indexes into words)
};

// Words no longer than this many bytes are kept whole; longer ones are cut (a base64 line,
// a run of CJK text without blanks).
inline constexpr std::size_t kMaxTokenBytes = 96;
// A query word of at least this many characters also matches inside longer words.
inline constexpr std::size_t kInnerMatchChars = 4;

TTokenized Tokenize(std::string_view text);

// The tails of a word that a query can find inside it: those of kInnerMatchChars characters or
// more that start after its first character.
std::vector<std::string> InnerSuffixes(const std::string &token);

std::size_t CharCount(std::string_view utf8);

// text with its word characters folded as Tokenize folds them (and the two-letter spellings per
// run of them), everything else kept where it stands and ignored characters dropped: the facts'
// readers match labels in it and still see the punctuation ("Rechnungs-Nr.:" -> "rechnungs-nr.:").
std::string FoldedText(std::string_view text);

}  // namespace text
