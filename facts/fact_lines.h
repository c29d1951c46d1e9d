#pragma once

#include "facts/fact_text.h"

#include <optional>
#include <string>
#include <vector>

// A document's words put into lines, the lines' text as it reads and folded (text::FoldedText), and where
// each word stands in them: the readers of the single facts match text and answer with boxes.
namespace facts {

struct TFactLine {
    int page = 0;
    int index = 0;  // the line's place on its page, from 0
    std::vector<const TFactWord *> words;
    std::string text, lower;                  // the words with a blank between; lower folded
    std::vector<std::size_t> at, lowerAt;     // where each word starts in text and lower
    std::vector<std::string> keys;            // each word folded, without punctuation around it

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

// A word folded, without the punctuation around it ("Fälligkeit:" -> "falligkeit").
std::string KeyOf(const std::string &word);

// For each line whether it is in its page's footer: among the last three lines of a page that has
// six or more (the sender's register, tax and bank lines stand there).
std::vector<bool> FooterLines(const std::vector<TFactLine> &lines);

// Whether two boxes overlap across the page (their left-right ranges).
bool SideBySide(const TFactBox &a, const TFactBox &b);

// A word of another line of the same page that stands on the row of `box` (their heights overlap
// by half), right of it (toRight) or left of it, the nearest: a recogniser may put an info block's
// labels in one block and their values in another, and read the two one after the other. Lines
// within 60 of `at` are looked at.
struct TWordAt {
    std::size_t line = 0, word = 0;
};
std::optional<TWordAt> NeighbourOnRow(const std::vector<TFactLine> &lines, std::size_t at, const TFactBox &box, bool toRight);

}  // namespace facts
