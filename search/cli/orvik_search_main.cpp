// orvik-search: the full-text index for scripts and for Orvik.
//   orvik-search index [--db FILE|URI] [--leave-out FOLDER]... [--progress] [--idle] [--watch] FOLDER...
//   orvik-search query [--db FILE|URI] [--limit N] [-0] QUERY
//   orvik-search facts [--db FILE|URI] [--set FIELD=VALUE]... FILE
//   orvik-search suggest [--db FILE|URI] FILE

#include "facts/fact_corrections.h"
#include "facts/facts_json.h"
#include "facts/filing_name.h"
#include "facts/filing_suggestion.h"
#include "platform/file_stream.h"
#include "search/index/field_query.h"
#include "search/index/filing_training.h"
#include "search/index/hit_output.h"
#include "search/index/index_location.h"
#include "search/index/pg_search_index.h"
#include "search/index/search_settings.h"
#include "search/index/shared_search_index.h"
#include "search/index/search_query.h"
#include "search/index/sqlite_search_index.h"
#include "search/index/writer_lock.h"
#include "search/indexer/crash_marker.h"
#include "search/indexer/folder_watcher.h"
#include "search/indexer/search_indexer.h"
#include "search/indexer/text_extractor.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char *kCommands =
    "Aufruf:\n"
    "  orvik-search index [--db DATEI|URI] [--leave-out ORDNER]... [--progress] [--idle] [--watch] ORDNER...\n"
    "      Bringt den Index auf den Stand der Ordner. Exit 0 fertig (nicht lesbare Dateien stehen\n"
    "      auf stderr), 2 bei einem Fehler, der die Indexierung anhielt.\n"
    "      --leave-out ORDNER\n"
    "                  diesen Ordner mit allem darin nicht indexieren (mehrmals möglich)\n"
    "      --progress  Fortschritt als Zeilen \"progress ERLEDIGT GESAMT\" auf stdout\n"
    "      --idle      mit Leerlauf-Priorität für CPU und Platte\n"
    "      --watch     danach wach bleiben und Änderungen nachtragen (inotify), bis das\n"
    "                  aufrufende Programm endet\n"
    "  orvik-search query [--db DATEI|URI] [--limit N] [-0] SUCHE\n"
    "      Treffer, beste zuerst, höchstens --limit N (Vorgabe 20), je Zeile:\n"
    "      Pfad<TAB>Seite<TAB>Ausschnitt, der Treffer zwischen « und »; Tab, Zeilenumbruch und \\\n"
    "      als \\t, \\n, \\\\. Mit -0 unverändert, jeder Eintrag mit NUL beendet. Exit 0 mit\n"
    "      Treffern, 1 ohne, 2 bei einem Fehler.\n"
    "  orvik-search facts [--db DATEI|URI] [--set FELD=WERT]... DATEI\n"
    "      Die Angaben des Dokuments als ein JSON-Objekt mit date, sender, kind, amount,\n"
    "      number und iban, je null oder {\"value\", \"page\", \"box\", \"confidence\"} (der\n"
    "      Betrag mit \"currency\", aus einer E-Rechnung mit \"term\"); aus dem Index, sonst\n"
    "      aus der Datei gelesen. --set korrigiert eine Angabe (leerer WERT: keine); die\n"
    "      Korrektur folgt der Datei, auch umbenannt oder verschoben. Exit 0 mit Angaben, 1 ohne,\n"
    "      2 bei einem Fehler.\n"
    "  orvik-search suggest [--db DATEI|URI] DATEI\n"
    "      Wohin die Datei gehört: ein JSON-Objekt mit \"folder\" (der Ordner, in dem Dokumente\n"
    "      wie dieses liegen), \"name\" (Belegdatum, Absender, Art und Nummer, dort frei) und\n"
    "      \"next\" (die zwei nächstbesten Ordner). Gelernt aus den Dokumenten im Index, neu\n"
    "      gelernt, wenn sich dort etwas geändert hat. Exit 0 mit Vorschlag, 1 ohne, 2 bei einem\n"
    "      Fehler.\n"
    "  orvik-search --help\n"
    "      diese Hilfe\n"
    "  SUCHE:\n";

