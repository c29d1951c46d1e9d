#pragma once

#include "search/index/index_schema.h"

#include <iterator>
#include <span>

// The embedded index's tables: those version 2 made, and the step to each later version. SQL
// only; sqlite_search_index.cpp runs them.
namespace search::sqlite_tables {

// The tables as version 2 (kOldestMigrated) made them: a new index starts from here and takes the
// steps below, as an older one does.
const char *const kBaseTables[] = {
    "CREATE TABLE IF NOT EXISTS files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT '')",
    // text: the page's text for snippets, deflated (half the index's size otherwise); empty from
    // version 9 on, where a run holds it.
    "CREATE TABLE IF NOT EXISTS pages(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, page INTEGER NOT NULL,"
    " text BLOB NOT NULL)",
    "CREATE INDEX IF NOT EXISTS pages_file ON pages(file)",
    // Contentless: the text is kept once, in pages; the columns hold our tokenizer's words. A word
    // stored for the first column of a page costs no mark of its column: that is the tails of
    // words, each on a page once but more often than the words themselves (version 2 had them
    // last, where an older index keeps them; the columns are named wherever they are used).
    "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts5(inner, extra, words, content='', columnsize=0,"
    " tokenize='ascii')",
};

// The step to each version after kOldestMigrated, additive only. A later version appends its
// step (a column: "ALTER TABLE pages ADD COLUMN ..."; a table) and never changes one made.
// 3: files.reason holds a fault's code (version 2's words are read as theirs); the version moves
// to a table of its own, beside the old marker that earlier programs read.
const char *const kToVersion3[] = {
    "CREATE TABLE IF NOT EXISTS index_schema(version INTEGER NOT NULL, readable_from INTEGER NOT NULL)",
};
// 4: nothing here; the shared index stores each page's places beside its words (FTS5 keeps the
// places of its words itself).
// 5: the facts of each file (its date, sender, kind, amount, number, IBAN), one row a fact.
const char *const kToVersion5[] = {
    "CREATE TABLE IF NOT EXISTS facts(file INTEGER NOT NULL, field TEXT NOT NULL, value TEXT NOT NULL,"
    " folded TEXT NOT NULL, cents INTEGER, currency TEXT NOT NULL DEFAULT '', page INTEGER NOT NULL DEFAULT 0,"
    " box TEXT NOT NULL DEFAULT '', term TEXT NOT NULL DEFAULT '', confidence REAL NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS facts_file ON facts(file)",
    "CREATE INDEX IF NOT EXISTS facts_field ON facts(field, value)",
};
// 6: the list of the full-text rows' words with the number of rows holding each (word_list_counts.h),
// filled from the full-text index's own words; kept up to date by every write after.
const char *const kToVersion6[] = {
    "CREATE TABLE IF NOT EXISTS word_list(word TEXT PRIMARY KEY, pages INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.fts_words USING fts5vocab(main, fts, row)",
    "INSERT INTO word_list(word, pages) SELECT term, doc FROM temp.fts_words",
};
// 7: the pairs of each row's page words (word_pairs.h), one row for every full-text row and by its
// id; filled from the rows' own texts (FillWordPairs), kept by every write after.
const char *const kToVersion7[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS word_pairs USING fts5(pairs, content='', columnsize=0,"
    " tokenize=\"ascii tokenchars '_'\")",
};
// 8: no pair table. A phrase is found from the full-text table's places, as before version 7:
// the same pages, ranked the same, in about half the file (the pairs took as much room as the
// words and their places together). Version 7's readers would look for the table: they are
// refused (kEmbeddedReadableFrom).
const char *const kToVersion8[] = {
    "DROP TABLE IF EXISTS word_pairs",
};
// 9: the pages' texts deflated in runs of a file's pages (page_runs.h), each page's row naming its
// run, its own text left empty: three quarters of the texts' room. An older index's texts are
// packed so once (PackOlderPages). Version 8's readers would find the texts empty: they are
// refused (kEmbeddedReadableFrom).
const char *const kToVersion9[] = {
    "ALTER TABLE pages ADD COLUMN run INTEGER",
    "CREATE TABLE IF NOT EXISTS page_runs(id INTEGER PRIMARY KEY, text BLOB NOT NULL)",
};
constexpr std::span<const char *const> kSteps[] = {kToVersion3, {},          kToVersion5, kToVersion6,
                                                   kToVersion7, kToVersion8, kToVersion9};
constexpr int kFactsFrom = 5;
constexpr int kWordListFrom = 6;
constexpr int kWordPairsFrom = 7;
constexpr int kWordPairsDropped = 8;
constexpr int kRunsFrom = 9;
static_assert(kOldestMigrated + static_cast<int>(std::size(kSteps)) == kSchemaVersion);

// What an older index leaves that a new one is made without.
const char *const kOlderTables[] = {"DROP TABLE IF EXISTS facts", "DROP TABLE IF EXISTS fts", "DROP TABLE IF EXISTS pages",
                                    "DROP TABLE IF EXISTS page_runs", "DROP TABLE IF EXISTS files"};

}  // namespace search::sqlite_tables
