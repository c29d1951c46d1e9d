#pragma once

#include "facts/fact_text.h"

#include <optional>
#include <string>
#include <vector>

// A document's words put into lines, the lines' text as it reads and in lower case, and where
// each word stands in them: the readers of the single facts match text and answer with boxes.
namespace facts {

struct TFactLine {
    int page = 0;
    int index = 0;  // the line's place on its page, from 0
    std::vector<const TFactWord *> words;
    std::string text, lower;                  // the words with a blank between
    std::vector<std::size_t> at, lowerAt;     // where each word starts in text and lower
    std::vector<std::string> keys;            // each word in lower case without punctuation around it

    // The box around the words that the byte range of `lower` (or `text`) covers; none when a
    // word has none.
    std::optional<TFactBox> BoxOf(std::size_t begin, std::size_t end, bool inLower) const;
    // The box of words [first, last].
    std::optional<TFactBox> BoxOfWords(std::size_t first, std::size_t last) const;
    // The index of the word that holds byte `pos` of lower.
    std::size_t WordAt(std::size_t pos) const;
};

std::vector<TFactLine> LinesOf(const std::vector<TFactPage> &pages);

// Whether a line opens a letter ("Sehr geehrte Frau Demir,", "Guten Tag") or closes one ("Mit
// freundlichen Grüßen"): such a line speaks to the reader and names nobody.
bool OpensLetter(const TFactLine &line);
bool ClosesLetter(const TFactLine &line);

// A word in lower case without the punctuation around it ("Datum:" -> "datum").
std::string KeyOf(const std::string &word);

// Whether two boxes overlap across the page (their left-right ranges).
bool SideBySide(const TFactBox &a, const TFactBox &b);

}  // namespace facts