constexpr const char *kIndexPlaces =
    "Index: $XDG_DATA_HOME/orvik/index.sqlite, wenn --db fehlt und die Einstellungen\n"
    "($XDG_CONFIG_HOME/orvik/search.conf) keine Datenbank nennen. Ein gemeinsamer Index auf\n"
    "PostgreSQL: --db postgresql://HOST/DB[?sslmode=...], ohne Kennwort (das steht in ~/.pgpass\n"
    "oder als \"password = ...\" in search.conf, Modus 0600); Dokumentwurzeln dort als\n"
    "\"root.NAME = ORDNER\".\n"
    "Ein Index einer neueren Version wird nicht verändert: orvik-search index endet dann mit Exit 2.\n";

// The help: the commands, the query syntax as the search field explains it too, where the index is.
std::string usage() {
    std::string out = kCommands;
    std::string_view syntax = search::kQuerySyntaxHelp;
    while (!syntax.empty()) {
        const std::size_t end = std::min(syntax.find('\n'), syntax.size());
        ((out += "      ") += syntax.substr(0, end)) += '\n';
        syntax.remove_prefix(std::min(end + 1, syntax.size()));
    }
    return out + kIndexPlaces;
}

// A command line that does not fit the usage: the reason and the usage.
int usageError(const std::string &why) {
    std::fprintf(stderr, "orvik-search: %s\n%s", why.c_str(), usage().c_str());
    return 2;
}

// A command line that fits but names what is not there: the reason alone.
int failure(const std::string &why) {
    std::fprintf(stderr, "orvik-search: %s\n", why.c_str());
    return 2;
}

// Idle CPU and I/O priority: indexing must not slow down what the user does.
void becomeIdle() {
    sched_param param{};
    ::sched_setscheduler(0, SCHED_IDLE, &param);
    ::setpriority(PRIO_PROCESS, 0, 19);
    constexpr int kIoprioClassIdle = 3, kIoprioClassShift = 13, kIoprioWhoProcess = 1;
    ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift);
}

// Where the index is: a database file, or a server (the URI) with the settings of a shared index.
struct TDatabase {
    std::string where;
    bool server = false;
    search::TSearchSettings settings;
};

std::unique_ptr<search::TSharedSearchIndex> openShared(const TDatabase &db, search::TPgSearchIndex::TMode mode) {
    return std::make_unique<search::TSharedSearchIndex>(
        std::make_unique<search::TPgSearchIndex>(db.where, db.settings.password, mode), db.settings.roots);
}

struct TIndexArgs {
    TDatabase db;
    std::vector<fs::path> folders, leftOut;
    bool progress = false, idle = false, watch = false;
};

