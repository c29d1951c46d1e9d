// A shared index whose owner keeps each writing role to its own roots (scripts/
// shared-index-row-security.sql on the test program's PostgreSQL server): a workstation's role
// indexes its root, and cannot add, change, move or remove the rows of another root, whatever it
// sends the server; reading stays open to it.
#include "search_fixture.h"

#include "search/index/shared_search_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <libpq-fe.h>

namespace {

namespace fs = std::filesystem;

// Runs sql (several statements) on uri as the role uri names; the server's error, "" when none.
std::string RunSql(const std::string &uri, const std::string &sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return PQerrorMessage(conn.get());
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? std::string() : PQerrorMessage(conn.get());
}

std::string AsRole(const std::string &uri, const std::string &role) {
    const std::size_t user = uri.find("user=");
    return uri.substr(0, user) + "user=" + role;
}

std::set<std::string> Paths(const std::vector<search::TSearchHit> &hits) {
    std::set<std::string> out;
    for (const search::TSearchHit &hit : hits)
        out.insert(hit.path);
    return out;
}

TEST(SharedIndexRowSecurity, AWritingRoleKeepsToItsRoots) {
    std::string why;
    if (!searchtest::IndexedFolder::Available(searchtest::Backend::PostgreSQL, why))
        GTEST_SKIP() << why;
    const searchtest::IndexedFolder folder(searchtest::Backend::PostgreSQL);
    // The owner makes the tables and stores a file of each root.
    folder.Put({{{"Akten/brief.txt", {1, 1}}, "brief.txt", {{0, "Mahnung offen"}}},
                {{"Privat/gehalt.txt", {1, 1}}, "gehalt.txt", {{0, "Gehalt geheim"}}}});
    const std::string script = testsupport::readFile(fs::path(ORVIK_SOURCE_DIR) / "scripts/shared-index-row-security.sql");
    // Roles belong to the server, not to the database: one named after the test's database.
    const std::string database = folder.uri().substr(0, folder.uri().find('?'));
    const std::string role = "ws_" + database.substr(database.rfind('/') + 1);
    ASSERT_EQ(RunSql(folder.uri(), script), "");
    ASSERT_EQ(RunSql(folder.uri(), script), "") << "a second run changes nothing";
    ASSERT_EQ(RunSql(folder.uri(), "CREATE ROLE " + role + " LOGIN;"
                                   "GRANT SELECT, INSERT, UPDATE, DELETE ON orvik_files, orvik_pages TO " + role + ";"
                                   "GRANT USAGE ON SEQUENCE orvik_files_id_seq, orvik_pages_id_seq TO " + role + ";"
                                   "GRANT SELECT ON orvik_schema, orvik_index_version TO " + role + ";"
                                   "INSERT INTO orvik_writer_roots(role, root) VALUES ('" + role + "', 'Akten')"),
              "");
    const std::string asRole = AsRole(folder.uri(), role);
    search::TPgSearchIndex index(asRole, std::nullopt, search::TPgSearchIndex::TMode::Write);

    // Its own root: files stored, changed, moved and removed as the indexer does.
    EXPECT_NO_THROW(index.PutFile({"Akten/neu.txt", {2, 2}}, "neu.txt", {{0, "Angebot neu"}}));
    EXPECT_NO_THROW(index.PutFile({"Akten/brief.txt", {3, 3}}, "brief.txt", {{0, "Mahnung bezahlt"}}));
    EXPECT_TRUE(index.MoveFile("Akten/neu.txt", "Akten/alt.txt", "alt.txt"));
    EXPECT_NO_THROW(index.RemoveFile("Akten/alt.txt"));

    // Another root, no root, or a root's name as a mere prefix: refused or left alone.
    const struct {
        const char *name;
        std::function<void()> write;
    } refused[] = {
        {"a new row in another root", [&] { index.PutFile({"Privat/untergeschoben.txt", {1, 1}}, "u.txt", {{0, "Gehalt falsch"}}); }},
        {"another root's row overwritten", [&] { index.PutFile({"Privat/gehalt.txt", {5, 5}}, "gehalt.txt", {{0, "Gehalt falsch"}}); }},
        {"a row below no root", [&] { index.PutFile({"/home/anna/privat.txt", {1, 1}}, "privat.txt", {{0, "falsch"}}); }},
        {"a root's name as a prefix", [&] { index.PutFile({"AktenPrivat/a.txt", {1, 1}}, "a.txt", {{0, "falsch"}}); }},
        {"its own row moved into another root", [&] { index.MoveFile("Akten/brief.txt", "Privat/brief.txt", "brief.txt"); }},
    };
    for (const auto &c : refused)
        EXPECT_THROW(c.write(), search::TIndexError) << c.name;
    // A removal it may not make removes nothing: the server filters the rows it may not touch.
    index.RemoveFile("Privat/gehalt.txt");
    EXPECT_EQ(RunSql(asRole, "DELETE FROM orvik_pages WHERE file = (SELECT id FROM orvik_files WHERE path = 'Privat/gehalt.txt');"
                             "UPDATE orvik_pages SET body = 'falsch' WHERE file = (SELECT id FROM orvik_files WHERE path = 'Privat/gehalt.txt')"),
              "");
    EXPECT_THAT(RunSql(asRole, "INSERT INTO orvik_pages(file, page, body, words) SELECT id, 7, 'falsch', ''"
                               " FROM orvik_files WHERE path = 'Privat/gehalt.txt'"),
                testing::HasSubstr("row-level security"));
    EXPECT_THAT(RunSql(asRole, "INSERT INTO orvik_writer_roots(role, root) VALUES ('" + role + "', 'Privat')"),
                testing::HasSubstr("permission denied"));

    // What the owner reads afterwards: the role's changes in its root, the other root as it was.
    const std::unique_ptr<search::TSearchIndex> owner = folder.Open(false);
    EXPECT_EQ(Paths(owner->Search(search::ParseQuery("Gehalt"), 10)), (std::set<std::string>{"Privat/gehalt.txt"}));
    EXPECT_EQ(Paths(owner->Search(search::ParseQuery("geheim"), 10)), (std::set<std::string>{"Privat/gehalt.txt"}));
    EXPECT_TRUE(owner->Search(search::ParseQuery("falsch"), 10).empty());
    EXPECT_EQ(Paths(owner->Search(search::ParseQuery("bezahlt"), 10)), (std::set<std::string>{"Akten/brief.txt"}));
    EXPECT_TRUE(owner->Search(search::ParseQuery("Angebot"), 10).empty());
    std::set<std::string> outside;
    for (const char *folder : {"Privat", "AktenPrivat", "/home"})
        for (const search::TFileEntry &e : owner->FilesUnder(folder)) {
            outside.insert(e.path);
            EXPECT_EQ(e.stamp.size, 1) << e.path << " changed";
        }
    EXPECT_EQ(outside, (std::set<std::string>{"Privat/gehalt.txt"}));
    // Reading is not kept to the roots: the role finds the other root's text too.
    EXPECT_EQ(Paths(index.Search(search::ParseQuery("geheim"), 10)), (std::set<std::string>{"Privat/gehalt.txt"}));
}

}  // namespace
