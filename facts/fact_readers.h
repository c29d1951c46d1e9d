#pragma once

#include "facts/document_facts.h"
#include "facts/fact_lines.h"

#include <optional>
#include <vector>

// One reader per fact, over the document's lines in reading order.
namespace facts {

// kind: a contract is dated when it is signed.
std::optional<TFact> ReadDate(const std::vector<TFactLine> &lines, int latestYear, std::optional<TKind> kind);
std::optional<TFact> ReadSender(const std::vector<TFactLine> &lines);
// totals: the document has a totals table (a letter with one is no plain letter).
// title: where the title naming the kind stands, when a title named it.
std::optional<TFact> ReadKind(const std::vector<TFactLine> &lines, bool totals, std::optional<TWordAt> *title = nullptr);
// An amount read from a total's or a sum's line is at least this sure; one from elsewhere less.
inline constexpr double kTotalConfidence = 0.75;
std::optional<TFact> ReadAmount(const std::vector<TFactLine> &lines);
// kind: the kind read, whose own number goes first; title: the word of the title that named it
// ("Kostenvoranschlag KV-189/26": a number after it is the document's).
std::optional<TFact> ReadNumber(const std::vector<TFactLine> &lines, std::optional<TKind> kind, std::optional<TWordAt> title);
// The sender's account, never one the text gives as the reader's.
std::optional<TFact> ReadIban(const std::vector<TFactLine> &lines, std::optional<TKind> kind);

}  // namespace facts
