// The embedded index's list of its words: its counts are those of the full-text index itself after
// every kind of write, an index of the version before gets its list from its rows, and a query
// whose prefixes are written out from the list finds the pages the prefix found, ranked as
// before where the list's counts are those BM25 counts. The table of word pairs a version kept
// beside it is given up with the room it took, and the index answers as it did.
#include "pages_before_runs.h"
#include "search_fixture.h"

#include "facts/document_facts.h"
#include "search/index/fts5_expression.h"
#include "search/index/fts5_phrase_rank.h"
#include "search/index/index_schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// Each row's columns joined by "|"; on a connection of its own with the ranking functions, with the
// vocabulary of `table` as temp.v.
Rows rowsOf(const fs::path &db, const std::string &sql, const std::string &table = "fts") {
    sqlite3 *raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    EXPECT_TRUE(search::RegisterPhraseRank(raw));
    Rows out;
    sqlite3_stmt *stmt = nullptr;
    char *error = nullptr;
    // The full-text index's own words, as the list should hold them.
    const std::string vocabulary = "CREATE VIRTUAL TABLE temp.v USING fts5vocab(main, " + table + ", row)";
    EXPECT_EQ(sqlite3_exec(raw, vocabulary.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(raw);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            (row += i ? "|" : "") += reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        out.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return out;
}

void exec(const fs::path &db, const std::string &sql) {
    sqlite3 *raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
}

Rows listed(const fs::path &db) { return rowsOf(db, "SELECT word, pages FROM word_list ORDER BY word"); }
Rows counted(const fs::path &db) { return rowsOf(db, "SELECT term, doc FROM temp.v ORDER BY term"); }

search::TFileEntry entry(const std::string &path) { return {path, {1, 1}, {}}; }

// An index of the version before the list, as that version left it: its rows, without the list.
void makeVersionBefore(const fs::path &db) {
    searchtest::LayOutPagesBeforeRuns(db);
    exec(db, "DROP TABLE word_list; UPDATE index_schema SET version = 5");
}

TEST(WordList, CountsFollowEveryWrite) {
    searchtest::IndexedFolder folder;
    folder.Put({{entry("/d/a.pdf"), "a.pdf", {{1, "Stromrechnung für Müller 1.234,56 EUR"}, {2, "Rechnung Rechnung Gas"}}},
                {entry("/d/b.pdf"), "b.pdf", {{1, "IBAN DE89 3704 0044 0532 0130 00 Rechnung"}}},
                {entry("/d/c.pdf"), "c.pdf", {{1, "Wasserrechnung Grabenweg"}}}});
    EXPECT_EQ(listed(folder.db()), counted(folder.db()));
    EXPECT_FALSE(listed(folder.db()).empty());
    {
        const std::unique_ptr<search::TSearchIndex> index = folder.Open(true);
        index->Begin();
        index->PutFile(entry("/d/a.pdf"), "a.pdf", {{1, "Gutschrift für Schäfer"}});
        index->RemoveFile("/d/b.pdf");
        index->Commit();
        // Outside a transaction too.
        EXPECT_TRUE(index->MoveFile("/d/c.pdf", "/d/neu/Abwasser.pdf", "neu Abwasser.pdf"));
    }
    const Rows after = listed(folder.db());
    EXPECT_EQ(after, counted(folder.db()));
    for (const char *gone : {"de89370400440532013000|", "stromrechnung|", "123456|", "c|"})
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const std::string &r) { return r.starts_with(gone); }), 0)
            << gone;
    EXPECT_NE(std::find(after.begin(), after.end(), "rechnung|1"), after.end());
}

TEST(WordList, TheIndexBeforeGetsItsListFromItsRows) {
    searchtest::IndexedFolder folder;
    folder.Put({{entry("/d/a.pdf"), "a.pdf", {{1, "Stromrechnung Müller"}, {2, "Rechnung Gas"}}},
                {entry("/d/b.pdf"), "b.pdf", {{1, "Rechnungen Heizöl"}}}});
    makeVersionBefore(folder.db());
    // Read as it is, with the prefixes asked as prefixes.
    EXPECT_EQ(folder.Find("rechn*"), (std::set<std::string>{"/d/a.pdf", "/d/b.pdf"}));
    EXPECT_TRUE(rowsOf(folder.db(), "SELECT name FROM sqlite_master WHERE name = 'word_list'").empty());
    folder.Open(true);
    EXPECT_EQ(rowsOf(folder.db(), "SELECT version FROM index_schema"), Rows{std::to_string(search::kSchemaVersion)});
    EXPECT_EQ(listed(folder.db()), counted(folder.db()));
    EXPECT_NE(listed(folder.db()).size(), 0u);
    EXPECT_EQ(folder.Find("rechn*"), (std::set<std::string>{"/d/a.pdf", "/d/b.pdf"}));
}

