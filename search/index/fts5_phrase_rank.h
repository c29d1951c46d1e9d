#pragma once

struct sqlite3;

namespace search {

// Two FTS5 ranking functions, lower is better, both BM25 with SQLite's own parameters and steps.
// orvik_phrase_rank(fts): for a query of one phrase, without its inverse document frequency. That
// factor is the same for every row of such a query, so the order is BM25's; but BM25 counts the
// phrase's rows in the whole index to find it, which for a word or prefix on every page costs as
// much as the search itself.
// orvik_rank(fts, TERM_ROWS, TERM_OF_PHRASE): for a query whose terms were written out as several
// phrases each (Fts5ExpandedExpression): TERM_ROWS holds the number of rows of each term, as the
// index's word list tells it, blank-separated; TERM_OF_PHRASE the term of each phrase. A term's
// frequency in a row is that of its phrases together; its inverse document frequency comes from
// the rows given, not counted in the index. With one term, as orvik_phrase_rank.
// Returns false when the connection has no FTS5.
bool RegisterPhraseRank(sqlite3 *db);

}  // namespace search
