// The embedded index's page texts in runs: a file's pages split by their text's size and read back
// as written, damaged runs refused (cut, a wrong checksum, a length beyond its bytes, a head that
// does not add up) and read as a damaged index, never past their bytes; each run inflated once
// for a query; the runs kept by every write; an index of the version before packed once, its
// answers and a user's corrections kept.
#include "pages_before_runs.h"
#include "search_fixture.h"

#include "facts/document_facts.h"
#include "search/index/index_schema.h"
#include "search/index/packed_page_text.h"
#include "search/index/page_runs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <map>

namespace {

namespace fs = std::filesystem;
using search::TPageText;
using Rows = std::vector<std::string>;

// Runs one statement on its own connection and gives each row as its columns joined by "|". A
// failed prepare leaves stmt null, so the loop is skipped and no rows come back. Rows of one
// column, such as a count(*) or a list of blobs, compare directly against a Rows literal.
Rows rowsOf(const fs::path &db, const std::string &sql) {
    sqlite3 *raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(raw);
    Rows out;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // Every column is read as a blob of sqlite3_column_bytes bytes, so a NUL inside a
            // packed run survives and a count comes back as its text. A NULL column and an empty
            // blob both give a null pointer here, and both become an empty string.
            const auto *text = static_cast<const char *>(sqlite3_column_blob(stmt, i));
            (row += i ? "|" : "") += text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))) : "";
        }
        out.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return out;
}

