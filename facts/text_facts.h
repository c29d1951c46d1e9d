#pragma once

#include "facts/document_facts.h"
#include "facts/fact_text.h"

#include <vector>

namespace facts {

// The facts a document's text says, each with its page, box and how sure the reading is. Dates
// count from 1990 up to latestYear (a year after today: a document may be dated ahead).
TDocumentFacts ReadFacts(const std::vector<TFactPage> &pages, int latestYear);

// A year after today's, as ReadFacts takes it.
int LatestPlausibleYear();

}  // namespace facts