// Pages with the words of a prefix at different frequencies, more words of one prefix than are
// written out, phrases, short words (looked for in the words and extra words only) and numbers.
std::vector<searchtest::IndexedFolder::File> rankedPages() {
    std::vector<searchtest::IndexedFolder::File> files;
    for (int i = 0; i < 16; ++i) {
        std::string text;
        for (int k = 0; k <= i % 5; ++k)
            text += "Rechnung ";
        for (int k = 0; k < i % 3; ++k)
            text += "Rechnungen Gas ";
        if (i % 4 == 0)
            text += "Stromrechnung E-Mail-Adresse ";
        if (i % 6 == 1)
            text += "E-Mails Abend ";
        if (i % 5 == 3)
            text += "Grabenweg ";
        if (i % 7 == 2)
            text += "Rechnungsnummer 4711 Müller Müller Müller ";
        text += "Wort" + std::to_string(i * 3) + " Wort" + std::to_string(i * 3 + 1) + " Wort" + std::to_string(i * 3 + 2) +
                " Seite " + std::to_string(i);
        files.push_back({entry("/d/f" + std::to_string(100 + i) + ".pdf"), "f.pdf", {{1, text}, {2, "Anhang ohne Treffer"}}});
    }
    return files;
}


TEST(WordList, WrittenOutPrefixesFindAndRankAsThePrefix) {
    searchtest::IndexedFolder folder;
    folder.Put(rankedPages());
    // The same rows, read as the version before reads them.
    const fs::path before = folder.root() / "before.sqlite";
    fs::copy_file(folder.db(), before);
    makeVersionBefore(before);
    search::TSQLiteSearchIndex asBefore(before, search::TSQLiteSearchIndex::TMode::Read);
    const std::unique_ptr<search::TSearchIndex> index = folder.Open(false);
    // ordered: ranked alike (one term, or terms whose rows the list counts as BM25 does).
    const struct {
        const char *typed;
        bool ordered;
    } cases[] = {
        {"Rechnung", true},         {"rechn*", true},          {"Wort*", true},          {"wort1*", true},
        {"E-Mail", true},           {"\"E-Mail\"*", true},     {"\"e mail\"", true},     {"abe*", true},
        {"ab", true},               {"nichtda*", true},        {"4711", true},           {"\"rechnung\" \"gas\"", true},
        {"\"rechnung\" OR \"muller\" \"gas\"", true},          {"Rechnung Mail", false}, {"Stromrechnung Müller", false},
        {"Rechnung OR Abend", false}, {"rechnung -gas", true}, {"Wort* Gas", false},
    };
    for (const auto &c : cases)
        for (const bool files : {false, true}) {
            std::vector<std::string> now = searchtest::HitLines(*index, c.typed, files), then = searchtest::HitLines(asBefore, c.typed, files);
            if (!c.ordered) {
                std::sort(now.begin(), now.end());
                std::sort(then.begin(), then.end());
            }
            EXPECT_EQ(now, then) << c.typed << (files ? " (files)" : " (pages)");
        }
    EXPECT_FALSE(searchtest::HitLines(*index, "rechn*", false).empty());
    EXPECT_EQ(searchtest::HitLines(*index, "abe*", false).size(), 3u) << "Abend, not inside Grabenweg";
}

// The version with the pair table, as it left an index: a second full-text table beside the
// first, with a row of pairs for each of its rows (as many as the pages' words), read from
// version 3 on.
void makeVersionWithPairs(const fs::path &db) {
    searchtest::LayOutPagesBeforeRuns(db);
    exec(db, "CREATE VIRTUAL TABLE word_pairs USING fts5(pairs, content='', columnsize=0, tokenize=\"ascii tokenchars '_'\");"
             "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 400)"
             " INSERT INTO word_pairs(rowid, pairs) SELECT p.id, group_concat('paar' || p.id || '_' || n.k, ' ')"
             " FROM pages p, n GROUP BY p.id;"
             "UPDATE index_schema SET version = 7, readable_from = 3");
}