// Binds the blob only when the statement has a parameter, and only to ?1. SQLITE_TRANSIENT makes
// SQLite copy the bytes before the step. The statement must finish in one step, so it suits UPDATE
// and DELETE, not SELECT.
void exec(const fs::path &db, const std::string &sql, const std::string &blob = {}) {
    sqlite3 *raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(raw);
    if (sqlite3_bind_parameter_count(stmt) > 0)
        sqlite3_bind_blob(stmt, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sql << ": " << sqlite3_errmsg(raw);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

// Pages are numbered from 1. Page i holds sizes[i] copies of one letter, cycling from 'a' to 'z',
// so a case can set the text size of each page exactly.
std::vector<TPageText> pagesOf(const std::vector<std::size_t> &sizes) {
    std::vector<TPageText> pages;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        pages.push_back({static_cast<int>(i) + 1, std::string(sizes[i], static_cast<char>('a' + i % 26))});
    return pages;
}

// The cases show the rule: a page joins the current run while the run's text stays within kRun
// bytes. kRun - 1 plus 1 ends at exactly kRun and stays together; the 5 then starts a second run.
// A page larger than kRun fills a run alone, and empty pages add nothing. At 3000 bytes a page, 11
// pages fit a run and 40 pages give 11, 11, 11 and 7.
TEST(PageRuns, AFilesPagesSplitByTheirTextsSize) {
    constexpr std::size_t kRun = search::kRunTextBytes;
    const struct {
        std::vector<std::size_t> sizes;
        std::vector<std::size_t> runs;  // pages in each run
    } cases[] = {
        {{}, {}},
        {{10}, {1}},
        {{kRun - 1, 1, 5}, {2, 1}},
        {{kRun, 1}, {1, 1}},
        {{kRun * 5}, {1}},
        {{0, 0, kRun / 2, kRun / 2, kRun / 2}, {4, 1}},
        {std::vector<std::size_t>(40, 3000), {11, 11, 11, 7}},
    };
    for (const auto &c : cases) {
        const std::vector<TPageText> pages = pagesOf(c.sizes);
        std::vector<std::size_t> runs;
        const TPageText *next = pages.data();
        // Each run must be a span over the caller's own vector, directly after the one before it,
        // not a copy. Matching the list of run sizes then proves that the runs cover every page in
        // order.
        for (const std::span<const TPageText> run : search::PageRunsOf(pages)) {
            EXPECT_EQ(run.data(), next) << "runs follow one another";
            next += run.size();
            runs.push_back(run.size());
        }
        EXPECT_EQ(runs, c.runs) << c.sizes.size() << " pages";
    }
}

// The cases cover what a page may be: page -1, as the reader test below uses for a file's name,
// page 0 and INT_MAX, page numbers out of order, empty texts, an embedded NUL, UTF-8, and 12 pages
// that together exceed a run's size.
TEST(PageRuns, ReadBackAsWritten) {
    const std::vector<std::vector<TPageText>> cases = {
        {},
        {{-1, "Rechnung 2024.pdf"}},
        {{-1, ""}, {1, ""}, {2, "Seite zwei"}},
        {{0, std::string("mit\0Null\n\tund Tab", 17)}, {INT_MAX, "letzte"}, {7, "Grüße"}},
        pagesOf(std::vector<std::size_t>(12, 3000)),
    };
    for (const auto &pages : cases) {
        const std::optional<std::vector<TPageText>> back = search::UnpackPageRun(search::PackPageRun(pages));
        ASSERT_TRUE(back) << pages.size() << " pages";
        EXPECT_EQ(*back, pages);
    }
}

// A run's head before deflating, written here by hand: the numbers as the run writes them.
std::string number(std::uint64_t n) {
    std::string out;
    // Seven bits at a time, lowest first; each byte but the last has its high bit set. For
    // example, 300 gives 0xAC and then 0x02.
    for (; n >= 0x80; n >>= 7)
        out += static_cast<char>((n & 0x7F) | 0x80);
    return out + static_cast<char>(n);
}

TEST(PageRuns, DamagedRunsAreRefused) {
    const std::string good = search::PackPageRun(pagesOf({200, 300, 50}));
    std::string wrongSum = good;
    // The checksum is the last bytes of a run, so flipping one bit of the last byte damages only
    // the sum.
    wrongSum.back() = static_cast<char>(wrongSum.back() ^ 0x01);
    std::string wrongData = good;
    wrongData[good.size() / 2] = static_cast<char>(wrongData[good.size() / 2] ^ 0x20);
    std::string longer = good;
    longer[0] = static_cast<char>(longer[0] + 1);  // the length says one byte more than inflates
    // 16 MB and one of zeros: deflated to a few kilobytes, above what any run may hold.
    const std::string bomb = search::PackPageText(std::string((std::size_t{16} << 20) + 1, '\0'));
    // The hand-built heads follow the layout the run writes before deflating: a count of pages,
    // then a page number and a text length for each page, then the texts one after another. Each
    // case breaks one rule, such as a count, a length or a page number the bytes cannot back, or
    // bytes left over.
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"only a length", good.substr(0, 4)},
        {"cut", good.substr(0, good.size() - 5)},
        {"cut in the checksum", good.substr(0, good.size() - 1)},
        {"wrong checksum", wrongSum},
        {"wrong data", wrongData},
        {"length beyond its bytes", longer},
        {"a length no deflate reaches", std::string("\xff\xff\xff\x00", 4) + good.substr(4)},
        {"bomb", bomb},
        {"a head of more pages than bytes", search::PackPageText(number(1000) + number(1) + number(0))},
        {"a head cut", search::PackPageText(number(2) + number(1) + number(3) + number(2))},
        {"a number without end", search::PackPageText(number(1) + std::string(12, '\xff'))},
        {"texts longer than the run", search::PackPageText(number(1) + number(1) + number(10) + "kurz")},
        {"bytes after the texts", search::PackPageText(number(1) + number(1) + number(4) + "kurz!")},
        {"a page number beyond int", search::PackPageText(number(1) + number(std::uint64_t{INT_MAX} + 2) + number(1) + "x")},
        {"a length beyond the run", search::PackPageText(number(2) + number(1) + number(UINT64_MAX) + number(2) +
                                                         number(2) + "ab")},
    };
    // Every case must give no pages at all. A partial read or an exception would both fail here.
    for (const auto &c : cases)
        EXPECT_FALSE(search::UnpackPageRun(c.bytes)) << c.what;
    // Every cut of a good run.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(search::UnpackPageRun(good.substr(0, n))) << "cut to " << n;
    // The bomb's own bytes are still a run's outer form, refused for its length alone.
    EXPECT_LT(bomb.size(), std::size_t{64} << 10);
}

