#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Words and phrases written as German writes them ("Fälligkeitsdatum", "zu zahlen"), held folded
// as a document's lines are (text::FoldedText), so "Faelligkeitsdatum" and "FÄLLIGKEITSDATUM"
// meet them too.
namespace facts {

class TFoldedWords {
public:
    TFoldedWords(std::initializer_list<std::string_view> words);

    // key is one of them.
    bool Has(std::string_view key) const;
    // key is one of them or a compound ending in one ("Stromrechnung").
    bool Ends(std::string_view key) const;
    // text starts with one.
    bool Opens(std::string_view text) const;
    // text holds one.
    bool In(std::string_view text) const;

private:
    std::vector<std::string> words_;
};

}  // namespace facts
