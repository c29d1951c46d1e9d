#include "search_fixture.h"

#include "search/index/fts5_expression.h"
#include "search/index/hit_output.h"
#include "search/index/index_location.h"
#include "search/index/snippet.h"
#include "search/indexer/text_extractor.h"
#include "platform/clock.h"
#include "support/busy_database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <map>
#include <stop_token>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

unsigned modeOf(const fs::path &p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// Whatever the user types is words to find or our own operators, never the index's syntax: FTS5
// and tsquery operators, column filters, quotes and SQL find the files that hold those words and
// nothing else.
class TypedSyntax : public searchtest::OnBothBackends {};

TEST_P(TypedSyntax, OnlyChoosesWords) {
    searchtest::IndexedFolder folder(GetParam());
    folder.Write("a.txt", "Rechnung OR Mahnung NOT bezahlt");
    folder.Write("b.txt", "Mahnung allein");
    folder.Write("c.txt", "Rechnung allein");
    folder.Write("d.txt", "words extra inner: near drop table files");
    folder.Index();
    const struct {
        const char *query;
        Names expected;
    } cases[] = {
        {"Rechnung OR Mahnung", {"a.txt", "b.txt", "c.txt"}},
        {"Rechnung or Mahnung", {"a.txt"}},
        {"Mahnung NOT bezahlt", {"a.txt"}},
        {"Rechnung AND allein", {"c.txt"}},
        {"words:rechnung", {}},
        {"{words inner}: allein", {}},
        {"NEAR(Mahnung allein)", {}},
        {"Mahnung allein", {"b.txt"}},
        {"allein\" OR \"Rechnung", {}},
        {"Rechnung allein", {"c.txt"}},
        {"x'); DROP TABLE files;--", {}},
        {"drop table files", {"d.txt"}},
        {"^Mahnung", {"a.txt", "b.txt"}},
        {"Mahnung -bezahlt", {"b.txt"}},
        {"\"\"\"", {}},
        {"*", {}},
        {"(", {}},
        {"Mahnung | allein", {"b.txt"}},
        {"!bezahlt", {"a.txt"}},
        {"allein' | 'Rechnung", {"c.txt"}},
        {"Mahnung:*", {"a.txt", "b.txt"}},
        {"bezahlt\\", {"a.txt"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder.Find(c.query), c.expected) << c.query;
    // The tables are still there after all of it.
    EXPECT_EQ(folder.Find("allein"), (Names{"b.txt", "c.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, TypedSyntax,
                         ::testing::Values(searchtest::Backend::SQLite, searchtest::Backend::PostgreSQL),
                         searchtest::backendName);

// One hit per file for the search field: the file's best page (its name only when no page
// matches) and how many more of its pages match; the limit counts files. Per page as before for
// `orvik-search query`.
class FileHits : public searchtest::OnBothBackends {};

TEST_P(FileHits, OneHitPerFileWithItsBestPage) {
    searchtest::IndexedFolder folder(GetParam());
    folder.Put({{{"/d/strom.pdf", {1, 1}}, "strom.pdf",
                 {{1, "Deckblatt"}, {2, "Stromrechnung Dezember"}, {3, "Stromrechnung Dezember"},
                  {4, "Stromzähler Januar"}, {5, "Anhang"}}},
                {{"/d/stromtarif.txt", {1, 1}}, "stromtarif.txt", {{0, "Preise"}}},
                {{"/d/brief.txt", {1, 1}}, "brief.txt", {{0, "Ihr Strom wird teurer"}}}});
    const std::unique_ptr<search::TSearchIndex> index = folder.Open(false);
    const auto byPath = [&](const std::string &typed, int limit) {
        std::map<std::string, search::TSearchHit> out;
        const std::vector<search::TSearchHit> hits = index->SearchFiles(search::ParseQuery(typed), limit);
        for (const search::TSearchHit &hit : hits)
            out[hit.path] = hit;
        EXPECT_EQ(out.size(), hits.size()) << typed << ": a file came twice";
        return out;
    };

    // Two equal pages: the first of them, and one more.
    std::map<std::string, search::TSearchHit> hits = byPath("dezember", 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits["/d/strom.pdf"].page, 2);
    EXPECT_EQ(hits["/d/strom.pdf"].morePages, 1);
    EXPECT_EQ(hits["/d/strom.pdf"].snippet, "Stromrechnung «Dezember»");

    // The name and three pages of strom.pdf: its best page as the pages rank, two more; a hit in
    // a name alone stands on no page.
    hits = byPath("strom", 10);
    ASSERT_EQ(hits.size(), 3u);
    int bestPage = 0;
    for (const search::TSearchHit &page : index->Search(search::ParseQuery("strom"), 10))
        if (page.path == "/d/strom.pdf" && page.page > 0 && bestPage == 0)
            bestPage = page.page;
    EXPECT_NE(bestPage, 0);
    EXPECT_EQ(hits["/d/strom.pdf"].page, bestPage);
    EXPECT_EQ(hits["/d/strom.pdf"].morePages, 2);
    EXPECT_EQ(hits["/d/stromtarif.txt"].page, 0);
    EXPECT_EQ(hits["/d/stromtarif.txt"].morePages, 0);
    EXPECT_EQ(hits["/d/stromtarif.txt"].snippet, "«stromtarif».txt");
    EXPECT_EQ(hits["/d/brief.txt"].page, 0);
    EXPECT_EQ(hits["/d/brief.txt"].morePages, 0);

    // The limit counts files.
    EXPECT_EQ(byPath("strom", 2).size(), 2u);
    EXPECT_EQ(byPath("Deckblatt", 10)["/d/strom.pdf"].morePages, 0);
    EXPECT_TRUE(index->SearchFiles(search::ParseQuery("Wasser"), 10).empty());
    // Per page: the name and each matching page of strom.pdf, the other two files once.
    EXPECT_EQ(index->Search(search::ParseQuery("strom"), 10).size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Backends, FileHits, ::testing::Values(searchtest::Backend::SQLite, searchtest::Backend::PostgreSQL),
                         searchtest::backendName);

// Pages rank by how often they hold what was sought (a word, a prefix, a phrase, several words),
// whichever way the back end gets there; a file's row is its best page.
TEST_P(FileHits, MoreOftenRanksFirst) {
    searchtest::IndexedFolder folder(GetParam());
    // Pages of some length: the embedded index keeps no page sizes, and its rank turns round
    // where pages hold a few words only.
    const std::string tail = " Anlage Seite Datum Kundennummer Auftrag Lieferung Abschlag Konto netto brutto"
                             " Anlage Seite Datum Kundennummer Auftrag Lieferung Abschlag Konto netto brutto";
    folder.Put({{{"/d/a.txt", {1, 1}}, "a.txt", {{0, "Gas Strom Wasser Miete Gas" + tail}}},
                {{"/d/b.txt", {1, 1}}, "b.txt", {{0, "Strom Gas Strom Wasser Strom Gas Strom Miete Strom" + tail}}},
                {{"/d/c.txt", {1, 1}}, "c.txt", {{0, "Strom Gas Strom Wasser Miete Gas" + tail}}},
                {{"/d/d.txt", {1, 1}}, "d.txt", {{0, "Strom Gas Miete Wasser Gas Miete" + tail}}}});
    const std::unique_ptr<search::TSearchIndex> index = folder.Open(false);
    const struct {
        const char *query;
        std::vector<std::string> order;
    } cases[] = {
        {"Strom", {"/d/b.txt", "/d/c.txt", "/d/a.txt", "/d/d.txt"}},
        {"Str*", {"/d/b.txt", "/d/c.txt", "/d/a.txt", "/d/d.txt"}},
        {"\"Strom Gas\"", {"/d/b.txt", "/d/c.txt", "/d/d.txt"}},
        {"Strom Miete", {"/d/b.txt", "/d/c.txt", "/d/d.txt", "/d/a.txt"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> pages, files;
        for (const search::TSearchHit &hit : index->Search(search::ParseQuery(c.query), 10))
            pages.push_back(hit.path);
        for (const search::TSearchHit &hit : index->SearchFiles(search::ParseQuery(c.query), 10))
            files.push_back(hit.path);
        EXPECT_EQ(pages, c.order) << c.query;
        EXPECT_EQ(files, c.order) << c.query;
    }
}

TEST(SearchQuerySyntax, ExpressionQuotesEveryWord) {
    const std::string fts = search::Fts5Expression(search::ParseQuery("Müller \"a\"\"b\" x*"));
    EXPECT_EQ(fts, "\"muller\"* AND {words extra} : \"a\" AND {words extra} : \"b\" AND "
                   "{words extra} : \"x\"*");
}

TEST(SearchSnippet, MarksTheHitInItsOwnSpelling) {
    const search::TSearchQuery q = search::ParseQuery("mueller");
    EXPECT_EQ(search::MakeSnippet("Sehr geehrter\nHerr  Müller, danke", q), "Sehr geehrter Herr «Müller», danke");
    const std::string longText = std::string(300, 'a') + " Stromrechnung " + std::string(300, 'b');
    const std::string s = search::MakeSnippet(longText, search::ParseQuery("rechnung"));
    EXPECT_NE(s.find("«Stromrechnung»"), std::string::npos) << s;
    EXPECT_LT(s.size(), 200u);
    // A digit group of an amount, which the index finds, is marked in its amount.
    EXPECT_EQ(search::MakeSnippet("Betrag 1.234,56 EUR", search::ParseQuery("234")), "Betrag «1.234,56» EUR");
}

// Escaped lines are safe on a terminal whatever a document or a name holds; raw records are the
// fields as they are, and a NUL in one cannot start a record of its own.
TEST(SearchHitOutput, EscapesOrNulRecords) {
    using namespace std::string_literals;
    struct Case {
        std::string path, snippet, escaped, raw;
    };
    const Case cases[] = {
        {"/d/a\tb\\c\nd.txt", "x «y»\tz", "/d/a\\tb\\\\c\\nd.txt\t3\tx «y»\\tz\n", "/d/a\tb\\c\nd.txt\t3\tx «y»\tz\0"s},
        // Escape sequences: ESC, BEL, CR, backspace, DEL, the C1 CSI and an OSC ended by ST.
        {"/d/\x1b[2Jrot.pdf", "a\x07" "b\rc\bd\x7f e\u009b1m \x1b]0;Titel\x1b\\",
         "/d/\\x1b[2Jrot.pdf\t3\ta\\x07b\\x0dc\\x08d\\x7f e\\xc2\\x9b1m \\x1b]0;Titel\\x1b\\\\\n",
         "/d/\x1b[2Jrot.pdf\t3\ta\x07" "b\rc\bd\x7f e\u009b1m \x1b]0;Titel\x1b\\\0"s},
        // A byte that is no UTF-8 (a Latin-1 name) and a lone CSI byte; umlauts stay as they are.
        {"/d/M\xfcller.txt", "\x9b" "31m Müller", "/d/M\\xfcller.txt\t3\t\\x9b31m Müller\n",
         "/d/M\xfcller.txt\t3\t\x9b" "31m Müller\0"s},
        // A NUL inside a field: escaped as any control character, dropped from a raw record.
        {"/d/a\0b.txt"s, "x\0/etc/passwd\t1\tforged"s, "/d/a\\x00b.txt\t3\tx\\x00/etc/passwd\\t1\\tforged\n",
         "/d/ab.txt\t3\tx/etc/passwd\t1\tforged\0"s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.escaped);
        const search::TSearchHit hit{c.path, 3, c.snippet};
        EXPECT_EQ(search::FormatHit(hit, false), c.escaped);
        EXPECT_EQ(search::FormatHit(hit, true), c.raw);
    }
    EXPECT_EQ(search::GroupedNumber(1234), "1 234");
    EXPECT_EQ(search::GroupedNumber(1234567), "1 234 567");
    EXPECT_EQ(search::GroupedNumber(12), "12");
}

TEST(SearchDatabase, PrivateFilesAndWriteAheadLog) {
    testsupport::TempDir dir;
    const fs::path db = dir / "orvik" / "index.sqlite";
    search::PrepareIndexFolder(db);
    EXPECT_EQ(modeOf(db.parent_path()), 0700u);
    search::TSQLiteSearchIndex index(db, search::TSQLiteSearchIndex::TMode::Write);
    index.Begin();
    index.PutFile({"/x/a.txt", {1, 2}}, "a.txt", {{0, "Inhalt"}});
    index.Commit();
    EXPECT_EQ(modeOf(db), 0600u);
    ASSERT_TRUE(fs::exists(db.string() + "-wal"));
    EXPECT_EQ(modeOf(db.string() + "-wal"), 0600u);
    EXPECT_EQ(modeOf(db.string() + "-shm"), 0600u);
    // A reader sees what the writer committed while the writer stays open.
    search::TSQLiteSearchIndex reader(db, search::TSQLiteSearchIndex::TMode::Read);
    EXPECT_EQ(reader.Search(search::ParseQuery("inhalt"), 5).size(), 1u);
}

TEST(SearchDatabase, ReadingWithoutAnIndexSaysSo) {
    testsupport::TempDir dir;
    try {
        search::TSQLiteSearchIndex index(dir / "none.sqlite", search::TSQLiteSearchIndex::TMode::Read);
        FAIL() << "opened a missing index";
    } catch (const search::TIndexError &e) {
        EXPECT_EQ(e.Fault(), search::TIndexFault::Missing);
    }
    EXPECT_FALSE(fs::exists(dir / "none.sqlite"));
}

TEST(SearchDatabase, DamagedDatabaseIsReportedAsCorrupt) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "bad.sqlite", std::string(8192, 'x'));
    try {
        search::TSQLiteSearchIndex index(dir / "bad.sqlite", search::TSQLiteSearchIndex::TMode::Write);
        FAIL() << "opened a damaged index";
    } catch (const search::TIndexError &e) {
        EXPECT_EQ(e.Fault(), search::TIndexFault::Corrupt) << e.what();
    }
}

// A busy database is waited for as long as the reader was told, then reported busy; a reader whose
// answer is no longer wanted stops waiting at once, and a statement of one asked to stop ends.
TEST(SearchDatabase, AReaderWaitsForABusyDatabaseUntilItsBoundOrUntilItIsStopped) {
    testsupport::TempDir dir;
    const fs::path db = dir / "index.sqlite";
    {
        search::TSQLiteSearchIndex index(db, search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        for (int i = 0; i < 300; ++i)
            index.PutFile({"/x/" + std::to_string(i) + ".txt", {1, 2}}, "n.txt", {{0, "Zählerstand Nummer " + std::to_string(i)}});
        index.Commit();
    }
    const auto readerRaises = [&](int bound, std::stop_token stop) -> std::string {
        try {
            search::TSQLiteSearchIndex reader(db, search::TSQLiteSearchIndex::TMode::Read, bound, std::move(stop));
            reader.SearchFiles(search::ParseQuery("zählerstand"), 10);
        } catch (const search::TIndexError &e) {
            return e.what();
        }
        return {};
    };
    platform::ManualClock clock;
    const platform::ScopedClock scoped(clock);
    testsupport::BusyDatabase busy(db);
    std::stop_source stop;
    EXPECT_NE(readerRaises(60000, stop.get_token()).find("locked"), std::string::npos);
    EXPECT_GE(clock.elapsed(), std::chrono::milliseconds(60000)) << "gave up before its bound";

    // Stopped while it waits: a bound of days would outlast the test's time limit.
    const std::int64_t slept = clock.sleepCount();
    std::jthread stopper([&] {
        while (clock.sleepCount() < slept + 100)
            std::this_thread::yield();
        stop.request_stop();
    });
    const std::string stopped = readerRaises(1'000'000'000, stop.get_token());
    EXPECT_NE(stopped.find("locked"), std::string::npos) << stopped;
    busy.Release();

    // Asked to stop before its statement: the query ends instead of answering.
    std::stop_source later;
    search::TSQLiteSearchIndex reader(db, search::TSQLiteSearchIndex::TMode::Read, 0, later.get_token());
    EXPECT_EQ(reader.SearchFiles(search::ParseQuery("zählerstand"), 10).size(), 10u);
    later.request_stop();
    EXPECT_THROW(reader.SearchFiles(search::ParseQuery("zählerstand"), 10), search::TIndexError);
}

TEST(SearchIndexer, ChangedRemovedAndMovedFiles) {
    searchtest::IndexedFolder folder;
    folder.Write("a.txt", "Apfelkuchen");
    folder.Write("b.txt", "Birnenkompott");
    folder.Write("c.txt", "Kirschtorte");
    search::TPassResult first = folder.Index();
    EXPECT_EQ(first.read, 3u);
    // Unchanged files are not read again.
    EXPECT_EQ(folder.Index().read, 0u);

    folder.Write("a.txt", "Pflaumenkuchen und mehr");
    fs::remove(folder.docs() / "b.txt");
    fs::create_directories(folder.docs() / "neu");
    fs::rename(folder.docs() / "c.txt", folder.docs() / "neu" / "torte.txt");
    const search::TPassResult second = folder.Index();
    EXPECT_EQ(second.read, 1u);
    EXPECT_EQ(second.removed, 1u);
    EXPECT_EQ(second.moved, 1u);
    EXPECT_EQ(folder.Find("apfel"), Names{});
    EXPECT_EQ(folder.Find("pflaume"), Names{"a.txt"});
    EXPECT_EQ(folder.Find("birne"), Names{});
    EXPECT_EQ(folder.Find("kirsch"), Names{"neu/torte.txt"});
    EXPECT_EQ(folder.Find("torte"), Names{"neu/torte.txt"});
    EXPECT_EQ(folder.Find("neu"), Names{"neu/torte.txt"});
}

TEST(SearchIndexer, LeavesOutWhatTheListHides) {
    searchtest::IndexedFolder folder;
    testsupport::TempDir outside;
    testsupport::writeFile(outside / "fremd.txt", "Geheimwort");
    folder.Write("sichtbar.txt", "Sichtwort");
    folder.Write(".versteckt.txt", "Geheimwort");
    folder.Write(".Trash-1000/files/weg.txt", "Geheimwort");
    folder.Write("unten/tief.txt", "Tiefwort");
    fs::create_directory_symlink(outside.path(), folder.docs() / "raus");
    fs::create_directory_symlink(folder.docs(), folder.docs() / "unten" / "schleife");
    fs::create_symlink(folder.docs() / "unten" / "tief.txt", folder.docs() / "verweis.txt");
    const search::TPassResult pass = folder.Index();
    EXPECT_EQ(folder.Find("geheimwort"), Names{});
    EXPECT_EQ(folder.Find("sichtwort"), Names{"sichtbar.txt"});
    EXPECT_EQ(folder.Find("tiefwort"), (Names{"unten/tief.txt", "verweis.txt"}));
    EXPECT_EQ(pass.files, 3u);
}

TEST(SearchIndexer, FoldersLeftOutAreDropped) {
    searchtest::IndexedFolder folder;
    folder.Write("privat/tagebuch.txt", "Tagebuchwort");
    folder.Write("offen.txt", "Offenwort");
    folder.Index();
    EXPECT_EQ(folder.Find("tagebuchwort"), Names{"privat/tagebuch.txt"});
    search::TSQLiteSearchIndex index(folder.db(), search::TSQLiteSearchIndex::TMode::Write);
    search::TCrashMarker marker(folder.db());
    search::TSearchIndexer indexer(index, marker);
    indexer.LeftOut = {folder.docs() / "privat/"};
    const search::TPassResult pass = indexer.Pass({folder.docs()});
    EXPECT_EQ(pass.removed, 1u);
    EXPECT_EQ(folder.Find("tagebuchwort"), Names{});
    EXPECT_EQ(folder.Find("offenwort"), Names{"offen.txt"});
}

// A logo's raised and lowered letters, kerned back under the one before, come as runs of their own;
// an accent drawn as a character of its own stands inside its word. Both stay one word.
TEST(SearchIndexer, RaisedLettersAndLoneAccentsStayInTheirWord) {
    searchtest::IndexedFolder folder;
    const std::string content = "BT /F1 12 Tf 40 200 Td (L) Tj 3.5 2.5 Td (A) Tj 8 -2.5 Td (TEX) Tj ET";
    folder.Write("logo.pdf", testsupport::pdfOfObjects(
                                 {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
                                  " /Resources << /Font << /F1 5 0 R >> >> >>",
                                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    folder.Write("accent.txt", "der Hac\u02C7ek und die Ce\u00B4dille");
    folder.Index();
    EXPECT_EQ(folder.Find("LaTeX"), Names{"logo.pdf"});
    EXPECT_EQ(folder.Find("haček"), Names{"accent.txt"});
    EXPECT_EQ(folder.Find("cédille"), Names{"accent.txt"});
}

TEST(SearchIndexer, TextPastTheLimitIsLeftOut) {
    searchtest::IndexedFolder folder;
    std::string big = "Anfangswort ";
    big.resize(search::kMaxTextBytes, 'x');
    big += " Schlusswort";
    folder.Write("gross.txt", big);
    folder.Index();
    EXPECT_EQ(folder.Find("anfangswort"), Names{"gross.txt"});
    EXPECT_EQ(folder.Find("schlusswort"), Names{});
}

}  // namespace
