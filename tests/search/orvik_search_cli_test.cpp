// orvik-search as scripts and Orvik run it: a process with arguments, exit codes and output.
#include "search_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

extern char **environ;

namespace {

namespace fs = std::filesystem;

using testsupport::RunResult;

using testsupport::shellQuoted;

class OrvikSearchCli : public ::testing::Test {
protected:
    RunResult Run(const std::vector<std::string> &args, const std::string &env = "") {
        return testsupport::runProgram(ORVIK_SEARCH, args, folder_.root(), env);
    }
    RunResult Index(const std::string &env = "") { return Run({"index", "--db", db(), folder_.docs().string()}, env); }
    RunResult Query(const std::string &typed, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"query", "--db", db()};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(typed);
        return Run(args);
    }
    std::string db() const { return folder_.db().string(); }
    std::string docs() const { return fs::canonical(folder_.docs()).string(); }

    searchtest::IndexedFolder folder_;
};

// A one-page PDF whose page shows text in Helvetica.
std::string pdfWithText(const std::string &text) {
    const std::string content = "BT /F1 12 Tf 40 200 Td (" + text + ") Tj ET";
    return testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
                                      " /Resources << /Font << /F1 5 0 R >> >> >>",
                                      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                          "\nendstream",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

TEST_F(OrvikSearchCli, QueryPrintsHitsAndExitsByWhatItFound) {
    folder_.Write("tab\there.txt", "Zebrastreifen und Zebra");
    folder_.Write("zwei.txt", "Noch ein Zebra");
    ASSERT_EQ(Index().status, 0);

    const RunResult hits = Query("zebra");
    EXPECT_EQ(hits.status, 0) << hits.err;
    EXPECT_NE(hits.out.find(docs() + "/tab\\there.txt\t0\t«Zebrastreifen» und Zebra\n"), std::string::npos) << hits.out;
    EXPECT_NE(hits.out.find(docs() + "/zwei.txt\t0\tNoch ein «Zebra»\n"), std::string::npos) << hits.out;

    const RunResult one = Query("zebra", {"--limit", "1", "-0"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\0'), 1) << one.out;
    EXPECT_TRUE(one.out.ends_with(std::string(1, '\0')));

    EXPECT_EQ(Query("Giraffe").status, 1);
    EXPECT_EQ(Query("").status, 1);
    EXPECT_EQ(Query("zebra", {"--limit", "0"}).status, 2);
    EXPECT_EQ(Run({"query", "--db", db(), "zebra", "giraffe"}).status, 2);
    EXPECT_EQ(Run({"frage"}).status, 2);
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("orvik-search query"), std::string::npos);
}

// The operators work from the command line as its help explains them, in the search field's words.
TEST_F(OrvikSearchCli, QueryOperatorsAsTheHelpExplainsThem) {
    folder_.Write("kuchen.txt", "Zwetschgenkuchen vom Blech");
    folder_.Write("ausflug.txt", "Zur Bärenhöhle");
    folder_.Write("torte.txt", "Kuchen und Torte");
    ASSERT_EQ(Index().status, 0);
    const auto files = [&](const std::string &typed) {
        std::set<std::string> out;
        std::istringstream lines(Query(typed).out);
        for (std::string line; std::getline(lines, line);)
            out.insert(fs::path(line.substr(0, line.find('\t'))).filename());
        return out;
    };
    EXPECT_EQ(files("Zwetschgenkuchen ODER Bärenhöhle"), (std::set<std::string>{"kuchen.txt", "ausflug.txt"}));
    EXPECT_EQ(files("Kuchen AND Torte"), std::set<std::string>{"torte.txt"});
    EXPECT_EQ(files("kuchen -Torte"), std::set<std::string>{"kuchen.txt"});
    EXPECT_EQ(Query("-Torte").status, 1);
    const RunResult help = Run({"--help"});
    std::istringstream syntax(search::kQuerySyntaxHelp);
    for (std::string line; std::getline(syntax, line);)
        EXPECT_NE(help.out.find("      " + line + "\n"), std::string::npos) << line << " is not in the help:\n" << help.out;
}

// Each option of a command line in the help ("[--x ...]") is explained in the help too.
TEST_F(OrvikSearchCli, TheHelpExplainsEveryOptionOfItsCommandLines) {
    const RunResult help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::regex optionName(R"(\[(--?[a-z0-9][-a-z]*))");
    std::set<std::string> inCommandLines;
    std::string explanations;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  orvik-search ")) {
            explanations += line + "\n";
            continue;
        }
        for (auto it = std::sregex_iterator(line.begin(), line.end(), optionName); it != std::sregex_iterator(); ++it)
            inCommandLines.insert((*it)[1]);
    }
    EXPECT_TRUE(inCommandLines.count("--leave-out") && inCommandLines.count("-0"));
    for (const std::string &name : inCommandLines)
        EXPECT_NE(explanations.find(name), std::string::npos) << name << " is not explained:\n" << help.out;
}

