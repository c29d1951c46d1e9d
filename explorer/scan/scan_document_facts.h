#pragma once

#include <vector>

#include "facts/document_facts.h"
#include "facts/fact_text.h"
#include "ocr/recognizer.h"

// What a scanned document says of itself, read from the words recognition found on its pages, so
// that the scan road can name it by its facts before it is ever indexed.
namespace explorer {

// A page's recognised words (in recognition's order, boxes in pixels) as the facts' text: a new
// line where a word no longer sits beside the one before it, boxes with y pointing up.
facts::TFactPage FactPageOfWords(int page, const std::vector<ocr::TOcrWord> &words);

// The facts of a document's pages (1-based in the order given).
facts::TDocumentFacts ScannedDocumentFacts(const std::vector<std::vector<ocr::TOcrWord>> &pages);

}  // namespace explorer
