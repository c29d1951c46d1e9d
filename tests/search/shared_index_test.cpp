// The shared index: document roots, who sees which hit, the URI and settings of a server, and
// indexers on several workstations at once (against the test program's PostgreSQL server).
#include "search_fixture.h"

#include "search/index/search_settings.h"
#include "search/index/shared_search_index.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

TEST(DocumentRoots, PathsGoInRelativeAndComeBackAsMountedHere) {
    search::TDocumentRoots roots;
    roots.Add("Rechnungen", "/mnt/buero/rechnungen/");
    roots.Add("Archiv", "/mnt/buero/rechnungen/alt");
    const struct {
        const char *local, *stored;
    } cases[] = {
        {"/mnt/buero/rechnungen/2026/strom.pdf", "Rechnungen/2026/strom.pdf"},
        {"/mnt/buero/rechnungen", "Rechnungen"},
        {"/mnt/buero/rechnungen/alt/1999.pdf", "Archiv/1999.pdf"},  // the deeper root wins
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roots.Stored(c.local), c.stored) << c.local;
        EXPECT_EQ(roots.Local(c.stored), c.local) << c.stored;
    }
    // Below no root, or climbing out of one: nothing to store.
    for (const char *outside : {"/mnt/buero/rechnungen-privat/a.pdf", "/home/anna/brief.txt",
                                "/mnt/buero/rechnungen/../../home/anna/brief.txt", "/mnt/buero/rechnungen/./a.pdf"})
        EXPECT_EQ(roots.Stored(outside), std::nullopt) << outside;
    // Rows that are not of the stored form name no file here, whatever they climb to.
    using namespace std::string_literals;
    for (const std::string &row : {"/home/anna/brief.txt"s, "Rechnungen/../../../home/anna/brief.txt"s, "../Rechnungen/a.pdf"s,
                                    "Rechnungen/2026/.."s, "Rechnungen/./a.pdf"s, "Rechnungen//a.pdf"s, "Rechnungen/"s, ""s,
                                    "Rechnungen/a.pdf\0/etc/shadow"s}) {
        EXPECT_FALSE(search::TDocumentRoots::IsStoredForm(row)) << row;
        EXPECT_EQ(roots.Local(row), std::nullopt) << row;
    }
    // Another workstation mounts the same share elsewhere and has no archive root.
    search::TDocumentRoots other;
    other.Add("Rechnungen", "/srv/r");
    EXPECT_EQ(other.Local("Rechnungen/2026/strom.pdf"), "/srv/r/2026/strom.pdf");
    EXPECT_EQ(other.Local("Archiv/1999.pdf"), std::nullopt);
    for (const char *bad : {"", "a/b", ".", ".."})
        EXPECT_THROW(other.Add(bad, "/srv/x"), std::invalid_argument) << bad;
    EXPECT_THROW(other.Add("Relativ", "ordner"), std::invalid_argument);
}