TEST_F(OrvikSearchCli, ErrorsStopWithTheirReason) {
    const RunResult missing = Query("zebra");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("Noch kein Index"), std::string::npos) << missing.err;
    // A data folder that cannot be made: indexing stops with a message.
    const RunResult unwritable = Run({"index", "--db", "/proc/orvik-search-test/index.sqlite", folder_.docs().string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("Index-Ordner"), std::string::npos) << unwritable.err;
    // A folder that is not there: its reason alone; the usage is for command lines that do not fit it.
    const std::string gone = (folder_.docs() / "fehlt").string();
    const RunResult noFolder = Run({"index", "--db", db(), gone});
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_EQ(noFolder.err, "orvik-search: kein Ordner: " + gone + "\n");
    EXPECT_EQ(noFolder.out, "");
    for (const std::vector<std::string> &wrong : {std::vector<std::string>{"index", "--db", db()},
                                                  std::vector<std::string>{"index", "--schnell", gone}}) {
        const RunResult usage = Run(wrong);
        EXPECT_EQ(usage.status, 2);
        EXPECT_NE(usage.err.find("Aufruf:"), std::string::npos) << usage.err;
    }
}

// A shared index on a server: no password on the command line; roots and the database from the
// settings file; hits named as this workstation mounts the root.
TEST_F(OrvikSearchCli, SharedIndexOnAServer) {
    const RunResult password = Run({"query", "--db", "postgresql://anna:geheim@server/buero", "x"});
    EXPECT_EQ(password.status, 2);
    EXPECT_NE(password.err.find("~/.pgpass"), std::string::npos) << password.err;
    std::string why;
    if (!searchtest::IndexedFolder::Available(searchtest::Backend::PostgreSQL, why))
        GTEST_SKIP() << why;
    const std::string uri = searchtest::PgTestServer::Shared()->NewDatabase();
    const fs::path config = folder_.root() / "config" / "orvik" / "search.conf";
    fs::create_directories(config.parent_path());
    testsupport::writeFile(config, "root.Akten = " + docs() + "\n");
    const std::string env = "XDG_CONFIG_HOME=" + shellQuoted((folder_.root() / "config").string()) +
                            " XDG_DATA_HOME=" + shellQuoted((folder_.root() / "data").string());
    folder_.Write("rechnung.txt", "Stromrechnung Dezember");
    const RunResult indexed = Run({"index", "--db", uri, docs()}, env);
    ASSERT_EQ(indexed.status, 0) << indexed.err;
    const RunResult hit = Run({"query", "--db", uri, "Dezember"}, env);
    EXPECT_EQ(hit.status, 0) << hit.err;
    EXPECT_TRUE(hit.out.starts_with(docs() + "/rechnung.txt\t")) << hit.out;
    testsupport::writeFile(config, "database = " + uri + "\nroot.Akten = " + docs() + "\n");
    EXPECT_EQ(Run({"query", "Dezember"}, env).out, hit.out);
}

