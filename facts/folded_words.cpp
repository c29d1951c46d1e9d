#include "facts/folded_words.h"

#include "text/tokenizer.h"

#include <algorithm>

namespace facts {

TFoldedWords::TFoldedWords(std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        words_.push_back(text::FoldedText(w));
}

bool TFoldedWords::Has(std::string_view key) const {
    return std::find(words_.begin(), words_.end(), key) != words_.end();
}

bool TFoldedWords::Ends(std::string_view key) const {
    return std::any_of(words_.begin(), words_.end(), [&](const std::string &w) { return !key.empty() && key.ends_with(w); });
}

bool TFoldedWords::Opens(std::string_view text) const {
    return std::any_of(words_.begin(), words_.end(), [&](const std::string &w) { return text.starts_with(w); });
}

bool TFoldedWords::In(std::string_view text) const {
    return std::any_of(words_.begin(), words_.end(), [&](const std::string &w) { return text.find(w) != std::string_view::npos; });
}

}  // namespace facts