TEST(PageRunReader, InflatesEachRunOnceWhileKept) {
    // Run 3 holds bytes that are not a run, and run 4 is not stored at all. Text below must answer
    // both with no text, not with an error.
    std::map<std::int64_t, std::string> stored = {
        {1, search::PackPageRun(std::vector<TPageText>{{-1, "name"}, {1, "eins"}, {2, "zwei"}})},
        {2, search::PackPageRun(std::vector<TPageText>{{3, "drei"}})},
        {3, "beschädigt"},
    };
    // Counts how often the reader asks for each run. That count is the only view the test has of
    // what the reader keeps.
    std::map<std::int64_t, int> fetched;
    search::TPageRunReader reader([&](std::int64_t run) -> std::optional<std::string> {
        ++fetched[run];
        const auto found = stored.find(run);
        return found == stored.end() ? std::nullopt : std::optional(found->second);
    });
    // Text takes a run and a page. Reading run 1 for page 2, and later for pages -1 and 1, must
    // inflate run 1 only once.
    EXPECT_EQ(reader.Text(1, 2), "zwei");
    EXPECT_EQ(reader.Text(2, 3), "drei");
    EXPECT_EQ(reader.Text(1, -1), "name");
    EXPECT_EQ(reader.Text(1, 1), "eins");
    // A page missing from a run it already holds gives no text and does not fetch the run again.
    EXPECT_EQ(reader.Text(1, 3), std::nullopt) << "a page of another run";
    EXPECT_EQ(reader.Text(3, 1), std::nullopt) << "damaged";
    // Asked a second time, the damaged run is still not fetched again, as the count below shows:
    // the failure is kept like a good run.
    EXPECT_EQ(reader.Text(3, 1), std::nullopt) << "damaged";
    EXPECT_EQ(reader.Text(4, 1), std::nullopt) << "missing";
    // Exactly one fetch per run, including the damaged and the missing one.
    EXPECT_EQ(fetched, (std::map<std::int64_t, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));

    // Runs of large texts are let go, oldest first, and fetched again when asked again.
    const std::string mb(std::size_t{1} << 20, 'x');
    // Six runs of 1 MB each. The reader cannot keep them all, so the earliest must be dropped.
    for (std::int64_t run = 10; run < 16; ++run)
        stored[run] = search::PackPageRun(std::vector<TPageText>{{1, mb}});
    for (std::int64_t run = 10; run < 16; ++run)
        ASSERT_EQ(reader.Text(run, 1), mb);
    EXPECT_EQ(reader.Text(15, 1), mb);
    // Reading run 15 first makes sure it is the newest. Run 10, read first in the loop, is the one
    // that was dropped, so it is fetched a second time.
    EXPECT_EQ(reader.Text(10, 1), mb);
    EXPECT_EQ(fetched[15], 1) << "the newest kept";
    EXPECT_EQ(fetched[10], 2) << "the oldest let go";
}

search::TFileEntry entry(const std::string &path) { return {path, {1, 1}, {}}; }

// A long file (pages of some 3 KB, a word of its own on each: four runs) beside short ones.
std::vector<searchtest::IndexedFolder::File> files() {
    // Each page starts with its own word, "Seite" and the page number, and is padded past 3000
    // bytes. Every page holds "Handbuch" and "Rechnung", so the tests below can count 40 hits from
    // this one file.
    std::vector<TPageText> pages;
    for (int page = 1; page <= 40; ++page) {
        std::string text = "Seite" + std::to_string(page) + " Handbuch";
        while (text.size() < 3000)
            text += " Kapitel " + std::to_string(page * 7 + static_cast<int>(text.size()) % 13) + " Abschnitt Rechnung";
        pages.push_back({page, text});
    }
    return {{entry("/d/handbuch.pdf"), "handbuch.pdf Betriebsanleitung", pages},
            {entry("/d/brief.pdf"), "brief.pdf", {{1, "Sehr geehrte Frau Müller, anbei die Rechnung"}}},
            {entry("/d/leer.pdf"), "leer.pdf Deckblatt", {}}};
}


// Every text the runs hold.
std::string runTexts(const fs::path &db) {
    std::string out;
    for (const std::string &blob : rowsOf(db, "SELECT text FROM page_runs")) {
        const auto run = search::UnpackPageRun(blob);
        EXPECT_TRUE(run);
        for (const TPageText &p : run ? *run : std::vector<TPageText>{})
            out += p.text + "\n";
    }
    return out;
}