// Progress for a person at a terminal (one line, rewritten) and for Orvik (--progress lines).
class TProgressReport {
public:
    explicit TProgressReport(bool lines) : lines_(lines), terminal_(::isatty(STDERR_FILENO) == 1) {}
    ~TProgressReport() {
        if (shown_)
            std::fputc('\n', stderr);
    }
    void operator()(std::size_t done, std::size_t total) {
        if (lines_) {
            std::printf("progress %zu %zu\n", done, total);
            std::fflush(stdout);
        }
        const auto now = std::chrono::steady_clock::now();
        if (!terminal_ || (done < total && now - last_ < std::chrono::milliseconds(100)))
            return;
        last_ = now;
        shown_ = true;
        std::fprintf(stderr, "\rIndex: %s von %s Dateien", search::GroupedNumber(done).c_str(),
                     search::GroupedNumber(total).c_str());
        std::fflush(stderr);
    }

private:
    bool lines_, terminal_, shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

void message(bool lines, const std::string &text) {
    if (lines) {
        std::printf("message %s\n", text.c_str());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "orvik-search: %s\n", text.c_str());
}

std::unique_ptr<search::TSearchIndex> openForWriting(const TDatabase &db) {
    if (db.server) {
        std::unique_ptr<search::TSharedSearchIndex> shared = openShared(db, search::TPgSearchIndex::TMode::Write);
        if (const std::size_t dropped = shared->DropStrayRows())
            std::fprintf(stderr, "orvik-search: %zu Einträge außerhalb der Dokumentwurzeln entfernt\n", dropped);
        return shared;
    }
    try {
        return std::make_unique<search::TSQLiteSearchIndex>(db.where, search::TSQLiteSearchIndex::TMode::Write);
    } catch (const search::TIndexError &e) {
        if (e.Fault() != search::TIndexFault::Corrupt)
            throw;
        std::fprintf(stderr, "orvik-search: Index beschädigt, wird neu aufgebaut (%s)\n", e.what());
        search::TSQLiteSearchIndex::Delete(db.where);
        return std::make_unique<search::TSQLiteSearchIndex>(db.where, search::TSQLiteSearchIndex::TMode::Write);
    }
}

// Files without text and what could not be read, each with its reason.
void listProblems(const search::TPassResult &result) {
    for (const search::TIndexProblem &p : result.problems)
        std::fprintf(stderr, "%s: %s\n", p.path.c_str(), search::FaultText(p.fault));
}

// The files of this workstation's indexer (its lock and crash marker): beside the embedded index,
// or in its folder for a shared one.
fs::path localIndexFile(const TDatabase &db) {
    return db.server ? search::DefaultIndexFile().parent_path() / "shared-index" : fs::path(db.where);
}

// Nobody else puts a file into the private default folder, so a damaged index there is made anew
// as it always was; any other file becomes an index only when it is empty or this program's
// index: a wrong --db must not turn somebody's document into a database.
void refuseForeignFile(const TDatabase &db) {
    std::error_code here, home;
    const fs::path file = fs::weakly_canonical(fs::absolute(db.where), here);
    if (db.server || (!here && file == fs::weakly_canonical(search::DefaultIndexFile(), home) && !home))
        return;
    if (const std::string why = search::TSQLiteSearchIndex::NotAnIndexReason(db.where); !why.empty())
        throw search::TIndexError(search::TIndexFault::Refused, why);
}

int runIndex(const TIndexArgs &args) {
    if (args.idle)
        becomeIdle();
    const fs::path local = localIndexFile(args.db);
    search::PrepareIndexFolder(local);
    // The folder and the database are checked before anything is made or opened in them.
    search::TIndexFolder(local).CheckDatabaseFiles();
    refuseForeignFile(args.db);
    search::TWriterLock lock(local);
    if (!lock.TryLock()) {
        message(args.progress, "Index wird von einem anderen Programm aktualisiert – warte");
        lock.Lock();
    }
    search::TCrashMarker marker(local);
    marker.RemoveOnStopSignals();
    std::unique_ptr<search::TSearchIndex> index = openForWriting(args.db);
    // What the user corrected comes back over every file read again, the index new or not; read
    // anew each pass, so that a correction made while watching counts.
    const fs::path correctionsFile = facts::CorrectionsFileBeside(local);
    TProgressReport progress(args.progress);
    // Watching serves the program that started it, and ends with it. The watch starts before the
    // first pass: a file written while that pass ends would otherwise wait for the next change.
    std::unique_ptr<search::TFolderWatcher> watcher;
    if (args.watch) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != 1) {
            watcher = std::make_unique<search::TFolderWatcher>(args.folders, args.leftOut);
            if (watcher->AtLimit())
                message(args.progress, search::kWatchLimitMessage);
        }
    }
    const auto pass = [&] {
        for (int attempt = 0;; ++attempt) {
            const facts::TFactCorrections corrections(correctionsFile);
            search::TSearchIndexer indexer(*index, marker);
            indexer.LeftOut = args.leftOut;
            indexer.Corrections = &corrections;
            indexer.Progress = [&](std::size_t d, std::size_t t) { progress(d, t); };
            try {
                return indexer.Pass(args.folders);
            } catch (const search::TIndexError &e) {
                if (e.Fault() != search::TIndexFault::Corrupt || attempt > 0 || args.db.server)
                    throw;
                std::fprintf(stderr, "orvik-search: Index beschädigt, wird neu aufgebaut (%s)\n", e.what());
                index.reset();
                search::TSQLiteSearchIndex::Delete(args.db.where);
                index = openForWriting(args.db);
            }
        }
    };
    const search::TPassResult result = pass();
    listProblems(result);
    std::fprintf(stderr, "orvik-search: %zu Dateien, %zu gelesen, %zu verschoben, %zu entfernt, %zu ohne Text oder nicht lesbar\n",
                 result.files, result.read, result.moved, result.removed, result.problems.size());
    if (!watcher)
        return 0;
    while (true) {
        watcher->WaitForChange();
        const facts::TFactCorrections corrections(correctionsFile);
        search::TSearchIndexer indexer(*index, marker);
        indexer.LeftOut = args.leftOut;
        indexer.Corrections = &corrections;
        indexer.Progress = [&](std::size_t d, std::size_t t) { progress(d, t); };
        listProblems(indexer.Pass(args.folders));
    }
}