// A full disk stops indexing with the reason, and no file is taken for one that crashed it.
TEST_F(OrvikSearchCli, FullDiskStopsWithItsReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting the small tmpfs needs root";
    const fs::path small = folder_.root() / "small";
    fs::create_directories(small);
    if (testsupport::runCommand("mount -t tmpfs -o size=256k,mode=0700 tmpfs " + shellQuoted(small.string()) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "this system does not let the test mount a tmpfs";
    struct Unmount {
        fs::path path;
        ~Unmount() { testsupport::runCommand("umount " + shellQuoted(path.string()) + " 2>/dev/null"); }
    } unmount{small};
    std::string text;
    for (int i = 0; i < 60000; ++i)
        text += "Wort" + std::to_string(i) + " ";
    folder_.Write("viel.txt", text);
    const std::string db = (small / "index.sqlite").string();
    const RunResult full = Run({"index", "--db", db, folder_.docs().string()});
    EXPECT_EQ(full.status, 2) << full.err;
    EXPECT_NE(full.err.find("Datenträger voll"), std::string::npos) << full.err;
    EXPECT_FALSE(fs::exists(db + ".current"));
}

// In the private default folder nobody else puts a file: a damaged index there is made anew.
TEST_F(OrvikSearchCli, DamagedDatabaseInTheDefaultFolderIsBuiltAgain) {
    folder_.Write("a.txt", "Wasserrohrbruch");
    const fs::path data = folder_.root() / "xdg", db = data / "orvik" / "index.sqlite";
    fs::create_directories(db.parent_path());
    ASSERT_EQ(::chmod(db.parent_path().c_str(), 0700), 0);
    testsupport::writeFile(db, std::string(16384, '\x5A'));
    ASSERT_EQ(::chmod(db.c_str(), 0600), 0);
    const std::string env = "XDG_DATA_HOME=" + shellQuoted(data.string()) +
                            " XDG_CONFIG_HOME=" + shellQuoted((folder_.root() / "config").string());
    const RunResult index = Run({"index", folder_.docs().string()}, env);
    EXPECT_EQ(index.status, 0) << index.err;
    EXPECT_NE(index.err.find("neu aufgebaut"), std::string::npos) << index.err;
    EXPECT_EQ(Run({"query", "rohrbruch"}, env).status, 0);
}

// --db naming a file that is neither empty nor this program's index: refused with the reason and
// left as it was, byte for byte, with nothing made beside it. An empty file becomes the index.
TEST_F(OrvikSearchCli, ADatabaseIsNeverMadeOfAFileThatIsNotOne) {
    folder_.Write("a.txt", "Wasserrohrbruch");
    fs::create_directories(folder_.db().parent_path());
    const fs::path other = folder_.db().parent_path() / "adressen.sqlite";
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE kontakte(name TEXT); INSERT INTO kontakte VALUES('Anna')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"brief.txt", "Sehr geehrte Frau Berg,\nanbei die Unterlagen.\n"},
        {"kaputt.sqlite", std::string(16384, '\x5A')},
        {"adressen.sqlite", testsupport::readFile(other)},
    };
    for (const auto &c : cases) {
        const fs::path file = folder_.db().parent_path() / c.name;
        testsupport::writeFile(file, c.bytes);
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        const RunResult index = Run({"index", "--db", file.string(), folder_.docs().string()});
        EXPECT_EQ(index.status, 2) << c.name;
        EXPECT_NE(index.err.find("ist kein Index dieses Programms und bleibt unverändert"), std::string::npos)
            << c.name << ": " << index.err;
        EXPECT_EQ(testsupport::readFile(file), c.bytes) << c.name;
        for (const char *suffix : {"-wal", "-shm", "-journal", ".current"})
            EXPECT_FALSE(fs::exists(file.string() + suffix)) << c.name << suffix;
    }
    const fs::path empty = folder_.db().parent_path() / "leer.sqlite";
    testsupport::writeFile(empty, "");
    ASSERT_EQ(::chmod(empty.c_str(), 0600), 0);
    const RunResult index = Run({"index", "--db", empty.string(), folder_.docs().string()});
    EXPECT_EQ(index.status, 0) << index.err;
    EXPECT_EQ(Run({"query", "--db", empty.string(), "rohrbruch"}).status, 0);
    // The index it made is this program's: the next run uses it.
    EXPECT_EQ(Run({"index", "--db", empty.string(), folder_.docs().string()}).status, 0);
}