TEST(PageRunsInTheIndex, KeptByEveryWrite) {
    searchtest::IndexedFolder folder;
    folder.Put(files());
    const fs::path db = folder.db();
    // After a write no page keeps text in its own row, and every page points to a run.
    EXPECT_EQ(rowsOf(db, "SELECT count(*) FROM pages WHERE length(text) > 0 OR run IS NULL"), Rows{"0"});
    // Ordered by path: brief, then handbuch, then leer. leer has no pages but still has one run,
    // so a file's name is kept in a run as well.
    EXPECT_EQ(rowsOf(db, "SELECT count(DISTINCT p.run) FROM pages p JOIN files f ON f.id = p.file GROUP BY f.path ORDER BY f.path"),
              (Rows{"1", "4", "1"}))
        << "brief, handbuch (name and 40 pages), leer";
    {
        const std::unique_ptr<search::TSearchIndex> index = folder.Open(false);
        // PagesOf returns the 40 pages exactly as they were put, without the name.
        EXPECT_EQ(index->PagesOf("/d/handbuch.pdf"), std::optional(files()[0].pages));
        const std::vector<std::string> found = searchtest::HitLines(*index, "Seite37", false);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].starts_with("/d/handbuch.pdf:37:0 ")) << found[0];
        EXPECT_NE(found[0].find("Seite37"), std::string::npos) << found[0];
        const std::vector<std::string> named = searchtest::HitLines(*index, "Betriebsanleitung", true);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_TRUE(named[0].starts_with("/d/handbuch.pdf:0:0 ")) << named[0];
        EXPECT_NE(named[0].find("Betriebsanleitung"), std::string::npos) << named[0];
    }
    {
        const std::unique_ptr<search::TSearchIndex> index = folder.Open(true);
        // The name is written anew in its run: the old one is found nowhere.
        EXPECT_TRUE(index->MoveFile("/d/handbuch.pdf", "/d/alt/anleitung.pdf", "anleitung.pdf Gebrauchsanweisung"));
        EXPECT_TRUE(index->MoveFile("/d/leer.pdf", "/d/alt/leer.pdf", "leer.pdf Titelseite"));
    }
    EXPECT_EQ(runTexts(db).find("Betriebsanleitung"), std::string::npos);
    EXPECT_EQ(runTexts(db).find("Deckblatt"), std::string::npos);
    EXPECT_EQ(folder.Find("Gebrauchsanweisung"), (std::set<std::string>{"/d/alt/anleitung.pdf"}));
    EXPECT_EQ(folder.Find("Titelseite"), (std::set<std::string>{"/d/alt/leer.pdf"}));
    EXPECT_EQ(folder.Open(false)->PagesOf("/d/alt/anleitung.pdf"), std::optional(files()[0].pages));
    // Six runs, as before the moves: each name was rewritten inside its existing run, and no run
    // was added.
    EXPECT_EQ(rowsOf(db, "SELECT count(*) FROM page_runs"), Rows{"6"});
    {
        const std::unique_ptr<search::TSearchIndex> index = folder.Open(true);
        index->RemoveFile("/d/alt/anleitung.pdf");
        // Removing handbuch drops its 4 runs. Putting brief again replaces its one run, so brief's
        // new run and leer's run remain.
        index->PutFile(entry("/d/brief.pdf"), "brief.pdf", {{1, "Mahnung"}});
    }
    EXPECT_EQ(rowsOf(db, "SELECT count(*) FROM page_runs"), Rows{"2"}) << "no run without its pages";
    EXPECT_EQ(rowsOf(db, "SELECT count(*) FROM page_runs WHERE id NOT IN (SELECT run FROM pages)"), Rows{"0"});
    // "Rechnung" was only in handbuch's pages and in brief's old text.
    EXPECT_EQ(folder.Find("Rechnung"), std::set<std::string>{});
}

// Damage in a run (as a disk or another program might leave it) is a damaged index for the pages
// of that run, named as such: never a crash, a wrong text, or a read past the bytes.
TEST(PageRunsInTheIndex, ADamagedRunIsADamagedIndexForItsPages) {
    const std::string bomb = search::PackPageText(std::string((std::size_t{16} << 20) + 1, ' '));
    // Each kind of damage gets a fresh folder, so every case starts from a good index.
    for (const char *damage : {"cut", "checksum", "bomb", "gone"}) {
        searchtest::IndexedFolder folder;
        folder.Put(files());
        const fs::path db = folder.db();
        // The run of brief's pages. Only that file holds "Müller", so a search for it must read
        // the damaged run.
        const std::string run = "(SELECT run FROM pages p JOIN files f ON f.id = p.file WHERE f.path = '/d/brief.pdf' LIMIT 1)";
        const std::string damageName = damage;
        if (damageName == "cut")
            exec(db, "UPDATE page_runs SET text = substr(text, 1, length(text) - 3) WHERE id = " + run);
        else if (damageName == "checksum")
            exec(db, "UPDATE page_runs SET text = substr(text, 1, length(text) - 1) ||"
                     " CASE WHEN substr(text, -1) = x'00' THEN x'01' ELSE x'00' END WHERE id = " + run);
        else if (damageName == "bomb")
            exec(db, "UPDATE page_runs SET text = ?1 WHERE id = " + run, bomb);
        else
            exec(db, "DELETE FROM page_runs WHERE id = " + run);
        const std::unique_ptr<search::TSearchIndex> index = folder.Open(false);
        // Searching by page and searching by file must both report the damaged index, with the
        // same fault and message.
        for (const bool perFile : {false, true})
            try {
                searchtest::HitLines(*index, "Müller", perFile);
                ADD_FAILURE() << damage << ": a damaged run read";
            } catch (const search::TIndexError &e) {
                EXPECT_EQ(e.Fault(), search::TIndexFault::Corrupt) << damage;
                EXPECT_STREQ(e.what(), "Index beschädigt: ein Seitentext ist nicht lesbar") << damage;
            }
        EXPECT_THROW(index->PagesOf("/d/brief.pdf"), search::TIndexError) << damage;
        // The 40 pages of handbuch and its name still give 41 hits: the damage stays within
        // brief's run.
        EXPECT_EQ(searchtest::HitLines(*index, "Handbuch", false).size(), 41u) << damage << ": the other runs read";
    }
}