std::unique_ptr<search::TSearchIndex> openForReading(const TDatabase &db) {
    return db.server ? std::unique_ptr<search::TSearchIndex>(openShared(db, search::TPgSearchIndex::TMode::Read))
                     : std::make_unique<search::TSQLiteSearchIndex>(db.where, search::TSQLiteSearchIndex::TMode::Read);
}

int runQuery(const TDatabase &db, int limit, bool nul, const std::string &typed) {
    search::TSearchQuery query = search::ParseQuery(typed);
    if (query.Empty())
        return 1;
    // Senders the user joined are asked for as one, whatever name is typed.
    if (!query.fields.empty())
        search::JoinSenderFilters(query.fields, facts::TFactCorrections(facts::CorrectionsFileBeside(localIndexFile(db))).SenderAliases());
    const std::unique_ptr<search::TSearchIndex> index = openForReading(db);
    const std::vector<search::TSearchHit> hits = index->Search(query, limit);
    for (const search::TSearchHit &hit : hits) {
        const std::string line = search::FormatHit(hit, nul);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return hits.empty() ? 1 : 0;
}

struct TFactsArgs {
    std::string file;
    std::vector<std::pair<facts::TField, std::string>> corrections;
};

// "date=2026-12-14", "amount=12.50 EUR", "iban=" (none).
bool parseCorrection(const std::string &text, std::vector<std::pair<facts::TField, std::string>> &into) {
    const std::size_t eq = text.find('=');
    const std::optional<facts::TField> field = eq == std::string::npos ? std::nullopt : facts::FieldOfKey(text.substr(0, eq));
    if (!field)
        return false;
    into.emplace_back(*field, text.substr(eq + 1));
    return true;
}

// The file read as the indexer would. Shared with other readers (the viewer holds a document it
// shows so, and two runs may ask about one file at once); only a writer keeps it from being read.
search::TExtractedText readFile(const std::string &path) {
    platform::TFileStream stream(path, platform::fmOpenRead | platform::fmShareDenyWrite);
    return search::ExtractText(stream, path);
}

// The facts the index holds for the file; else those its own reading gives.
facts::TDocumentFacts storedOrRead(const TDatabase &db, const std::string &path) {
    try {
        if (std::optional<facts::TDocumentFacts> stored = openForReading(db)->FactsOf(path))
            return *stored;
    } catch (const search::TIndexError &e) {
        if (e.Fault() != search::TIndexFault::Missing)
            throw;
    }
    return readFile(path).facts;
}

int runFacts(const TDatabase &db, const TFactsArgs &args) {
    std::error_code ec;
    const fs::path path = fs::canonical(args.file, ec);
    if (ec || !fs::is_regular_file(path, ec))
        return failure("keine Datei: " + args.file);
    const std::optional<facts::TFileIdentity> id = facts::IdentityOf(path);
    if (!id)
        return failure("keine Datei: " + args.file);
    const fs::path local = localIndexFile(db);
    if (!args.corrections.empty()) {
        search::PrepareIndexFolder(local);
        search::TIndexFolder(local).CheckDatabaseFiles();
    }
    facts::TFactCorrections corrections(facts::CorrectionsFileBeside(local));
    if (!args.corrections.empty()) {
        for (const auto &[field, value] : args.corrections) {
            std::string text = value, currency;
            if (field == facts::TField::Amount) {
                const std::size_t blank = text.find(' ');
                currency = blank == std::string::npos ? "EUR" : text.substr(blank + 1);
                text = text.substr(0, blank);
            }
            corrections.Set(*id, field, text, currency);
        }
        corrections.Save();
    }
    const facts::TDocumentFacts shown = corrections.Apply(*id, storedOrRead(db, path.string()));
    // The index shows what the user said at once, not after the file's next change.
    if (!args.corrections.empty() && (db.server || fs::exists(db.where, ec))) {
        const std::unique_ptr<search::TSearchIndex> index = openForWriting(db);
        index->Begin();
        index->PutFacts(path.string(), shown);
        index->Commit();
    }
    const std::string json = facts::FactsJson(shown);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return shown.Empty() ? 1 : 0;
}

// The folders the model learns from: the shared index's roots, else everything the index holds.
std::vector<std::string> learnedFolders(const TDatabase &db) {
    if (!db.server)
        return {"/"};
    std::vector<std::string> folders;
    for (const auto &[name, folder] : db.settings.roots.Folders())
        folders.push_back(folder);
    return folders;
}

int runSuggest(const TDatabase &db, const std::string &file) {
    std::error_code ec;
    const fs::path path = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(path, ec))
        return failure("keine Datei: " + file);
    const std::optional<facts::TFileIdentity> id = facts::IdentityOf(path);
    if (!id)
        return failure("keine Datei: " + file);
    const fs::path local = localIndexFile(db);
    const std::unique_ptr<search::TSearchIndex> index = openForReading(db);
    // The model is written beside the index, into a folder checked as the index's is.
    search::PrepareIndexFolder(local);
    search::TIndexFolder(local).CheckDatabaseFiles();
    const facts::TFolderModel model = search::UpToDateFolderModel(*index, learnedFolders(db), search::FilingModelBeside(local));
    const facts::TDocumentFacts shown =
        facts::TFactCorrections(facts::CorrectionsFileBeside(local)).Apply(*id, storedOrRead(db, path.string()));
    std::optional<facts::TFilingFeatures> features = search::RecordedFeatures(*index, path.string());
    if (!features) {
        std::string text;
        for (const search::TPageText &page : readFile(path.string()).pages)
            (text += page.text) += '\n';
        features = facts::FilingFeatures(text, shown);
    }
    const facts::TFilingSuggestion s = facts::SuggestFiling(model, path.string(), *features, shown, facts::kDefaultNameTemplate);
    if (s.folder.empty())
        return 1;
    std::string json = "{\"folder\":" + facts::JsonString(s.folder) + ",\"name\":" + facts::JsonString(s.name) + ",\"next\":[";
    for (std::size_t i = 0; i < s.next.size(); ++i)
        (json += i ? "," : "") += facts::JsonString(s.next[i]);
    json += "]}\n";
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
}

