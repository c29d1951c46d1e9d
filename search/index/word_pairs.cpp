/*
 * Forms pair tokens by joining two words with kPairJoint.
 */
#include "search/index/word_pairs.h"

#include "search/index/word_list_counts.h"

#include <vector>

namespace search {

std::string WordPair(std::string_view first, std::string_view second) {
    std::string out(first);
    out += kPairJoint;
    return out += second;
}

std::string WordPairsOf(std::string_view words) {
    const std::vector<std::string> tokens = IndexTokens(words);
    std::string out;
    // Pairs come from neighbouring tokens, separated by spaces. "A b c" gives the pairs of a,b and
    // b,c; a single token gives "".
    for (std::size_t i = 1; i < tokens.size(); ++i)
        (out += out.empty() ? "" : " ") += WordPair(tokens[i - 1], tokens[i]);
    return out;
}

}  // namespace search
