#pragma once

#include <string_view>
#include <vector>

#include "pdf/text/text_word.h"

namespace pdf {

// How the last word of a line that ends in a hyphen goes on into the next line's first word.
enum class TLineEndJoin {
    None,        // two words: no hyphen at the end, or a hyphen that stands for a part left out
                 // ("Ein- und Ausgang")
    DropHyphen,  // one word broken by the line: "Versicherungs-" "nehmer"
    KeepHyphen,  // one word written with its hyphen: "E-" "Mail", "US-" "amerikanisch"
};

// A word broken between lower-case letters is one word without the hyphen; one going on with a
// capital or a digit, or whose hyphen follows a capital or a digit, keeps the hyphen; a next word
// that joins parts of words ("und", "oder", "bzw." ...) leaves both apart.
TLineEndJoin LineEndJoin(std::string_view lineEnd, std::string_view nextLineStart);

// Joins the words in reading order where a line ends in a broken word: sets joinsNext on its first
// half and leaves out the hyphen where it only broke the word. A page's word and an annotation's
// never join.
void JoinLineEndHyphens(std::vector<TPDFTextWord> &words);

}  // namespace pdf