// A server's URI is checked before anything connects: one with a password is refused, with the reason.
int checkDatabase(TDatabase &db) {
    db.server = search::IsServerUri(db.where);
    if (!db.server)
        return 0;
    try {
        search::CheckServerUri(db.where);
    } catch (const search::TIndexError &e) {
        return usageError(e.what());
    }
    return 0;
}

bool parseLimit(const char *text, int &limit) {
    const char *end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, limit);
    return ec == std::errc() && ptr == end && limit > 0;
}

int run(int argc, char **argv) {
    if (argc < 2)
        return usageError("Befehl fehlt");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    // --db, else the settings' database, else the embedded index in its usual place.
    TDatabase db;
    db.settings = search::LoadSearchSettings(search::SearchSettingsFile());
    db.where = db.settings.database.empty() ? search::DefaultIndexFile().string() : db.settings.database;
    if (command == "index") {
        TIndexArgs args;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            const bool value = i + 1 < argc;
            if (a == "--db" && value)
                db.where = argv[++i];
            else if (a == "--leave-out" && value)
                args.leftOut.emplace_back(argv[++i]);
            else if (a == "--progress")
                args.progress = true;
            else if (a == "--idle")
                args.idle = true;
            else if (a == "--watch")
                args.watch = true;
            else if (a == "--help")
                return std::fputs(usage().c_str(), stdout), 0;
            else if (a.starts_with("-") && a != "-")
                return usageError("unbekannte Option " + a);
            else
                args.folders.emplace_back(a);
        }
        if (args.folders.empty())
            return usageError("kein Ordner angegeben");
        for (const fs::path &f : args.folders) {
            std::error_code ec;
            if (!fs::is_directory(f, ec))
                return failure("kein Ordner: " + f.string());
        }
        if (const int bad = checkDatabase(db))
            return bad;
        // A shared index holds files below its document roots only.
        for (const fs::path &f : args.folders)
            if (db.server && !db.settings.roots.Stored(fs::canonical(f).string()))
                return failure("Ordner unter keiner Dokumentwurzel des gemeinsamen Index: " + f.string());
        args.db = std::move(db);
        return runIndex(args);
    }
    if (command == "query") {
        int limit = 20;
        bool nul = false;
        std::optional<std::string> typed;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            const bool value = i + 1 < argc;
            if (a == "--db" && value)
                db.where = argv[++i];
            else if (a == "--limit" && value) {
                if (!parseLimit(argv[++i], limit))
                    return usageError("--limit braucht eine Zahl größer 0");
            } else if (a == "-0")
                nul = true;
            else if (a == "--help")
                return std::fputs(usage().c_str(), stdout), 0;
            else if (typed || (a.starts_with("--") && a.size() > 2))
                return usageError("die Suche ist ein Argument (in Anführungszeichen setzen): " + a);
            else
                typed = a;
        }
        if (!typed)
            return usageError("keine Suche angegeben");
        if (const int bad = checkDatabase(db))
            return bad;
        return runQuery(db, limit, nul, *typed);
    }
    if (command == "facts") {
        TFactsArgs args;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            const bool value = i + 1 < argc;
            if (a == "--db" && value)
                db.where = argv[++i];
            else if (a == "--set" && value) {
                if (!parseCorrection(argv[++i], args.corrections))
                    return usageError("--set braucht FELD=WERT mit FELD date, sender, kind, amount, number oder iban");
            } else if (a == "--help")
                return std::fputs(usage().c_str(), stdout), 0;
            else if (!args.file.empty() || (a.starts_with("--") && a.size() > 2))
                return usageError("eine Datei, und nur eine: " + a);
            else
                args.file = a;
        }
        if (args.file.empty())
            return usageError("keine Datei angegeben");
        if (const int bad = checkDatabase(db))
            return bad;
        return runFacts(db, args);
    }
    if (command == "suggest") {
        std::string file;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--db" && i + 1 < argc)
                db.where = argv[++i];
            else if (a == "--help")
                return std::fputs(usage().c_str(), stdout), 0;
            else if (!file.empty() || (a.starts_with("--") && a.size() > 2))
                return usageError("eine Datei, und nur eine: " + a);
            else
                file = a;
        }
        if (file.empty())
            return usageError("keine Datei angegeben");
        if (const int bad = checkDatabase(db))
            return bad;
        return runSuggest(db, file);
    }
    return usageError("unbekannter Befehl " + command);
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        return failure(e.what());
    }
}
