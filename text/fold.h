#pragma once

#include <string>

// Folding of one character: case, accents and ß, so that the index, the query, the list's filter
// and the facts' readers meet on one spelling. The German two-letter spellings (ae, oe, ue) are folded per word by
// the tokenizer, since they span two characters.
namespace text {

// What a character is to the tokenizer.
enum class TCharKind {
    Separator,  // ends a word
    Word,       // a letter or digit
    Ignored,    // inside a word but dropped: soft hyphen, combining accents, joiners
};

TCharKind CharKind(char32_t cp);

// Appends the folded form of a word character to out: lower case, without accents; ß and the
// ligatures become their letters (ß -> ss, ﬁ -> fi).
void AppendFolded(std::string &out, char32_t cp);

}  // namespace text