// The index's folder, its database, lock and crash marker as another user on the machine could
// leave them: refused with the reason, and nothing written through a link.
TEST_F(OrvikSearchCli, IndexFilesThatAreNotPrivateAreRefused) {
    folder_.Write("a.txt", "Wasserrohrbruch");
    const fs::path data = folder_.db().parent_path();
    const fs::path profile = folder_.root() / "profile";
    const std::string profileText = "export PATH=/usr/bin\n";
    const struct {
        const char *name;
        std::function<void()> plant;
        const char *reason;
    } cases[] = {
        {"marker a link", [&] { fs::create_symlink(profile, db() + ".current"); }, "symbolischer Link"},
        {"lock a link", [&] { fs::create_symlink(profile, db() + ".lock"); }, "symbolischer Link"},
        {"lock a link to nothing", [&] { fs::create_symlink(folder_.root() / "neu", db() + ".lock"); },
         "symbolischer Link"},
        {"database a link", [&] { fs::create_symlink(profile, db()); }, "symbolischer Link"},
        {"database open to all",
         [&] {
             testsupport::writeFile(db(), "");
             ASSERT_EQ(::chmod(db().c_str(), 0666), 0);
         },
         "für andere beschreibbar"},
        {"database readable by all",
         [&] {
             testsupport::writeFile(db(), "");
             ASSERT_EQ(::chmod(db().c_str(), 0644), 0);
         },
         "für andere lesbar"},
        {"write-ahead log open to all",
         [&] {
             testsupport::writeFile(db() + "-wal", "");
             ASSERT_EQ(::chmod((db() + "-wal").c_str(), 0666), 0);
         },
         "für andere beschreibbar"},
        {"marker writable by all",
         [&] {
             testsupport::writeFile(db() + ".current", "");
             ASSERT_EQ(::chmod((db() + ".current").c_str(), 0666), 0);
         },
         "für andere beschreibbar"},
        {"folder writable by all", [&] { ASSERT_EQ(::chmod(data.c_str(), 0777), 0); }, "für andere beschreibbar"},
        {"folder sticky and writable by all", [&] { ASSERT_EQ(::chmod(data.c_str(), 01777), 0); },
         "für andere beschreibbar"},
        {"folder a link",
         [&] {
             fs::rename(data, folder_.root() / "echt");
             fs::create_directory_symlink(folder_.root() / "echt", data);
         },
         "symbolischer Link"},
    };
    for (const auto &c : cases) {
        std::error_code ec;
        fs::remove_all(data, ec);
        fs::remove_all(folder_.root() / "echt", ec);
        fs::remove(folder_.root() / "neu", ec);
        fs::create_directories(data);
        ASSERT_EQ(::chmod(data.c_str(), 0700), 0);
        testsupport::writeFile(profile, profileText);
        c.plant();
        const RunResult index = Index();
        EXPECT_EQ(index.status, 2) << c.name << ": " << index.err;
        EXPECT_NE(index.err.find(c.reason), std::string::npos) << c.name << ": " << index.err;
        EXPECT_EQ(testsupport::readFile(profile), profileText) << c.name;
        EXPECT_FALSE(fs::exists(folder_.root() / "neu")) << c.name;
        EXPECT_EQ(Query("rohrbruch").status == 0, false) << c.name;
    }
    // The ordinary case: a private folder of the user's.
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::remove_all(folder_.root() / "echt", ec);
    fs::create_directories(data);
    EXPECT_EQ(Index().status, 0);
    EXPECT_EQ(Query("rohrbruch").status, 0);
}

// An index a newer version made stops indexing with the reason (what Orvik's status line shows)
// and keeps every byte; a search says the same.
TEST_F(OrvikSearchCli, ANewerIndexStopsIndexingAndStaysAsItIs) {
    folder_.Write("a.txt", "Wasserrohrbruch");
    ASSERT_EQ(Index().status, 0);
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &raw), SQLITE_OK);
    const int planted = sqlite3_exec(raw, "UPDATE index_schema SET version = version + 1, readable_from = version + 1;"
                                          " PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    ASSERT_EQ(planted, SQLITE_OK);
    const std::string before = testsupport::readFile(folder_.db());
    folder_.Write("b.txt", "Neuzugang");
    const RunResult index = Index();
    EXPECT_EQ(index.status, 2);
    EXPECT_EQ(index.err, "orvik-search: Index einer neueren Version\n");
    const RunResult query = Query("rohrbruch");
    EXPECT_EQ(query.status, 2);
    EXPECT_EQ(query.err, "orvik-search: Index einer neueren Version\n");
    EXPECT_EQ(testsupport::readFile(folder_.db()), before);
}

