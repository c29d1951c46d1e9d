// The index's schema over versions, on both back ends: an index of the version before is brought
// up to date with its rows, one of a newer version is never written to, and the reasons a file
// gave no text are stored as codes (the words earlier versions stored read as theirs).
#include "search_fixture.h"

#include "search/index/index_schema.h"
#include "search/index/packed_page_text.h"
#include "search/index/ts_expression.h"
#include "search/indexer/folder_walker.h"
#include "text/tokenizer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using searchtest::Backend;
using Names = std::set<std::string>;

std::string sqlText(const std::string &text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string hex(const std::string &bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        (out += kDigits[c >> 4]) += kDigits[c & 15];
    return out;
}

// The oldest version that reads what a writer of this version leaves, by back end.
int readableFrom(Backend backend) { return backend == Backend::SQLite ? search::kEmbeddedReadableFrom : search::kReadableFrom; }

// The database under an index, reached around it: to leave what another version would have
// left, and to see what is stored. A connection for each call, so none stays open beside the index's.
class RawDatabase {
public:
    RawDatabase(Backend backend, const searchtest::IndexedFolder &folder) : backend_(backend), folder_(folder) {}

    void Exec(const std::string &sql) const {
        if (backend_ == Backend::SQLite) {
            sqlite3 *db = nullptr;
            sqlite3_open(folder_.db().c_str(), &db);
            char *error = nullptr;
            const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
            const std::string why = error ? error : "";
            sqlite3_free(error);
            sqlite3_close(db);
            ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << why;
            return;
        }
        PGconn *conn = PQconnectdb(folder_.uri().c_str());
        PGresult *result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
    }

    // Each row's columns as text, joined by "|".
    std::vector<std::string> Rows(const std::string &sql) const {
        std::vector<std::string> out;
        if (backend_ == Backend::SQLite) {
            sqlite3 *db = nullptr;
            sqlite3_open(folder_.db().c_str(), &db);
            sqlite3_stmt *stmt = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
            while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                    (row += i ? "|" : "") += text ? text : "";
                }
                out.push_back(row);
            }
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            return out;
        }
        PGconn *conn = PQconnectdb(folder_.uri().c_str());
        PGresult *result = PQexec(conn, sql.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn);
        for (int r = 0; r < PQntuples(result); ++r) {
            std::string row;
            for (int c = 0; c < PQnfields(result); ++c)
                (row += c ? "|" : "") += PQgetvalue(result, r, c);
            out.push_back(row);
        }
        PQclear(result);
        PQfinish(conn);
        return out;
    }

    // All that is stored: the files of the embedded index (the database, a log beside it) byte
    // for byte; every table, column, index and row of the shared one.
    std::string Snapshot() const {
        std::string out;
        if (backend_ == Backend::SQLite) {
            std::map<std::string, std::string> files;
            for (const fs::directory_entry &e : fs::directory_iterator(folder_.db().parent_path()))
                files[e.path().filename()] = testsupport::readFile(e.path());
            for (const auto &[name, bytes] : files)
                out += name + ":" + hex(bytes) + "\n";
            return out;
        }
        for (const std::string &row :
             Rows("SELECT table_name || '.' || column_name || ' ' || data_type FROM information_schema.columns"
                  " WHERE table_schema = 'public' ORDER BY 1"))
            out += row + "\n";
        for (const std::string &row : Rows("SELECT indexdef FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1"))
            out += row + "\n";
        for (const std::string &table : Rows("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1"))
            for (const std::string &row : Rows("SELECT t::text FROM " + table + " t ORDER BY 1"))
                out += table + ": " + row + "\n";
        return out;
    }

    // Where the version stands: the schema table's row, and the old marker.
    std::string Versions() const {
        const std::vector<std::string> table =
            Rows(backend_ == Backend::SQLite ? "SELECT version, readable_from FROM index_schema"
                                             : "SELECT version, readable_from FROM orvik_schema");
        const std::vector<std::string> old = Rows(backend_ == Backend::SQLite ? "PRAGMA user_version"
                                                                              : "SELECT version FROM orvik_index_version");
        return (table.empty() ? "-" : table[0]) + " " + (old.empty() ? "-" : old[0]);
    }

private:
    Backend backend_;
    const searchtest::IndexedFolder &folder_;
};

// A file as an index of the version before the codes held it.
struct OldFile {
    std::string path;
    search::TFileStamp stamp;
    std::string reason;  // the words that version stored
    std::string nameText;
    std::vector<search::TPageText> pages;
};

