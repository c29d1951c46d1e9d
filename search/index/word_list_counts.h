#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The embedded index's list of its words: each word of its full-text rows with the number of rows
// that hold it, so that a prefix is written out as its words and a term's rows are known without
// reading them.
namespace search {

// Changes to the counts, word by word, gathered while rows are written and stored after.
using TWordCountChanges = std::map<std::string, std::int64_t>;

// Counts a row's words once each, by the columns' texts as the full-text table takes them (its
// ascii tokenizer: ASCII letters and digits and every byte past ASCII make words, ASCII letters
// in lower case); sign +1 for a row written, -1 for one deleted.
// A column's text as the full-text table's ascii tokenizer cuts it into words: runs of ASCII
// letters and digits and bytes past ASCII, ASCII letters in lower case.
std::vector<std::string> IndexTokens(std::string_view text);

void CountRowWords(TWordCountChanges &changes, std::initializer_list<std::string_view> columns, int sign);

}  // namespace search