TEST_F(OrvikSearchCli, PdfTextByPageAndNeverAnEncryptedOne) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    folder_.Write("brief.pdf", pdfWithText("Kundennummer Wasserwerk"));
    testsupport::writeFile(folder_.root() / "plain.pdf", pdfWithText("Tresorinhalt Geheimzahl"));
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt '' eigner 256 -- " + shellQuoted((folder_.root() / "plain.pdf").string()) +
                                      " " + shellQuoted((folder_.docs() / "tresor.pdf").string())),
              0);
    folder_.Write("leer.pdf", testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"}));
    folder_.Write("kaputt.pdf", "%PDF-1.4\n\x01\x02 nichts");
    const RunResult index = Index();
    EXPECT_EQ(index.status, 0) << index.err;
    EXPECT_NE(index.err.find("leer.pdf: kein Text – Texterkennung nötig"), std::string::npos) << index.err;
    EXPECT_NE(index.err.find("tresor.pdf: verschlüsselt"), std::string::npos) << index.err;
    const RunResult page = Query("wasserwerk");
    EXPECT_EQ(page.out, docs() + "/brief.pdf\t1\tKundennummer «Wasserwerk»\n");
    EXPECT_EQ(Query("Geheimzahl").status, 1);
    EXPECT_EQ(Query("tresor").out, docs() + "/tresor.pdf\t0\t«tresor».pdf\n");
    // A file without text says why once; the next run does not read it again.
    const RunResult again = Index();
    EXPECT_EQ(again.err.find("leer.pdf"), std::string::npos) << again.err;
}

// A file that kills the indexer is named by the crash marker; the next run records it as damaged,
// skips it and indexes the rest.
TEST_F(OrvikSearchCli, FileThatKillsTheIndexerIsMarkedAndSkipped) {
    folder_.Write("a.txt", "Anfangswort");
    folder_.Write("boese.txt", "Boesewort");
    folder_.Write("gut.txt", "Gutwort");
    const std::string seam = "ORVIK_SEARCH_CRASH_ON=boese.txt ASAN_OPTIONS=abort_on_error=0";
    const RunResult died = Index(seam);
    EXPECT_NE(died.status, 0);
    EXPECT_NE(died.status, 2);
    EXPECT_EQ(Query("gutwort").status, 1);

    const RunResult next = Index(seam);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find(docs() + "/boese.txt: beschädigt"), std::string::npos) << next.err;
    EXPECT_EQ(Query("gutwort").status, 0);
    EXPECT_EQ(Query("anfangswort").status, 0);
    EXPECT_EQ(Query("boesewort").status, 1);
    EXPECT_EQ(Query("boese").status, 0);  // by its name
    // Not read again until it changes.
    EXPECT_EQ(Index(seam).status, 0);
    folder_.Write("boese.txt", "Boesewort, jetzt harmlos");
    EXPECT_EQ(Index().status, 0);
    EXPECT_EQ(Query("harmlos").status, 0);
}

// Files changed, removed and renamed by another program while the indexer watches.
TEST_F(OrvikSearchCli, WatchKeepsTheIndexCurrent) {
    folder_.Write("alt.txt", "Altbestand");
    folder_.Write("weg.txt", "Verschwindet");
    fs::create_directories(folder_.db().parent_path());
    const std::vector<std::string> args{ORVIK_SEARCH, "index", "--watch", "--db", db(), folder_.docs().string()};
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    const std::string log = (folder_.root() / "watch.log").string();
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ORVIK_SEARCH, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);
    // Generous deadlines: the machine may be busy; the aim of 2 s is measured elsewhere.
    const auto until = [&](const std::string &typed, int status) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Query(typed).status == status)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    };
    EXPECT_TRUE(until("altbestand", 0));
    folder_.Write("neu.txt", "Neuzugang");
    EXPECT_TRUE(until("neuzugang", 0));
    folder_.Write("alt.txt", "Umgeschrieben");
    EXPECT_TRUE(until("umgeschrieben", 0));
    EXPECT_TRUE(until("altbestand", 1));
    fs::remove(folder_.docs() / "weg.txt");
    EXPECT_TRUE(until("verschwindet", 1));
    fs::create_directories(folder_.docs() / "archiv");
    fs::rename(folder_.docs() / "neu.txt", folder_.docs() / "archiv" / "umbenannt.txt");
    EXPECT_TRUE(until("umbenannt", 0));
    EXPECT_NE(Query("neuzugang").out.find("archiv/umbenannt.txt"), std::string::npos);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Stopped, not crashed: no file is taken for the one that killed it.
    EXPECT_FALSE(fs::exists(db() + ".current"));
}