std::int64_t fileBytes(const fs::path &db) {
    const Rows size = rowsOf(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
    return size.empty() ? 0 : std::stoll(size.front());
}

// The phrases the pair table answered, and words beside them: what the index answers with the
// pairs (read as the version with them) and after it gave them up is the same, in the same order.
TEST(WordPairs, AnIndexWithThemGivesThemUpAndAnswersAsBefore) {
    searchtest::IndexedFolder folder;
    folder.Put(rankedPages());
    facts::TDocumentFacts corrected;
    corrected.sender = facts::TFact{"Stadtwerke Grabenweg", "", 1, std::nullopt, "", 1.0};
    corrected.amount = facts::TFact{"1234.56", "EUR", 1, facts::TFactBox{1, 2, 3, 4}, "", 1.0};
    ASSERT_TRUE(folder.Open(true)->PutFacts("/d/f103.pdf", corrected));
    makeVersionWithPairs(folder.db());
    const std::int64_t withPairs = fileBytes(folder.db());
    const char *const cases[] = {
        "\"rechnungen gas\"", "\"Rechnung Rechnung\"", "\"rechnung rechnung rechnung\"", "E-Mail", "\"E-Mail\"*",
        "\"e mail\"", "\"gas e mails\"", "\"wort2 wort*\"", "\"muller muller\" -gas", "\"rechnungsnummer 4711 muller\"",
        "\"e mail\" OR \"rechnungen gas\"", "\"rechnung rechnungen\" \"rechnungen gas\"", "\"rechnung gas\"",
        "\"rechnungen gas\" Mail", "rechn*", "Stromrechnung Müller", "Grabenweg",
    };
    std::map<std::string, std::vector<std::string>> before;
    {
        const std::unique_ptr<search::TSearchIndex> read = folder.Open(false);
        for (const char *typed : cases)
            for (const bool files : {false, true})
                before[std::string(typed) + (files ? " (files)" : " (pages)")] = searchtest::HitLines(*read, typed, files);
    }
    EXPECT_EQ(before["\"rechnungen gas\" (pages)"].size(), 10u);

    const std::unique_ptr<search::TSearchIndex> index = folder.Open(true);
    EXPECT_EQ(rowsOf(folder.db(), "SELECT version, readable_from FROM index_schema"),
              Rows{std::to_string(search::kSchemaVersion) + "|" + std::to_string(search::kEmbeddedReadableFrom)});
    EXPECT_TRUE(rowsOf(folder.db(), "SELECT name FROM sqlite_master WHERE name LIKE 'word_pairs%'").empty());
    EXPECT_LT(fileBytes(folder.db()), withPairs / 2) << "the pairs' room given back";
    EXPECT_EQ(index->FactsOf("/d/f103.pdf"), std::optional(corrected)) << "a user's correction kept";
    for (const char *typed : cases)
        for (const bool files : {false, true}) {
            const std::string key = std::string(typed) + (files ? " (files)" : " (pages)");
            EXPECT_EQ(searchtest::HitLines(*index, typed, files), before[key]) << key;
        }
}

// An index begun by version 2 keeps its full-text columns in the order that version gave them
// (the page's words first); a new one has the words' tails first. Filled alike, both answer alike.
TEST(WordList, FullTextColumnsInEitherOrderAnswerAlike) {
    searchtest::IndexedFolder older, fresh;
    fs::create_directories(older.db().parent_path());
    exec(older.db(), "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
                     " mtime INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT '');"
                     "CREATE TABLE pages(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, page INTEGER NOT NULL, text BLOB NOT NULL);"
                     "CREATE INDEX pages_file ON pages(file);"
                     "CREATE VIRTUAL TABLE fts USING fts5(words, extra, inner, content='', columnsize=0, tokenize='ascii');"
                     "PRAGMA user_version=2");
    older.Put(rankedPages());
    fresh.Put(rankedPages());
    EXPECT_EQ(rowsOf(older.db(), "SELECT group_concat(name) FROM pragma_table_info('fts')"), Rows{"words,extra,inner"});
    EXPECT_EQ(rowsOf(fresh.db(), "SELECT group_concat(name) FROM pragma_table_info('fts')"), Rows{"inner,extra,words"});
    const std::unique_ptr<search::TSearchIndex> a = older.Open(false), b = fresh.Open(false);
    for (const char *typed : {"Rechnung", "rechn*", "echnung", "abe*", "ab", "4711", "\"rechnungen gas\"", "\"e mail\"",
                              "Stromrechnung Müller", "Rechnung OR Abend", "rechnung -gas", "Wort* Gas", "\"muller muller\" -gas"})
        for (const bool files : {false, true})
            EXPECT_EQ(searchtest::HitLines(*a, typed, files), searchtest::HitLines(*b, typed, files)) << typed << (files ? " (files)" : " (pages)");
    EXPECT_EQ(searchtest::HitLines(*b, "echnung", false).size(), 16u) << "inside Rechnung, Stromrechnung, Rechnungen";
}

TEST(WordList, ExpressionWritesOutPrefixesWithTheirTerms) {
    search::TWordList list;
    list.withPrefix = [](const std::string &prefix, std::size_t) -> std::optional<std::vector<search::TIndexedWord>> {
        if (prefix == "viel")
            return std::nullopt;
        if (prefix == "mail")
            return std::vector<search::TIndexedWord>{{"mail", 5}, {"mails", 2}};
        if (prefix == "rechnung")
            return std::vector<search::TIndexedWord>{{"rechnung", 9}};
        return std::vector<search::TIndexedWord>{};
    };
    list.rowsOf = [](const std::string &word) { return word == "e" ? std::int64_t{40} : std::int64_t{3}; };
    const search::TExpandedExpression e = search::Fts5ExpandedExpression(search::ParseQuery("viel E-Mail OR Rechnung \"gas\" fehlt"), list);
    EXPECT_EQ(e.match, "\"viel\"* AND (words : (\"e\" + \"mail\" OR \"e\" + \"mails\") OR \"rechnung\") AND "
                       "{words extra} : \"gas\" AND \"fehlt\"*");
    // viel: many words; E-Mail: its rarest part; Rechnung; "gas"; fehlt: none.
    EXPECT_EQ(e.termRows, (std::vector<std::int64_t>{INT64_MAX, 7, 9, 3, 0}));
    EXPECT_EQ(e.termOfPhrase, (std::vector<int>{0, 1, 1, 2, 3, 4}));
}

}  // namespace