// The version before runs, as it left an index: read as it is, then packed once by the next
// writer with its room given back; the same answers, pages and a user's corrected facts after.
TEST(PageRunsInTheIndex, TheVersionBeforeIsPackedOnce) {
    searchtest::IndexedFolder folder;
    folder.Put(files());
    // The facts are corrected before the old layout is built, so the check after packing shows
    // whether the packing writer keeps them.
    facts::TDocumentFacts corrected;
    corrected.sender = facts::TFact{"Stadtwerke Grabenweg", "", 1, std::nullopt, "", 1.0};
    ASSERT_TRUE(folder.Open(true)->PutFacts("/d/brief.pdf", corrected));
    const fs::path db = folder.db();
    searchtest::LayOutPagesBeforeRuns(db);
    // Marks the file as the older schema, so the next writer must convert it.
    exec(db, "UPDATE index_schema SET version = 8, readable_from = 8");
    // Total bytes of the pages packed one by one, the measure the runs must beat by half.
    const long long before = std::stoll(rowsOf(db, "SELECT sum(length(text)) FROM pages")[0]);
    const char *const queries[] = {"Rechnung", "Seite12", "\"Kapitel 7\"", "Betriebsanleitung", "Deckblatt", "Müller -Seite1"};
    std::map<std::string, std::vector<std::string>> answers;
    {
        // Opened only for reading, the old layout must be read as it is. These answers are the
        // reference for after the packing.
        const std::unique_ptr<search::TSearchIndex> read = folder.Open(false);
        EXPECT_EQ(read->PagesOf("/d/handbuch.pdf"), std::optional(files()[0].pages));
        for (const char *q : queries)
            for (const bool perFile : {false, true})
                answers[q + std::to_string(perFile)] = searchtest::HitLines(*read, q, perFile);
    }
    // 40 pages of handbuch and brief's page make 41 hits, so the reference comes from real data,
    // not from an empty index.
    EXPECT_EQ(answers["Rechnung0"].size(), 41u);

    // Opening for writing does the packing. Every check below runs while this index is still open.
    const std::unique_ptr<search::TSearchIndex> index = folder.Open(true);
    EXPECT_EQ(rowsOf(db, "SELECT version, readable_from FROM index_schema"),
              Rows{std::to_string(search::kSchemaVersion) + "|" + std::to_string(search::kEmbeddedReadableFrom)});
    EXPECT_EQ(rowsOf(db, "SELECT count(*) FROM pages WHERE length(text) > 0 OR run IS NULL"), Rows{"0"});
    // The same six runs as a fresh write of these files.
    EXPECT_EQ(rowsOf(db, "SELECT count(*) FROM page_runs"), Rows{"6"});
    EXPECT_LT(std::stoll(rowsOf(db, "SELECT sum(length(text)) FROM page_runs")[0]), before / 2);
    // No free pages remain in the file, so the space of the per-page texts was given back, not
    // just freed inside the file.
    EXPECT_EQ(rowsOf(db, "PRAGMA freelist_count"), Rows{"0"}) << "the texts' room given back";
    EXPECT_EQ(index->FactsOf("/d/brief.pdf"), std::optional(corrected)) << "a user's correction kept";
    EXPECT_EQ(index->PagesOf("/d/handbuch.pdf"), std::optional(files()[0].pages));
    for (const char *q : queries)
        for (const bool perFile : {false, true})
            EXPECT_EQ(searchtest::HitLines(*index, q, perFile), answers[q + std::to_string(perFile)]) << q << " " << perFile;
}

}  // namespace