TEST(ServerUri, APasswordIsRefusedWithTheReason) {
    for (const char *bad : {"postgresql://anna:geheim@server/buero", "postgresql://server/buero?password=geheim",
                            "postgresql://server/buero?sslmode=require&password=geheim"}) {
        try {
            search::CheckServerUri(bad);
            ADD_FAILURE() << bad;
        } catch (const search::TIndexError &e) {
            EXPECT_NE(std::string(e.what()).find("~/.pgpass"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(search::CheckServerUri("postgresql://anna@server/buero?sslmode=verify-full"));
    EXPECT_THROW(search::CheckServerUri("postgresql://server/buero?farbe=blau"), search::TIndexError);
    EXPECT_TRUE(search::IsServerUri("postgres://server/buero"));
    EXPECT_FALSE(search::IsServerUri("/home/anna/index.sqlite"));
}

TEST(SearchSettings, PasswordOnlyInAFileNoOneElseReads) {
    testsupport::TempDir dir;
    const fs::path file = dir / "search.conf";
    testsupport::writeFile(file, "# Büro\ndatabase = postgresql://server/buero?sslmode=verify-full\n"
                                 "password = s3cret\nroot.Rechnungen = /mnt/rechnungen\n");
    ::chmod(file.c_str(), 0644);
    EXPECT_THROW(search::LoadSearchSettings(file), search::TIndexError);
    ::chmod(file.c_str(), 0600);
    const search::TSearchSettings settings = search::LoadSearchSettings(file);
    EXPECT_EQ(settings.database, "postgresql://server/buero?sslmode=verify-full");
    EXPECT_EQ(settings.password, "s3cret");
    EXPECT_EQ(settings.roots.Stored("/mnt/rechnungen/a.pdf"), "Rechnungen/a.pdf");
    EXPECT_TRUE(search::LoadSearchSettings(dir / "fehlt.conf").database.empty());
    for (const char *bad : {"database = postgresql://a:b@server/db\n", "farbe = blau\n", "nur ein Wort\n",
                            "root.a/b = /x\n"}) {
        testsupport::writeFile(file, bad);
        EXPECT_THROW(search::LoadSearchSettings(file), search::TIndexError) << bad;
    }
}

// Every role that may write a shared index can add rows. Rows that climb out of their root, are
// absolute (as versions before stored files below no root) or hold a NUL are never shown; a file
// below no root is refused when written; the next writer drops such rows.
class StrayRows : public searchtest::OnBothBackends {};

TEST_P(StrayRows, AreNeverShownRefusedAndDropped) {
    using namespace std::string_literals;
    searchtest::IndexedFolder folder(GetParam());
    const fs::path here = fs::canonical(folder.docs());
    const std::vector<std::string> planted = {"Akten/../../../home/anna/privat.txt", "/home/anna/privat.txt",
                                              "../home/anna/privat.txt", "Akten/./brief.txt", "Akten/unter/..",
                                              "Akten/a.txt\0/../../home/anna/privat.txt"s};
    std::vector<searchtest::IndexedFolder::File> rows = {{{"Akten/brief.txt", {1, 1}}, "brief.txt", {{0, "Mahnung offen"}}}};
    for (const std::string &path : planted)
        rows.push_back({{path, {1, 1}}, "privat.txt", {{0, "Mahnung geheim"}}});
    folder.Put(rows);
    search::TDocumentRoots roots;
    roots.Add("Akten", here);
    search::TSharedSearchIndex shared(folder.Open(true), std::move(roots), [](const std::string &) { return true; });
    const Names onlyTheLetter = {(here / "brief.txt").string()};
    for (const auto &hits : {shared.Search(search::ParseQuery("Mahnung"), 10), shared.SearchFiles(search::ParseQuery("Mahnung"), 10)}) {
        Names found;
        for (const search::TSearchHit &hit : hits)
            found.insert(hit.path);
        EXPECT_EQ(found, onlyTheLetter);
    }
    EXPECT_EQ(shared.FilesUnder(here.string()).size(), 1u);
    EXPECT_FALSE(shared.FileMatches(search::ParseQuery("geheim"), "/home/anna/privat.txt"));
    for (const std::string &outside : {"/home/anna/privat.txt"s, here.string() + "/../privat.txt"})
        EXPECT_THROW(shared.PutFile({outside, {1, 1}}, "privat.txt", {{0, "geheim"}}), search::TIndexError) << outside;

    EXPECT_EQ(shared.DropStrayRows(), planted.size());
    const std::unique_ptr<search::TSearchIndex> raw = folder.Open(false);
    std::vector<std::string> left;
    for (const search::TSearchHit &hit : raw->Search(search::ParseQuery("Mahnung"), 20))
        left.push_back(hit.path);
    EXPECT_EQ(left, std::vector<std::string>{"Akten/brief.txt"});
}

INSTANTIATE_TEST_SUITE_P(Backends, StrayRows, ::testing::Values(searchtest::Backend::SQLite, searchtest::Backend::PostgreSQL),
                         searchtest::backendName);

// Tests against the program's PostgreSQL server; skipped with the reason where it cannot run.
class SharedIndex : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!searchtest::IndexedFolder::Available(searchtest::Backend::PostgreSQL, why))
            GTEST_SKIP() << why;
        folder_ = std::make_unique<searchtest::IndexedFolder>(searchtest::Backend::PostgreSQL);
    }
    std::unique_ptr<search::TSearchIndex> Open(const fs::path &rootFolder, search::TReadable readable = search::CanRead) {
        search::TDocumentRoots roots;
        roots.Add("Akten", rootFolder);
        return std::make_unique<search::TSharedSearchIndex>(folder_->Open(true), std::move(roots), std::move(readable));
    }
    search::TPassResult Index(search::TSearchIndex &index, const fs::path &folder) {
        search::TCrashMarker marker(folder_->root() / "marker");
        search::TSearchIndexer indexer(index, marker);
        return indexer.Pass({folder});
    }
    static Names names(const std::vector<search::TSearchHit> &hits, const fs::path &base) {
        Names out;
        for (const search::TSearchHit &hit : hits)
            out.insert(fs::path(hit.path).lexically_relative(base).string());
        return out;
    }
    std::unique_ptr<searchtest::IndexedFolder> folder_;
};

// A second workstation mounts the same folder elsewhere: it finds the first one's entries under
// its own mount point and reads nothing again.
TEST_F(SharedIndex, WorkstationsWithOtherMountPointsShareTheEntries) {
    folder_->Write("2026/strom.txt", "Stromrechnung Dezember");
    folder_->Write("wasser.txt", "Wasserrechnung Januar");
    const fs::path here = fs::canonical(folder_->docs());
    const fs::path there = folder_->root() / "anderswo";
    fs::copy(here, there, fs::copy_options::recursive);
    for (const char *name : {"2026/strom.txt", "wasser.txt"})
        fs::last_write_time(there / name, fs::last_write_time(here / name));
    const auto first = Open(here);
    EXPECT_EQ(Index(*first, here).read, 2u);
    const auto second = Open(there);
    const search::TPassResult again = Index(*second, there);
    EXPECT_EQ(again.read, 0u);
    EXPECT_EQ(again.removed, 0u);
    EXPECT_EQ(names(second->Search(search::ParseQuery("rechnung"), 10), fs::canonical(there)),
              (Names{"2026/strom.txt", "wasser.txt"}));
    EXPECT_EQ(names(first->Search(search::ParseQuery("Dezember"), 10), here), (Names{"2026/strom.txt"}));
    // The stored form names the root, not a workstation's folder.
    std::string stored;
    auto raw = folder_->Open(false);
    for (const search::TSearchHit &hit : raw->Search(search::ParseQuery("Januar"), 10))
        stored = hit.path;
    EXPECT_EQ(stored, "Akten/wasser.txt");
}

// The index holds every file an indexer could read; a user sees the hits in the files they can read.
TEST_F(SharedIndex, AHitInAFileTheUserCannotReadIsNotShown) {
    for (int i = 0; i < 30; ++i)
        folder_->Write("gehalt" + std::to_string(i) + ".txt", "Gehaltsabrechnung vertraulich");
    folder_->Write("aushang.txt", "Gehaltsabrechnung kommt am Freitag");
    const fs::path here = fs::canonical(folder_->docs());
    Index(*Open(here), here);
    const auto index = Open(here, [](const std::string &path) { return !fs::path(path).filename().string().starts_with("gehalt"); });
    // More than the limit are unreadable: the one readable hit is still found.
    EXPECT_EQ(names(index->Search(search::ParseQuery("Gehaltsabrechnung"), 5), here), (Names{"aushang.txt"}));
    EXPECT_EQ(names(index->SearchFiles(search::ParseQuery("Gehaltsabrechnung"), 5), here), (Names{"aushang.txt"}));
    EXPECT_TRUE(index->Search(search::ParseQuery("vertraulich"), 5).empty());
    EXPECT_FALSE(index->FileMatches(search::ParseQuery("vertraulich"), (here / "gehalt1.txt").string()));
    EXPECT_TRUE(index->FileMatches(search::ParseQuery("Freitag"), (here / "aushang.txt").string()));
}

// Two indexers on one database and one folder: every file once, each read by one of them only.
TEST_F(SharedIndex, TwoIndexersAtOnceLoseAndDoubleNothing) {
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        folder_->Write("brief" + std::to_string(i) + ".txt", "Brief nummer" + std::to_string(i) + " Inhalt");
    const fs::path here = fs::canonical(folder_->docs());
    Open(here);  // the tables, before the race
    std::atomic<std::size_t> read{0};
    std::vector<std::thread> indexers;
    for (int w = 0; w < 2; ++w)
        indexers.emplace_back([&, w] {
            search::TDocumentRoots roots;
            roots.Add("Akten", here);
            search::TSharedSearchIndex index(folder_->Open(true), std::move(roots));
            search::TCrashMarker marker(folder_->root() / ("marker" + std::to_string(w)));
            search::TSearchIndexer indexer(index, marker);
            read += indexer.Pass({here}).read;
        });
    for (std::thread &t : indexers)
        t.join();
    EXPECT_EQ(read.load(), std::size_t{kFiles});
    const auto index = Open(here);
    EXPECT_EQ(index->FilesUnder(here.string()).size(), std::size_t{kFiles});
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(names(index->Search(search::ParseQuery("\"nummer" + std::to_string(i) + "\""), 10), here),
                  (Names{"brief" + std::to_string(i) + ".txt"}));
    // A file changed on one workstation is read again once.
    folder_->Write("brief7.txt", "Brief nummer7 geändert");
    EXPECT_EQ(Index(*index, here).read, 1u);
    EXPECT_EQ(Index(*Open(here), here).read, 0u);
    EXPECT_EQ(names(index->Search(search::ParseQuery("geändert"), 10), here), (Names{"brief7.txt"}));
}

}  // namespace

namespace {

// A made word of eight letters for a number, all different.
std::string madeWord(int n) {
    std::string w = "q";
    for (int i = 0; i < 7; ++i, n /= 26)
        w += static_cast<char>('a' + n % 26);
    return w;
}

// A text file whose words pass the server's bounds on a page (a megabyte of distinct words, 256
// places of one word, 16 383 places) is stored, and its words are found.
TEST_F(SharedIndex, APageBeyondTheServersBoundsIsStored) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "immer wieder ";
    for (int i = 0; i < 30000; ++i)
        (text += madeWord(i)) += ' ';
    folder_->Write("gross.txt", text + "Schlusswort");
    const fs::path here = fs::canonical(folder_->docs());
    const auto index = Open(here);
    const search::TPassResult pass = Index(*index, here);
    EXPECT_EQ(pass.read, 1u);
    for (const std::string &typed : {madeWord(0), madeWord(29999), std::string("Schlusswort"), std::string("\"immer wieder\"")})
        EXPECT_EQ(names(index->Search(search::ParseQuery(typed), 5), here), (Names{"gross.txt"})) << typed;
}

}  // namespace
