/*
 * Cuts column text into the lower-cased words of the full-text table's ascii tokenizer, and adds a
 * row's words to per-word change counts.
 */
#include "search/index/word_list_counts.h"

#include <set>

namespace search {

namespace {

// Every byte from 0x80 counts as a word byte, so multi-byte UTF-8 characters stay inside their
// word.
bool inWord(unsigned char c) { return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::vector<std::string> IndexTokens(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        if (!inWord(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        std::string &word = out.emplace_back();
        for (; at < text.size() && inWord(static_cast<unsigned char>(text[at])); ++at)
            word += text[at] >= 'A' && text[at] <= 'Z' ? static_cast<char>(text[at] + 0x20) : text[at];
    }
    return out;
}

void CountRowWords(TWordCountChanges &changes, std::initializer_list<std::string_view> columns, int sign) {
    // The set counts each word once per row. For example, columns "Rent rent" and "RENT" with sign
    // -1 lower "rent" by just 1.
    std::set<std::string, std::less<>> row;
    for (std::string_view text : columns)
        for (std::string &word : IndexTokens(text))
            row.insert(std::move(word));
    for (const std::string &word : row)
        changes[word] += sign;
}

}  // namespace search