// The tables and rows of version 2, as its code made them (its statements, with its marker).
// The SQLite full-text rows hold a page's words only: the searches here ask for whole words.
void makeVersion2Index(Backend backend, const RawDatabase &raw, const std::vector<OldFile> &files, int marker = 2) {
    std::string sql;
    if (backend == Backend::SQLite) {
        sql = "CREATE TABLE IF NOT EXISTS files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
              " mtime INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT '');"
              "CREATE TABLE IF NOT EXISTS pages(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, page INTEGER NOT NULL,"
              " text BLOB NOT NULL);"
              "CREATE INDEX IF NOT EXISTS pages_file ON pages(file);"
              "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts5(words, extra, inner, content='', columnsize=0,"
              " tokenize='ascii');"
              "PRAGMA user_version=" + std::to_string(marker) + ";";
    } else {
        sql = "CREATE TABLE IF NOT EXISTS orvik_index_version(version integer NOT NULL);"
              "CREATE TABLE IF NOT EXISTS orvik_files(id bigserial PRIMARY KEY, path bytea NOT NULL UNIQUE,"
              " size bigint NOT NULL, mtime bigint NOT NULL, reason text NOT NULL DEFAULT '');"
              "CREATE TABLE IF NOT EXISTS orvik_pages(id bigserial PRIMARY KEY,"
              " file bigint NOT NULL REFERENCES orvik_files(id) ON DELETE CASCADE, page integer NOT NULL,"
              " body bytea NOT NULL, words tsvector NOT NULL);"
              "CREATE INDEX IF NOT EXISTS orvik_pages_file ON orvik_pages(file);"
              "CREATE INDEX IF NOT EXISTS orvik_pages_words ON orvik_pages USING gin(words);"
              "INSERT INTO orvik_index_version(version) VALUES(" + std::to_string(marker) + ");";
    }
    int fileId = 0, pageId = 0;
    for (const OldFile &f : files) {
        const std::string id = std::to_string(++fileId);
        const std::string path = backend == Backend::SQLite ? sqlText(f.path) : "'\\x" + hex(f.path) + "'::bytea";
        sql += std::string("INSERT INTO ") + (backend == Backend::SQLite ? "files" : "orvik_files") +
               "(id, path, size, mtime, reason) VALUES(" + id + ", " + path + ", " + std::to_string(f.stamp.size) + ", " +
               std::to_string(f.stamp.mtimeNs) + ", " + sqlText(f.reason) + ");";
        std::vector<search::TPageText> pages = f.pages;
        pages.insert(pages.begin(), {-1, f.nameText});
        for (const search::TPageText &p : pages) {
            const std::string row = std::to_string(++pageId), page = std::to_string(p.page);
            if (backend == Backend::SQLite) {
                std::string words;
                for (const text::TToken &w : text::Tokenize(p.text).words)
                    (words += words.empty() ? "" : " ") += w.text;
                sql += "INSERT INTO pages(id, file, page, text) VALUES(" + row + ", " + id + ", " + page + ", X'" +
                       hex(search::PackPageText(p.text)) + "');" + "INSERT INTO fts(rowid, words, extra, inner) VALUES(" + row +
                       ", " + sqlText(words) + ", '', '');";
            } else {
                sql += "INSERT INTO orvik_pages(id, file, page, body, words) VALUES(" + row + ", " + id + ", " + page +
                       ", '\\x" + hex(p.text) + "'::bytea, " + sqlText(search::TsVectorLiteral(p.text)) + "::tsvector);";
            }
        }
    }
    if (backend == Backend::PostgreSQL)
        sql += "SELECT setval('orvik_files_id_seq', 100); SELECT setval('orvik_pages_id_seq', 100);";
    raw.Exec(sql);
}

class IndexSchema : public searchtest::OnBothBackends {
protected:
    // What a newer version would have stored: the schema table's row, or only the old marker.
    std::string PlantVersion(std::int64_t version, std::int64_t readableFrom) const {
        return std::string("UPDATE ") + (GetParam() == Backend::SQLite ? "index_schema" : "orvik_schema") +
               " SET version = " + std::to_string(version) + ", readable_from = " + std::to_string(readableFrom);
    }
    std::string PlantOldMarkerOnly(std::int64_t version) const {
        return GetParam() == Backend::SQLite
                   ? "DROP TABLE index_schema; PRAGMA user_version = " + std::to_string(version)
                   : "DROP TABLE orvik_schema; UPDATE orvik_index_version SET version = " + std::to_string(version);
    }
};

