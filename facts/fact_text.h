#pragma once

#include "facts/document_facts.h"

#include <string>
#include <vector>

// The text the facts are read from: a page's words in reading order, each with its line and,
// where the text model gives one, its box.
namespace facts {

struct TFactWord {
    std::string text;  // UTF-8, no blanks
    int line = 0;      // words of one line share it; lines count up in reading order
    std::optional<TFactBox> box;
};

struct TFactPage {
    int page = 0;  // 1-based; 0 for a file without pages
    std::vector<TFactWord> words;
};

// A page of plain text (a text file, an e-invoice's readable text): its lines split at line
// breaks, its words at blanks; no boxes.
TFactPage PageOfText(int page, const std::string &text);

}  // namespace facts
