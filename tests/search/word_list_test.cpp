// The embedded index's list of its words: its counts are those of the full-text index itself after
// every kind of write, an index of the version before gets its list from its rows, and a query
// whose prefixes are written out from the list finds the pages the prefix found, ranked as
// before where the list's counts are those BM25 counts. Its table of word pairs likewise: kept by
// every write, filled for an index of the version before, and a query of phrases asked of it
// finds and ranks what the full-text table found.
#include "search_fixture.h"

#include "search/index/fts5_expression.h"
#include "search/index/fts5_phrase_rank.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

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
    exec(db, "DROP TABLE word_pairs; DROP TABLE word_list; UPDATE index_schema SET version = 5");
}

// The pairs with the rows and places holding each: the same for the same files, whatever the
// rows' ids.
Rows pairsOf(const fs::path &db) { return rowsOf(db, "SELECT term, doc, cnt FROM temp.v ORDER BY term", "word_pairs"); }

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

// What a query finds, per page or per file, in order: path, page, further pages, snippet.
std::vector<std::string> hits(search::TSearchIndex &from, const std::string &typed, bool files) {
    std::vector<std::string> out;
    const search::TSearchQuery q = search::ParseQuery(typed);
    for (const search::TSearchHit &h : files ? from.SearchFiles(q, 50) : from.Search(q, 50))
        out.push_back(h.path + ":" + std::to_string(h.page) + ":" + std::to_string(h.morePages) + " " + h.snippet);
    return out;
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
            std::vector<std::string> now = hits(*index, c.typed, files), then = hits(asBefore, c.typed, files);
            if (!c.ordered) {
                std::sort(now.begin(), now.end());
                std::sort(then.begin(), then.end());
            }
            EXPECT_EQ(now, then) << c.typed << (files ? " (files)" : " (pages)");
        }
    EXPECT_FALSE(hits(*index, "rechn*", false).empty());
    EXPECT_EQ(hits(*index, "abe*", false).size(), 3u) << "Abend, not inside Grabenweg";
}

// The files as the writes of FollowEveryWrite leave them, for an index made of them at once.
std::vector<searchtest::IndexedFolder::File> filesAfterWrites() {
    return {{entry("/d/a.pdf"), "a.pdf", {{1, "Gutschrift für Schäfer mit freundlichen Grüßen"}}},
            {entry("/d/neu/Abwasser.pdf"), "neu Abwasser.pdf", {{1, "Wasserrechnung Grabenweg bis zum Ende"}}}};
}

TEST(WordPairs, FollowEveryWrite) {
    searchtest::IndexedFolder folder;
    folder.Put({{entry("/d/a.pdf"), "a.pdf", {{1, "Stromrechnung für Müller 1.234,56 EUR"}, {2, "Betrag bis zum 1. Mai"}}},
                {entry("/d/b.pdf"), "b.pdf", {{1, "IBAN DE89 3704 0044 0532 0130 00 Betrag bis zum"}}},
                {entry("/d/c.pdf"), "c.pdf", {{1, "Wasserrechnung Grabenweg bis zum Ende"}}}});
    {
        const std::unique_ptr<search::TSearchIndex> index = folder.Open(true);
        index->Begin();
        index->PutFile(entry("/d/a.pdf"), "a.pdf", {{1, "Gutschrift für Schäfer mit freundlichen Grüßen"}});
        index->RemoveFile("/d/b.pdf");
        index->Commit();
        EXPECT_TRUE(index->MoveFile("/d/c.pdf", "/d/neu/Abwasser.pdf", "neu Abwasser.pdf"));
    }
    searchtest::IndexedFolder fresh;
    fresh.Put(filesAfterWrites());
    const Rows pairs = pairsOf(folder.db());
    EXPECT_EQ(pairs, pairsOf(fresh.db()));
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), "freundlichen_grussen|1|1"), pairs.end());
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), "bis_zum|1|1"), pairs.end()) << "a.pdf's and b.pdf's gone";
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), "neu_abwasser|1|1"), pairs.end()) << "the name moved";
    EXPECT_EQ(folder.Find("\"bis zum\""), (std::set<std::string>{"/d/neu/Abwasser.pdf"}));
}

TEST(WordPairs, TheIndexBeforeGetsThemFromItsRows) {
    searchtest::IndexedFolder folder;
    folder.Put(filesAfterWrites());
    const Rows made = pairsOf(folder.db());
    exec(folder.db(), "DROP TABLE word_pairs; UPDATE index_schema SET version = 6");
    // Read as it is, the phrases found in the full-text table.
    EXPECT_EQ(folder.Find("\"freundlichen Grüßen\""), (std::set<std::string>{"/d/a.pdf"}));
    folder.Open(true);
    EXPECT_EQ(rowsOf(folder.db(), "SELECT version FROM index_schema"), Rows{std::to_string(search::kSchemaVersion)});
    EXPECT_EQ(pairsOf(folder.db()), made);
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(folder.Find("\"freundlichen Grüßen\""), (std::set<std::string>{"/d/a.pdf"}));
}