// Mixed versions on a shared index: a writer older than the index stops with the reason and changes
// nothing, not a byte of the file nor a row on the server; a reader reads it when the newer
// version says its rows read alike.
TEST_P(IndexSchema, AnIndexOfANewerVersionIsLeftUntouched) {
    const std::int64_t newer = search::kSchemaVersion + 1;
    const struct {
        const char *what;
        std::string plant;
        bool readable;
    } cases[] = {
        {"newer schema", PlantVersion(newer, newer), false},
        {"newer schema that older readers read", PlantVersion(newer, search::kSchemaVersion), true},
        {"only an old marker, newer than the one earlier versions wrote", PlantOldMarkerOnly(newer), false},
    };
    for (const auto &c : cases) {
        searchtest::IndexedFolder folder(GetParam());
        const RawDatabase raw(GetParam(), folder);
        folder.Put({{{"/d/kuchen.txt", {1, 1}}, "kuchen.txt", {{0, "Zwetschgenkuchen"}}}});
        // The embedded one without its log, so that the file alone is all of it.
        raw.Exec(c.plant + (GetParam() == Backend::SQLite ? "; PRAGMA journal_mode=DELETE" : ""));
        const std::string before = raw.Snapshot();
        try {
            folder.Open(true);
            ADD_FAILURE() << c.what << ": a writer opened a newer index";
        } catch (const search::TIndexError &e) {
            EXPECT_EQ(e.Fault(), search::TIndexFault::Newer) << c.what;
            EXPECT_STREQ(e.what(), "Index einer neueren Version") << c.what;
        }
        EXPECT_EQ(raw.Snapshot(), before) << c.what;
        if (c.readable) {
            EXPECT_EQ(folder.Find("Zwetschgenkuchen"), Names{"/d/kuchen.txt"}) << c.what;
        } else {
            try {
                folder.Open(false);
                ADD_FAILURE() << c.what << ": a reader opened an index it cannot read";
            } catch (const search::TIndexError &e) {
                EXPECT_EQ(e.Fault(), search::TIndexFault::Newer) << c.what;
            }
        }
        EXPECT_EQ(raw.Snapshot(), before) << c.what;
    }
}

// The version before keeps its rows: no file is read again, its hits and reasons are there; the
// old marker stays what programs of that version read, so they go on using it. One older than
// that is made anew.
TEST_P(IndexSchema, AnIndexOfTheVersionBeforeIsMigratedWithItsRows) {
    for (const int marker : {search::kOldMarker, search::kOldMarker - 1}) {
        searchtest::IndexedFolder folder(GetParam());
        const RawDatabase raw(GetParam(), folder);
        folder.Write("brief.txt", "Zwetschgenkuchen vom Blech");
        folder.Write("Archiv/scan.pdf", "%PDF-1.4 ein Bild ohne Text");
        const fs::path docs = fs::canonical(folder.docs());
        std::vector<OldFile> files;
        for (const char *name : {"brief.txt", "Archiv/scan.pdf"}) {
            OldFile f{(docs / name).string(), {}, {}, search::NameText(docs, docs / name), {}};
            ASSERT_TRUE(search::StampOf(f.path, f.stamp));
            files.push_back(f);
        }
        files[0].pages = {{0, "Zwetschgenkuchen vom Blech"}};
        files[1].reason = "kein Text – Texterkennung nötig";
        fs::create_directories(folder.db().parent_path());
        makeVersion2Index(GetParam(), raw, files, marker);

        const search::TPassResult pass = folder.Index();
        EXPECT_EQ(pass.files, 2u);
        if (marker < search::kOldMarker) {
            EXPECT_EQ(pass.read, 2u) << "an index older than the version before is made anew";
            continue;
        }
        EXPECT_EQ(pass.read, 0u) << "a file of the migrated index was read again";
        EXPECT_EQ(raw.Versions(), std::to_string(search::kSchemaVersion) + "|" + std::to_string(readableFrom(GetParam())) +
                                      " " + std::to_string(search::kOldMarker));
        EXPECT_EQ(folder.Find("Zwetschgenkuchen"), Names{"brief.txt"});
        EXPECT_EQ(folder.Find("scan"), Names{"Archiv/scan.pdf"});
        std::map<std::string, search::TFileFault> faults;
        for (const search::TFileEntry &e : folder.Open(false)->FilesUnder(docs.string()))
            faults[e.path] = e.fault;
        EXPECT_EQ(faults, (std::map<std::string, search::TFileFault>{{files[0].path, search::TFileFault::None},
                                                                     {files[1].path, search::TFileFault::NoText}}));
        // Migrated once: the next writer finds its own version and changes nothing.
        const std::string migrated = raw.Snapshot();
        folder.Open(true);
        EXPECT_EQ(raw.Snapshot(), migrated);
    }
}