// The facts of a file as one JSON object, from the index or from the file itself, exit codes as a
// query's; a correction made from the command line is in the index at once and follows the file.
TEST_F(OrvikSearchCli, FactsPrintJsonAndCorrectionsFollowTheFile) {
    folder_.Write("mahnung.txt", "Telekom Deutschland GmbH\nMahnung\nBerlin, 02.11.2026\nOffener Betrag: 80,50 EUR\n");
    folder_.Write("leer.txt", "");
    const std::string mahnung = docs() + "/mahnung.txt";

    // Not indexed yet: read from the file.
    RunResult r = Run({"facts", "--db", db(), mahnung});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"date\":{\"value\":\"2026-11-02\",\"page\":0,\"box\":null,\"confidence\":0.90}"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"amount\":{\"value\":\"80.50\",\"currency\":\"EUR\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"iban\":null}\n"), std::string::npos) << r.out;

    ASSERT_EQ(Index().status, 0);
    r = Run({"facts", "--db", db(), "--set", "sender=SWM", "--set", "amount=", mahnung});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"sender\":{\"value\":\"SWM\",\"page\":0,\"box\":null,\"confidence\":1.00}"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"amount\":null"), std::string::npos) << r.out;
    EXPECT_NE(Query("absender:swm").out.find(mahnung), std::string::npos);

    // Renamed into another folder and indexed again: the correction is still there.
    fs::create_directories(folder_.docs() / "2026");
    fs::rename(mahnung, docs() + "/2026/telekom.txt");
    ASSERT_EQ(Index().status, 0);
    r = Query("absender:swm art:mahnung");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(docs() + "/2026/telekom.txt\t0\t\n"), std::string::npos) << r.out;

    EXPECT_EQ(Run({"facts", "--db", db(), docs() + "/leer.txt"}).status, 1);
    EXPECT_EQ(Run({"facts", "--db", db(), docs() + "/fehlt.txt"}).status, 2);
    EXPECT_EQ(Run({"facts", "--db", db(), "--set", "farbe=rot", docs() + "/leer.txt"}).status, 2);
    EXPECT_EQ(Run({"facts", "--db", db()}).status, 2);
}

// A file not in the index is read for its facts and its folder while other programs read it too:
// the viewer holds a document it shows with a shared lock, and two runs may ask about one file at
// once. Only a program writing the file keeps it from being read, with its reason.
TEST_F(OrvikSearchCli, FactsAndSuggestionsReadAFileOthersHoldOpen) {
    folder_.Write("Stadtwerke/Rechnung/r0.txt", "Stadtwerke Nord GmbH\nRechnung Nr. 4700\nDatum: 01.11.2026\nStrom\n");
    folder_.Write("Praxis/Brief/p0.txt", "Praxis Dr. Lind\nBrief\nDatum: 02.11.2026\nBehandlung\n");
    ASSERT_EQ(Index().status, 0);
    // Beside the indexed folder: read from the file itself.
    const fs::path scan = folder_.root() / "Eingang" / "scan.txt";
    fs::create_directories(scan.parent_path());
    testsupport::writeFile(scan, "Stadtwerke Nord GmbH\nRechnung Nr. 4707\nDatum: 08.11.2026\nStrom\n");
    struct Case {
        const char *name;
        int lock;    // held on the file by another program
        int status;  // of both commands
    };
    const Case cases[] = {{"read by another", LOCK_SH, 0}, {"being written", LOCK_EX, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = ::open(scan.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, c.lock), 0);
        const RunResult facts = Run({"facts", "--db", db(), scan.string()});
        const RunResult suggest = Run({"suggest", "--db", db(), scan.string()});
        ::close(fd);
        EXPECT_EQ(facts.status, c.status) << facts.err;
        EXPECT_EQ(suggest.status, c.status) << suggest.err;
        if (c.status == 0) {
            EXPECT_NE(facts.out.find("\"date\":{\"value\":\"2026-11-08\""), std::string::npos) << facts.out;
            EXPECT_NE(suggest.out.find("/Stadtwerke/Rechnung\""), std::string::npos) << suggest.out;
        } else {
            EXPECT_NE(facts.err.find("kann nicht geöffnet werden"), std::string::npos) << facts.err;
        }
    }
}

