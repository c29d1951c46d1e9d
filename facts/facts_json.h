#pragma once

#include "facts/document_facts.h"

#include <string>

namespace facts {

// The facts as one JSON object for scripts: the keys date, sender, kind, amount, number and iban,
// each null or {"value", "currency" (the amount's), "page", "box" ([left, bottom, right, top] or
// null), "term" (an e-invoice's), "confidence"}. One line, ending in a newline.
std::string FactsJson(const TDocumentFacts &facts);

// text as a JSON string, quotes included; bytes that are no UTF-8 become U+FFFD.
std::string JsonString(const std::string &text);

}  // namespace facts