// The version before this one (the schema table, its rows as that version wrote them): read as it
// is, then brought up to date by the next writer without touching its rows; its pages keep their
// hits, phrases included, beside the pages stored after it.
TEST_P(IndexSchema, TheVersionBeforeIsReadThenBroughtUpToDate) {
    searchtest::IndexedFolder folder(GetParam());
    const RawDatabase raw(GetParam(), folder);
    const bool sqlite = GetParam() == Backend::SQLite;
    const std::vector<search::TPageText> pages = {{1, "Betrag bis zum Monatsende"}, {2, "zum Betrag bis morgen"}};
    fs::create_directories(folder.db().parent_path());
    makeVersion2Index(GetParam(), raw, {{"/d/alt.txt", {1, 1}, "", "alt.txt", pages}});
    raw.Exec(std::string("CREATE TABLE ") + (sqlite ? "index_schema" : "orvik_schema") +
             "(version integer NOT NULL, readable_from integer NOT NULL); INSERT INTO " +
             (sqlite ? "index_schema" : "orvik_schema") + " VALUES(3, 3)");
    const auto hits = [&](const std::string &typed) {
        std::set<std::string> out;
        for (const search::TSearchHit &hit : folder.Open(false)->Search(search::ParseQuery(typed), 20))
            out.insert(hit.path + ":" + std::to_string(hit.page));
        return out;
    };
    const struct {
        const char *query;
        std::vector<int> pages;
    } cases[] = {
        {"\"Betrag bis zum\"", {1}}, {"\"zum Betrag bis\"", {2}}, {"\"bis zum\"", {1}},
        {"\"Betrag bis\"", {1, 2}},  {"\"bis morgen\" Betrag", {2}}, {"Monatsende", {1}},
    };
    const auto expected = [](const std::vector<int> &pageNumbers, const std::vector<std::string> &files) {
        std::set<std::string> out;
        for (const std::string &f : files)
            for (int p : pageNumbers)
                out.insert(f + ":" + std::to_string(p));
        return out;
    };
    for (const auto &c : cases)
        EXPECT_EQ(hits(c.query), expected(c.pages, {"/d/alt.txt"})) << "before: " << c.query;
    EXPECT_EQ(raw.Versions(), "3|3 2");

    folder.Put({{{"/d/neu.txt", {1, 1}}, "neu.txt", pages}});
    EXPECT_EQ(raw.Versions(), std::to_string(search::kSchemaVersion) + "|" + std::to_string(readableFrom(GetParam())) + " 2");
    for (const auto &c : cases)
        EXPECT_EQ(hits(c.query), expected(c.pages, {"/d/alt.txt", "/d/neu.txt"})) << "after: " << c.query;
    if (!sqlite)
        EXPECT_EQ(raw.Rows("SELECT f.path::text, count(p.places) FROM orvik_pages p JOIN orvik_files f ON f.id = p.file"
                           " GROUP BY 1 ORDER BY 1"),
                  (std::vector<std::string>{"\\x2f642f616c742e747874|0", "\\x2f642f6e65752e747874|3"}))
            << "the earlier rows as they were, the new ones with their places";
}

// Codes in the index, words where a reason is shown; the words an earlier version stored (its
// indexers may still write to a shared index) read as their codes, a code of a later one as unknown.
TEST_P(IndexSchema, ReasonsAreStoredAsCodes) {
    searchtest::IndexedFolder folder(GetParam());
    const RawDatabase raw(GetParam(), folder);
    const struct {
        search::TFileFault fault;
        const char *stored;
    } cases[] = {
        {search::TFileFault::None, ""},
        {search::TFileFault::NoText, "no-text"},
        {search::TFileFault::Password, "password"},
        {search::TFileFault::Damaged, "damaged"},
        {search::TFileFault::Encrypted, "encrypted"},
    };
    const std::string table = GetParam() == Backend::SQLite ? "files" : "orvik_files";
    for (const auto &c : cases) {
        const std::unique_ptr<search::TSearchIndex> index = folder.Open(true);
        index->Begin();
        index->PutFile({"/d/a.pdf", {1, 1}, c.fault}, "a.pdf", {});
        index->Commit();
        EXPECT_EQ(raw.Rows("SELECT reason FROM " + table), std::vector<std::string>{c.stored});
        ASSERT_EQ(index->FilesUnder("/d").size(), 1u);
        EXPECT_EQ(index->FilesUnder("/d")[0].fault, c.fault) << c.stored;
    }
    const struct {
        const char *stored;
        search::TFileFault fault;
    } earlier[] = {
        {"kein Text – Texterkennung nötig", search::TFileFault::NoText},
        {"Kennwort nötig", search::TFileFault::Password},
        {"beschädigt", search::TFileFault::Damaged},
        {"verschlüsselt – Text wird nicht gespeichert", search::TFileFault::Encrypted},
        {"ocr-failed", search::TFileFault::Unknown},
    };
    for (const auto &c : earlier) {
        raw.Exec("UPDATE " + table + " SET reason = " + sqlText(c.stored));
        ASSERT_EQ(folder.Open(false)->FilesUnder("/d").size(), 1u);
        EXPECT_EQ(folder.Open(false)->FilesUnder("/d")[0].fault, c.fault) << c.stored;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, IndexSchema, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         searchtest::backendName);

}  // namespace
