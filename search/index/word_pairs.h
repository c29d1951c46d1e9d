#pragma once

#include <string>
#include <string_view>

// The embedded index's table of word pairs: each row of the full-text table again, as the pairs of
// its page words that stand one after the other ("mit freundlichen Grüßen" -> "mit_freundlichen
// freundlichen_grussen"). A phrase of words is then a phrase of pairs there (a + b + c is ab + bc),
// found in the pairs' short lists instead of checking the places of its words on every row that
// holds them all.
namespace search {

// The separator inside a pair: a character the words never hold, made part of a word by the pair
// table's tokenizer.
inline constexpr char kPairJoint = '_';

std::string WordPair(std::string_view first, std::string_view second);

// The pairs of the words of a row's page-words column, blank-separated, in the order they stand.
std::string WordPairsOf(std::string_view words);

}  // namespace search
