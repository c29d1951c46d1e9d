#pragma once

struct sqlite3;

namespace search {

// The FTS5 function orvik_phrase_rank(fts): BM25 (lower is better) of a row for a query of one
// phrase, without its inverse document frequency. That factor is the same for every row of such a
// query, so the order is BM25's; but BM25 counts the phrase's rows in the whole index to find it,
// which for a word or prefix on every page costs as much as the search itself.
// Returns false when the connection has no FTS5.
bool RegisterPhraseRank(sqlite3 *db);

}  // namespace search
