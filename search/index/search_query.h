#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the user typed in the search field, as terms that all have to match.
namespace search {

struct TQueryTerm {
    // Folded words; more than one is a phrase: the words in this order, one after the other.
    std::vector<std::string> words;
    // Typed in double quotes: whole words only (the last one as a prefix when a "*" follows).
    bool quoted = false;
    bool lastIsPrefix = true;
};

struct TSearchQuery {
    std::vector<TQueryTerm> terms;
    bool Empty() const { return terms.empty(); }
};

// Words outside quotes match whole words and their beginnings, and, from kInnerMatchChars
// characters on, inside longer words; characters that join words without a blank ("E-Mail",
// "Rechnung.pdf") make a phrase of them; "..." is a phrase; a trailing "*" asks for a prefix.
// Nothing typed is ever syntax of the index: it only chooses words.
TSearchQuery ParseQuery(std::string_view typed);

// The terms a page marks when typed is looked for on it (the preview's find bar, a search hit's
// page): those the query must find there.
std::vector<TQueryTerm> TermsToMark(std::string_view typed);

}  // namespace search