// The folder a file belongs in, learned from the index; the name from its facts; exit codes as a
// query's. Moving documents and indexing again teaches the model where they go now.
TEST_F(OrvikSearchCli, SuggestLearnsWhereDocumentsLieAndFollowsTheirMoves) {
    const auto letter = [](const std::string &sender, const std::string &kind, const std::string &words, int n) {
        return sender + "\nHafenstraße 1\n" + kind + " Nr. " + std::to_string(4700 + n) + "\nDatum: 0" + std::to_string(n + 1) +
               ".11.2026\n" + words + "\n";
    };
    for (int n = 0; n < 3; ++n) {
        const std::string i = std::to_string(n);
        folder_.Write("Stadtwerke/Rechnung/r" + i + ".txt", letter("Stadtwerke Nord GmbH", "Rechnung", "Strom Zählerstand Verbrauch", n));
        folder_.Write("Stadtwerke/Vertrag/v" + i + ".txt", letter("Stadtwerke Nord GmbH", "Vertrag", "Laufzeit Vertragsbeginn Tarif", n));
        folder_.Write("Praxis/Rechnung/p" + i + ".txt", letter("Praxis Dr. Lind", "Rechnung", "Behandlung Gebührenordnung", n));
    }
    folder_.Write("Eingang/scan.txt", letter("Stadtwerke Nord GmbH", "Rechnung", "Strom Zählerstand Verbrauch", 7));
    ASSERT_EQ(Index().status, 0);
    const std::string inbox = docs() + "/Eingang/scan.txt";

    RunResult r = Run({"suggest", "--db", db(), inbox});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"folder\":\"" + docs() + "/Stadtwerke/Rechnung\",\"name\":\"2026-11-08 Stadtwerke Nord GmbH Rechnung 4707.txt\","
                     "\"next\":[\"" + docs() + "/Stadtwerke/Vertrag\",\"" + docs() + "/Praxis/Rechnung\"]}\n");
    const fs::path model = folder_.db().parent_path() / "filing.model";
    struct stat st {};
    ASSERT_EQ(::stat(model.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The user files the invoices elsewhere: once indexed, that is where the next one goes.
    fs::create_directories(folder_.docs() / "Archiv");
    fs::rename(folder_.docs() / "Stadtwerke/Rechnung", folder_.docs() / "Archiv/Strom");
    ASSERT_EQ(Index().status, 0);
    r = Run({"suggest", "--db", db(), inbox});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("{\"folder\":\"" + docs() + "/Archiv/Strom\"")) << r.out;

    // A model file others may read is refused, not read and not replaced.
    ::chmod(model.c_str(), 0644);
    r = Run({"suggest", "--db", db(), inbox});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Ablagemodell abgelehnt"), std::string::npos) << r.err;
    ::chmod(model.c_str(), 0600);

    EXPECT_EQ(Run({"suggest", "--db", db(), docs() + "/fehlt.txt"}).status, 2);
    EXPECT_EQ(Run({"suggest", "--db", db()}).status, 2);
    EXPECT_EQ(Run({"suggest", "--db", (folder_.root() / "kein.sqlite").string(), inbox}).status, 2);
    // Nothing to say when the index knows no folder but the file's own.
    searchtest::IndexedFolder alone;
    alone.Write("Eingang/a.txt", "Brief\n");
    ASSERT_EQ(Run({"index", "--db", alone.db().string(), alone.docs().string()}).status, 0);
    EXPECT_EQ(Run({"suggest", "--db", alone.db().string(), (fs::canonical(alone.docs()) / "Eingang/a.txt").string()}).status, 1);
}

}  // namespace