TEST(WordPairs, PhrasesFindAndRankAsTheFullTextTable) {
    searchtest::IndexedFolder folder;
    folder.Put(rankedPages());
    // The same rows, read as the version before the pairs reads them.
    const fs::path before = folder.root() / "before.sqlite";
    fs::copy_file(folder.db(), before);
    exec(before, "UPDATE index_schema SET version = 6");
    search::TSQLiteSearchIndex asBefore(before, search::TSQLiteSearchIndex::TMode::Read);
    const std::unique_ptr<search::TSearchIndex> index = folder.Open(false);
    // Phrases of two and three words, repeated words, prefixes written out (E-Mail: mail, mails) and
    // asked as prefixes (wort*: more words than are written out), phrases joined by OR and AND,
    // with a term left out, one on no page, and phrases beside words (the full-text table's road).
    const char *const cases[] = {
        "\"rechnungen gas\"", "\"Rechnung Rechnung\"", "\"rechnung rechnung rechnung\"", "E-Mail", "\"E-Mail\"*",
        "\"e mail\"", "\"gas e mails\"", "\"wort2 wort*\"", "\"muller muller\" -gas", "\"rechnungsnummer 4711 muller\"",
        "\"e mail\" OR \"rechnungen gas\"", "\"rechnung rechnungen\" \"rechnungen gas\"", "\"rechnung gas\"",
        "\"rechnungen gas\" Mail",
    };
    for (const char *typed : cases)
        for (const bool files : {false, true})
            EXPECT_EQ(hits(*index, typed, files), hits(asBefore, typed, files)) << typed << (files ? " (files)" : " (pages)");
    EXPECT_EQ(hits(*index, "\"rechnungen gas\"", false).size(), 10u);
    // Answered by the pair table: without its rows, the phrases find nothing.
    exec(folder.db(), "INSERT INTO word_pairs(word_pairs) VALUES('delete-all')");
    EXPECT_TRUE(hits(*index, "\"rechnungen gas\"", false).empty());
    EXPECT_FALSE(hits(*index, "\"rechnungen gas\" Mail", false).empty());
}

// Each matching row with its rank, "id|rank", by id: on a connection of its own with the ranking
// functions; arguments bound as ?1, ?2, ...
Rows ranks(const fs::path &db, const std::string &sql, const std::vector<std::string> &args) {
    sqlite3 *raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    EXPECT_TRUE(search::RegisterPhraseRank(raw));
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(raw);
    for (std::size_t i = 0; i < args.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
    Rows out;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        char rank[32];
        std::snprintf(rank, sizeof rank, "%.17g", sqlite3_column_double(stmt, 1));
        out.push_back(std::to_string(sqlite3_column_int64(stmt, 0)) + "|" + rank);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return out;
}

std::string joinedNumbers(const auto &values) {
    std::string out;
    for (const auto v : values)
        (out += out.empty() ? "" : " ") += std::to_string(v);
    return out;
}

TEST(WordPairs, RankAsTheFullTextTableOnEveryRow) {
    searchtest::IndexedFolder folder;
    folder.Put(rankedPages());
    search::TWordList list;
    list.withPrefix = [](const std::string &, std::size_t) { return std::optional<std::vector<search::TIndexedWord>>(); };
    list.rowsOf = [](const std::string &word) { return std::int64_t(word.size()); };
    for (const char *typed : {"\"rechnung rechnungen\" OR \"rechnungen gas\" OR \"muller muller\"", "\"rechnung rechnung\"",
                              "\"gas e mails\" OR \"rechnung rechnung rechnung\""}) {
        const search::TSearchQuery q = search::ParseQuery(typed);
        const search::TExpandedExpression plain = search::Fts5ExpandedExpression(q, list);
        const std::optional<search::TExpandedExpression> pairs = search::Fts5PairExpression(q, list);
        ASSERT_TRUE(pairs) << typed;
        const Rows sizes = rowsOf(folder.db(), "SELECT orvik_sizes(fts) FROM fts WHERE fts MATCH 'rechnung' LIMIT 1");
        ASSERT_EQ(sizes.size(), 1u);
        const Rows expected = ranks(folder.db(), "SELECT rowid, orvik_rank(fts, ?2, ?3) FROM fts WHERE fts MATCH ?1 ORDER BY rowid",
                                    {plain.match, joinedNumbers(plain.termRows), joinedNumbers(plain.termOfPhrase)});
        EXPECT_EQ(ranks(folder.db(),
                        "SELECT rowid, orvik_rank(word_pairs, ?2, ?3, ?4) FROM word_pairs WHERE word_pairs MATCH ?1 ORDER BY rowid",
                        {pairs->match, joinedNumbers(pairs->termRows), joinedNumbers(pairs->termOfPhrase), sizes.front()}),
                  expected)
            << typed;
        EXPECT_GE(expected.size(), 3u) << typed;
    }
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
    // Of the pair table: phrases alone, phrase for phrase with the same terms.
    EXPECT_FALSE(search::Fts5PairExpression(search::ParseQuery("viel E-Mail OR Rechnung"), list));
    const std::optional<search::TExpandedExpression> pairs =
        search::Fts5PairExpression(search::ParseQuery("E-Mail OR \"gas werk\" \"viel zu viel\"*"), list);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->match, "((\"e_mail\" OR \"e_mails\") OR \"gas_werk\") AND \"viel_zu\" + \"zu_viel\"*");
    EXPECT_EQ(pairs->termRows, (std::vector<std::int64_t>{7, 3, 3}));
    EXPECT_EQ(pairs->termOfPhrase, (std::vector<int>{0, 0, 1, 2}));
}

}  // namespace
