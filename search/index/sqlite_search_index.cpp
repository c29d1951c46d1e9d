#include "search/index/sqlite_search_index.h"

#include "search/index/fact_filter_sql.h"
#include "search/index/fts5_expression.h"
#include "search/index/fts5_phrase_rank.h"
#include "search/index/index_schema.h"
#include "search/index/packed_page_text.h"
#include "search/index/page_runs.h"
#include "search/index/snippet.h"
#include "search/index/sqlite_index_tables.h"
#include "text/tokenizer.h"
#include "search/index/word_list_counts.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>

namespace search {

namespace {

using namespace sqlite_tables;

// Matching pages ranked for one query at most: a word on every page of a large index would
// otherwise be ranked on all of them, ten times the time for no better order.
constexpr std::int64_t kRankedMatches = 5000;
// The page of a file's row that holds the words of its name and folder.
constexpr int kNamePage = -1;
// The database page of a new index: pages' texts (a deflated kilobyte or two each) fill it with
// less left over than SQLite's 4 KiB (a tenth of their table).
constexpr const char *kPageBytes = "PRAGMA page_size=8192";

// Where the parameters of a query's fields start (those of its words come before).
constexpr int kFieldParams = 10;

// The files a row of which (a page, the name) holds a term the query leaves out (?4).
constexpr const char *kExcludedFiles = "(SELECT e.file FROM fts x JOIN pages e ON e.id = x.rowid WHERE x.fts MATCH ?4)";

// The condition of the query's fields on a file id column, its parameters from kFieldParams on.
std::string fieldsOn(const char *fileColumn, const TSearchQuery &query) {
    return FactFilterSql(query.fields, fileColumn, "facts", kFieldParams, TSqlDialect::SQLite).sql;
}

// The rows (ids of pages) that match the query (?1), the newest kRankedMatches (?3) with their
// rank (lower is better); none of a file that holds a term left out. With the word list, the
// expression's prefixes are written out and the rank takes each term's rows from the list (?5,
// ?6: orvik_rank). Without it, a query of one phrase (a word, a prefix, words in quotes) is ranked
// in BM25's order without counting the phrase's rows.
std::string newestMatches(const TSearchQuery &query, bool wordList) {
    const std::vector<std::span<const TQueryTerm>> choices = query.Choices();
    const bool onePhrase = choices.size() == 1 && choices.front().size() == 1;
    const char *rank = wordList ? "orvik_rank(fts, ?5, ?6)" : onePhrase ? "orvik_phrase_rank(fts)" : "rank";
    std::string sql = std::string("(SELECT rowid AS id, ") + rank + " AS r FROM fts WHERE fts MATCH ?1";
    if (!query.excluded.empty())
        sql += std::string(" AND rowid NOT IN (SELECT id FROM pages WHERE file IN ") + kExcludedFiles + ")";
    if (!query.fields.empty())
        sql += " AND rowid IN (SELECT id FROM pages WHERE 1" + fieldsOn("file", query) + ")";
    return sql + " ORDER BY rowid DESC LIMIT ?3)";
}

TIndexFault faultOf(int code) {
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return TIndexFault::Corrupt;
    case SQLITE_FULL:
        return TIndexFault::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return TIndexFault::ReadOnly;
    default:
        return TIndexFault::Other;
    }
}

std::string joined(const std::vector<std::string> &words) {
    std::string out;
    for (const std::string &w : words)
        (out += out.empty() ? "" : " ") += w;
    return out;
}

// The three column values of a row, computed from its text: the same text gives the same values,
// which is how a contentless row is deleted again.
struct TColumns {
    std::string words, extra, inner;
};

std::vector<std::string> wordsOf(const text::TTokenized &t) {
    std::vector<std::string> words;
    for (const text::TToken &w : t.words)
        words.push_back(w.text);
    return words;
}

TColumns columnsOf(std::string_view text) {
    const text::TTokenized t = text::Tokenize(text);
    std::set<std::string> extra, inner;
    for (const text::TToken &w : t.words)
        for (std::string &s : text::InnerSuffixes(w.text))
            inner.insert(std::move(s));
    for (const text::TJoinedToken &j : t.joined)
        extra.insert(j.text);
    extra.insert(t.parts.begin(), t.parts.end());
    return {joined(wordsOf(t)), joined({extra.begin(), extra.end()}), joined({inner.begin(), inner.end()})};
}

}  // namespace

class TSQLiteSearchIndex::TStatement {
public:
    TStatement(TSQLiteSearchIndex &index, const char *sql) : index_(index) {
        if (const int rc = sqlite3_prepare_v2(index.db_, sql, -1, &stmt_, nullptr); rc != SQLITE_OK)
            index.Fail(rc, "SQL vorbereiten");
    }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    TStatement &Bind(int i, const std::string &text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement &BindBlob(int i, const std::string &bytes) {
        sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement &Bind(int i, std::int64_t value) {
        sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    TStatement &BindDouble(int i, double value) {
        sqlite3_bind_double(stmt_, i, value);
        return *this;
    }
    TStatement &BindNull(int i) {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // The query's expression as ?1 (when it has words; with the word list its prefixes written
    // out, and what orvik_rank needs as ?5 and ?6), the terms it leaves out as ?4 when there are
    // any, and its fields' values from kFieldParams on.
    TStatement &BindQuery(const TSearchQuery &query) {
        if (!query.terms.empty() && index_.wordList_) {
            const TExpandedExpression e = index_.Expanded(query);
            Bind(1, e.match);
            if (sqlite3_bind_parameter_count(stmt_) >= 6)
                Bind(5, numbers(e.termRows)).Bind(6, numbers(e.termOfPhrase));
        } else if (!query.terms.empty()) {
            Bind(1, Fts5Expression(query));
        }
        if (!query.excluded.empty())
            Bind(4, Fts5ExcludedExpression(query));
        const TFactFilterSql fields = FactFilterSql(query.fields, "", "", kFieldParams, TSqlDialect::SQLite);
        for (std::size_t i = 0; i < fields.values.size(); ++i)
            Bind(kFieldParams + static_cast<int>(i), fields.values[i]);
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            index_.Fail(rc, "Index lesen oder schreiben");
        return false;
    }
    void Run() {
        while (Step()) {
        }
    }
    std::string Text(int col) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
    double Double(int col) { return sqlite3_column_double(stmt_, col); }
    // Ready to run again with new values.
    TStatement &Reset() {
        sqlite3_reset(stmt_);
        return *this;
    }
    std::string Blob(int col) {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    bool IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

private:
    template <typename T>
    static std::string numbers(const std::vector<T> &values) {
        std::string out;
        for (const T v : values)
            (out += out.empty() ? "" : " ") += std::to_string(v);
        return out;
    }

    TSQLiteSearchIndex &index_;
    sqlite3_stmt *stmt_ = nullptr;
};

// Pages' texts from their rows, for one query or one write: of a run, each run inflated once
// while kept, or held in the row itself (an index of a version before, until a writer packs it).
class TSQLiteSearchIndex::TPageTexts {
public:
    explicit TPageTexts(TSQLiteSearchIndex &index)
        : index_(index), runs_([this](std::int64_t run) { return Fetch(run); }) {}
    TPageTexts(const TPageTexts &) = delete;
    TPageTexts &operator=(const TPageTexts &) = delete;

    // The text of the row's page from its columns: the page's number, its own text, its run
    // (NULL in a row written before runs); valid until the next call. A damaged text raises
    // TIndexFault::Corrupt.
    std::string_view Of(TStatement &row, int page, int text, int run) {
        std::optional<std::string_view> out;
        if (!row.IsNull(run))
            out = runs_.Text(row.Int(run), static_cast<int>(row.Int(page)));
        else if (std::optional<std::string> own = UnpackPageText(row.Blob(text)))
            out = held_ = std::move(*own);
        if (!out)
            throw Damaged();
        return *out;
    }
    // Every page of a run, to write it anew.
    std::vector<TPageText> RunPages(std::int64_t run) {
        if (std::optional<std::vector<TPageText>> pages = runs_.Pages(run))
            return std::move(*pages);
        throw Damaged();
    }

private:
    static TIndexError Damaged() { return {TIndexFault::Corrupt, "Index beschädigt: ein Seitentext ist nicht lesbar"}; }
    std::optional<std::string> Fetch(std::int64_t run) {
        if (!fetch_)
            fetch_.emplace(index_, "SELECT text FROM page_runs WHERE id = ?1");
        fetch_->Reset().Bind(1, run);
        std::optional<std::string> packed;
        if (fetch_->Step())
            packed = fetch_->Blob(0);
        fetch_->Reset();
        return packed;
    }

    TSQLiteSearchIndex &index_;
    std::optional<TStatement> fetch_;
    TPageRunReader runs_;
    std::string held_;  // the last text read from a row of its own
};

TSQLiteSearchIndex::TSQLiteSearchIndex(const std::filesystem::path &file, TMode mode, int busyTimeoutMs, std::stop_token stop)
    : busyWait_(std::move(stop)) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (mode == TMode::Read)
            throw TIndexError(TIndexFault::Missing, "Noch kein Index: " + file.string());
        // Made here, user-only: SQLite gives its WAL and shared-memory files the database's mode.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            throw TIndexError(errno == ENOSPC ? TIndexFault::DiskFull : TIndexFault::ReadOnly,
                              "Index kann nicht angelegt werden: " + file.string() + ": " +
                                  std::generic_category().message(errno));
        if (fd >= 0)
            ::close(fd);
    }
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    owner_.reset(db_);
    if (rc != SQLITE_OK)
        Fail(rc, "Index öffnen");
    sqlite3_extended_result_codes(db_, 1);
    busyWait_.Install(db_, busyTimeoutMs);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // After the schema is read: a damaged file is reported as that, not as a missing function.
    const auto ranked = [this] {
        if (!RegisterPhraseRank(db_))
            throw TIndexError(TIndexFault::Other, "Index öffnen: SQLite ohne FTS5");
    };
    if (mode == TMode::Read) {
        const TStoredSchema stored = StoredSchema();
        CheckReadable(stored, "Der Index ist noch nicht aufgebaut: " + file.string());
        facts_ = stored.version >= kFactsFrom;
        wordList_ = stored.version >= kWordListFrom;
        runs_ = stored.version >= kRunsFrom;
        ranked();
        return;
    }
    // Before anything is written (the journal's mode included): a newer version's index is left as it is.
    WriterPlan(StoredSchema());
    // Takes effect on an empty database only; an existing one keeps its page size.
    Exec(kPageBytes);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    UpdateTables();
    facts_ = true;
    wordList_ = true;
    runs_ = true;
    ranked();
}

TSQLiteSearchIndex::~TSQLiteSearchIndex() = default;

void TSQLiteSearchIndex::TCloser::operator()(sqlite3 *db) const { sqlite3_close_v2(db); }

void TSQLiteSearchIndex::Delete(const std::filesystem::path &file) {
    std::error_code ec;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file.string() + suffix, ec);
}

std::string TSQLiteSearchIndex::NotAnIndexReason(const std::filesystem::path &file) {
    const std::string refused = file.string() + " ist kein Index dieses Programms und bleibt unverändert";
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::string() : refused + " (" + std::generic_category().message(errno) + ")";
    static constexpr char kHeader[] = "SQLite format 3";  // with its NUL: the file's first 16 bytes
    char head[sizeof kHeader] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got == 0)
        return {};
    if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kHeader, sizeof head) != 0)
        return refused + " (keine SQLite-Datenbank)";
    // The markers this program's versions wrote: the schema table, or the old marker beside the
    // files table.
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, TCloser> db(raw);
    sqlite3_stmt *stmt = nullptr;
    const char *const sql =
        "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'index_schema'),"
        " (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'files'), user_version"
        " FROM pragma_user_version";
    bool ours = false;
    if (rc == SQLITE_OK && sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const std::int64_t version = sqlite3_column_int64(stmt, 2);
        ours = sqlite3_column_int64(stmt, 0) > 0 ||
               (sqlite3_column_int64(stmt, 1) > 0 && version >= 1 && version <= kOldMarker);
    }
    sqlite3_finalize(stmt);
    return ours ? std::string() : refused + " (eine andere oder unlesbare Datenbank)";
}

void TSQLiteSearchIndex::Fail(int code, const std::string &doing) {
    std::string message = doing + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    const TIndexFault fault = faultOf(code);
    if (fault == TIndexFault::DiskFull)
        message = "Datenträger voll – Index angehalten";
    else if (fault == TIndexFault::ReadOnly)
        message = "Index nicht beschreibbar – Index angehalten (" + message + ")";
    throw TIndexError(fault, message);
}

void TSQLiteSearchIndex::Exec(const char *sql) {
    if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Fail(rc, sql);
}

TStoredSchema TSQLiteSearchIndex::StoredSchema() {
    if (TStatement(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'index_schema'").Step()) {
        TStatement marker(*this, "SELECT version, readable_from, count(*) OVER () FROM index_schema");
        CheckMarkerRows(marker.Step() ? marker.Int(2) : 0);
        return {marker.Int(0), marker.Int(1)};
    }
    // Written before the schema table: the old marker, 0 in an empty database.
    TStatement old(*this, "PRAGMA user_version");
    const std::int64_t version = old.Step() ? old.Int(0) : 0;
    return {version, version};
}

void TSQLiteSearchIndex::UpdateTables() {
    Begin();
    // Asked again in the write transaction: another writer may have got there first.
    const TStoredSchema stored = StoredSchema();
    const TSchemaPlan plan = WriterPlan(stored);
    if (plan == TSchemaPlan::Use) {
        Commit();
        return;
    }
    std::int64_t from = stored.version;
    if (plan == TSchemaPlan::Build) {
        for (const char *sql : kOlderTables)
            Exec(sql);
        for (const char *sql : kBaseTables)
            Exec(sql);
        Exec(("PRAGMA user_version=" + std::to_string(kOldMarker)).c_str());
        from = kOldestMigrated;
    }
    for (std::int64_t v = from; v < kSchemaVersion; ++v)
        for (const char *sql : kSteps[v - kOldestMigrated])
            Exec(sql);
    const bool packed = from < kRunsFrom && PackOlderPages();
    Exec("DELETE FROM index_schema");
    TStatement(*this, "INSERT INTO index_schema(version, readable_from) VALUES(?1, ?2)")
        .Bind(1, std::int64_t{kSchemaVersion})
        .Bind(2, std::int64_t{kEmbeddedReadableFrom})
        .Run();
    Commit();
    // The pairs' pages and those of the texts packed into runs are free now but still the file's:
    // given back once (the file written anew, a while for a large index). Should that fail (a full
    // disk), the index is whole and only larger, and later writes fill the free pages first.
    if ((from >= kWordPairsFrom && from < kWordPairsDropped) || packed)
        sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
}

bool TSQLiteSearchIndex::PackOlderPages() {
    std::vector<std::int64_t> files;
    for (TStatement s(*this, "SELECT DISTINCT file FROM pages WHERE run IS NULL"); s.Step();)
        files.push_back(s.Int(0));
    TPageTexts texts(*this);
    TStatement rows(*this, "SELECT id, page, text, run FROM pages WHERE file = ?1 ORDER BY page");
    TStatement run(*this, "INSERT INTO page_runs(text) VALUES(?1)");
    TStatement mark(*this, "UPDATE pages SET run = ?1, text = x'' WHERE id = ?2");
    for (const std::int64_t file : files) {
        std::vector<std::int64_t> ids;
        std::vector<TPageText> pages;
        for (rows.Reset().Bind(1, file); rows.Step();) {
            ids.push_back(rows.Int(0));
            pages.push_back({static_cast<int>(rows.Int(1)), std::string(texts.Of(rows, 1, 2, 3))});
        }
        auto id = ids.begin();
        for (const std::span<const TPageText> pagesOfRun : PageRunsOf(pages)) {
            run.Reset().BindBlob(1, PackPageRun(pagesOfRun)).Run();
            const std::int64_t runId = sqlite3_last_insert_rowid(db_);
            for (std::size_t i = 0; i < pagesOfRun.size(); ++i)
                mark.Reset().Bind(1, runId).Bind(2, *id++).Run();
        }
    }
    return !files.empty();
}

// The column of a page's run in a query's rows: none in an index of a version before runs.
const char *TSQLiteSearchIndex::RunColumn() const { return runs_ ? "p.run" : "NULL"; }

void TSQLiteSearchIndex::Begin() { Exec("BEGIN IMMEDIATE"); }
void TSQLiteSearchIndex::Commit() { Exec("COMMIT"); }

std::vector<TFileEntry> TSQLiteSearchIndex::FilesUnder(const std::string &folder) {
    const TPathRange range = PathsBelow(folder);
    TStatement s(*this, "SELECT path, size, mtime, reason FROM files WHERE path >= ?1 AND path < ?2");
    s.Bind(1, range.from).Bind(2, range.to);
    std::vector<TFileEntry> out;
    while (s.Step())
        out.push_back({s.Text(0), {s.Int(1), s.Int(2)}, StoredFault(s.Text(3))});
    return out;
}

void TSQLiteSearchIndex::InsertPages(std::int64_t fileId, std::span<const TPageText> pages) {
    TStatement run(*this, "INSERT INTO page_runs(text) VALUES(?1)");
    for (const std::span<const TPageText> pagesOfRun : PageRunsOf(pages)) {
        run.Reset().BindBlob(1, PackPageRun(pagesOfRun)).Run();
        const std::int64_t runId = sqlite3_last_insert_rowid(db_);
        for (const TPageText &page : pagesOfRun)
            InsertPageRow(fileId, page, runId);
    }
}

void TSQLiteSearchIndex::InsertPageRow(std::int64_t fileId, const TPageText &page, std::int64_t run) {
    TStatement p(*this, "INSERT INTO pages(file, page, text, run) VALUES(?1, ?2, x'', ?3)");
    p.Bind(1, fileId).Bind(2, std::int64_t{page.page}).Bind(3, run).Run();
    const TColumns c = columnsOf(page.text);
    TStatement f(*this, "INSERT INTO fts(rowid, words, extra, inner) VALUES(?1, ?2, ?3, ?4)");
    const std::int64_t row = sqlite3_last_insert_rowid(db_);
    f.Bind(1, row).Bind(2, c.words).Bind(3, c.extra).Bind(4, c.inner).Run();
    CountRowWords(wordChanges_, {c.words, c.extra, c.inner}, +1);
}

void TSQLiteSearchIndex::DeleteFtsRow(std::int64_t row, std::string_view text) {
    const TColumns c = columnsOf(text);
    TStatement(*this, "INSERT INTO fts(fts, rowid, words, extra, inner) VALUES('delete', ?1, ?2, ?3, ?4)")
        .Bind(1, row)
        .Bind(2, c.words)
        .Bind(3, c.extra)
        .Bind(4, c.inner)
        .Run();
    CountRowWords(wordChanges_, {c.words, c.extra, c.inner}, -1);
}

void TSQLiteSearchIndex::StoreWordCounts() {
    if (!wordList_)
        return wordChanges_.clear();
    TStatement add(*this, "INSERT INTO word_list(word, pages) VALUES(?1, ?2)"
                          " ON CONFLICT(word) DO UPDATE SET pages = pages + excluded.pages");
    TStatement gone(*this, "DELETE FROM word_list WHERE word = ?1 AND pages <= 0");
    for (const auto &[word, change] : wordChanges_) {
        if (change == 0)
            continue;
        add.Reset().Bind(1, word).Bind(2, change).Run();
        if (change < 0)
            gone.Reset().Bind(1, word).Run();
    }
    wordChanges_.clear();
}

TWordList TSQLiteSearchIndex::WordList() {
    TWordList list;
    list.withPrefix = [this](const std::string &prefix, std::size_t most) -> std::optional<std::vector<TIndexedWord>> {
        // The first string after every word that begins with prefix: its last byte below 0xFF raised.
        std::string end = prefix;
        while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF)
            end.pop_back();
        if (end.empty())
            return std::nullopt;
        end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
        TStatement s(*this, "SELECT word, pages FROM word_list WHERE word >= ?1 AND word < ?2 LIMIT ?3");
        s.Bind(1, prefix).Bind(2, end).Bind(3, static_cast<std::int64_t>(most) + 1);
        std::vector<TIndexedWord> out;
        while (s.Step())
            out.push_back({s.Text(0), s.Int(1)});
        if (out.size() > most)
            return std::nullopt;
        return out;
    };
    list.rowsOf = [this](const std::string &word) {
        TStatement s(*this, "SELECT pages FROM word_list WHERE word = ?1");
        s.Bind(1, word);
        return s.Step() ? s.Int(0) : std::int64_t{0};
    };
    return list;
}

TExpandedExpression TSQLiteSearchIndex::Expanded(const TSearchQuery &query) { return Fts5ExpandedExpression(query, WordList()); }

void TSQLiteSearchIndex::DeletePages(std::int64_t fileId) {
    TPageTexts texts(*this);
    TStatement rows(*this, "SELECT id, page, text, run FROM pages WHERE file = ?1");
    rows.Bind(1, fileId);
    while (rows.Step())
        DeleteFtsRow(rows.Int(0), texts.Of(rows, 1, 2, 3));
    TStatement(*this, "DELETE FROM page_runs WHERE id IN (SELECT run FROM pages WHERE file = ?1)").Bind(1, fileId).Run();
    TStatement(*this, "DELETE FROM pages WHERE file = ?1").Bind(1, fileId).Run();
}

void TSQLiteSearchIndex::PutFile(const TFileEntry &file, const std::string &nameText, const std::vector<TPageText> &pages) {
    RemoveFile(file.path);
    TStatement(*this, "INSERT INTO files(path, size, mtime, reason) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, file.path)
        .Bind(2, file.stamp.size)
        .Bind(3, file.stamp.mtimeNs)
        .Bind(4, std::string(StoredFaultCode(file.fault)))
        .Run();
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    std::vector<TPageText> all{{kNamePage, nameText}};
    all.insert(all.end(), pages.begin(), pages.end());
    InsertPages(id, all);
    StoreWordCounts();
}

void TSQLiteSearchIndex::RemoveFile(const std::string &path) {
    TStatement find(*this, "SELECT id FROM files WHERE path = ?1");
    find.Bind(1, path);
    if (!find.Step())
        return;
    const std::int64_t id = find.Int(0);
    DeletePages(id);
    TStatement(*this, "DELETE FROM facts WHERE file = ?1").Bind(1, id).Run();
    TStatement(*this, "DELETE FROM files WHERE id = ?1").Bind(1, id).Run();
    StoreWordCounts();
}

bool TSQLiteSearchIndex::PutFacts(const std::string &path, const facts::TDocumentFacts &facts) {
    TStatement find(*this, "SELECT id FROM files WHERE path = ?1");
    find.Bind(1, path);
    if (!find.Step())
        return false;
    const std::int64_t id = find.Int(0);
    TStatement(*this, "DELETE FROM facts WHERE file = ?1").Bind(1, id).Run();
    TStatement insert(*this, "INSERT INTO facts(file, field, value, folded, cents, currency, page, box, term, confidence)"
                             " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    for (const TFactRow &row : RowsOfFacts(facts)) {
        insert.Reset().Bind(1, id).Bind(2, row.field).Bind(3, row.value).Bind(4, row.folded);
        if (row.cents)
            insert.Bind(5, *row.cents);
        else
            insert.BindNull(5);
        insert.Bind(6, row.currency).Bind(7, std::int64_t{row.page}).Bind(8, row.box).Bind(9, row.term).BindDouble(10, row.confidence);
        insert.Run();
    }
    return true;
}

std::optional<std::vector<TPageText>> TSQLiteSearchIndex::PagesOf(const std::string &path) {
    TStatement find(*this, "SELECT id FROM files WHERE path = ?1");
    find.Bind(1, path);
    if (!find.Step())
        return std::nullopt;
    std::vector<TPageText> out;
    TPageTexts texts(*this);
    TStatement rows(*this, (std::string("SELECT p.page, p.text, ") + RunColumn() +
                            " FROM pages p WHERE p.file = ?1 AND p.page >= 0 ORDER BY p.page").c_str());
    rows.Bind(1, find.Int(0));
    while (rows.Step())
        out.push_back({static_cast<int>(rows.Int(0)), std::string(texts.Of(rows, 0, 1, 2))});
    return out;
}

std::optional<facts::TDocumentFacts> TSQLiteSearchIndex::FactsOf(const std::string &path) {
    TStatement find(*this, "SELECT id FROM files WHERE path = ?1");
    find.Bind(1, path);
    if (!find.Step())
        return std::nullopt;
    facts::TDocumentFacts out;
    if (!facts_)
        return out;
    TStatement rows(*this, "SELECT field, value, currency, page, box, term, confidence FROM facts WHERE file = ?1");
    rows.Bind(1, find.Int(0));
    while (rows.Step())
        AddFactRow(out, FactRowAt(rows, 0));
    return out;
}

TFactRow TSQLiteSearchIndex::FactRowAt(TStatement &rows, int first) {
    TFactRow row;
    row.field = rows.Text(first);
    row.value = rows.Text(first + 1);
    row.currency = rows.Text(first + 2);
    row.page = static_cast<int>(rows.Int(first + 3));
    row.box = rows.Text(first + 4);
    row.term = rows.Text(first + 5);
    row.confidence = rows.Double(first + 6);
    return row;
}

std::vector<std::pair<std::string, facts::TDocumentFacts>> TSQLiteSearchIndex::FactsIn(const std::string &folder) {
    std::vector<std::pair<std::string, facts::TDocumentFacts>> out;
    if (!facts_)
        return out;
    const TPathRange range = PathsBelow(folder);
    TStatement rows(*this, "SELECT f.path, d.field, d.value, d.currency, d.page, d.box, d.term, d.confidence"
                           " FROM files f JOIN facts d ON d.file = f.id WHERE f.path >= ?1 AND f.path < ?2 ORDER BY f.path");
    rows.Bind(1, range.from).Bind(2, range.to);
    while (rows.Step())
        AddFolderFactRow(out, range, rows.Text(0), FactRowAt(rows, 1));
    return out;
}

std::vector<TSearchHit> TSQLiteSearchIndex::FilesByFacts(const TSearchQuery &query, int limit) {
    if (!facts_)
        return {};
    std::string sql = "SELECT f.path FROM files f LEFT JOIN facts d ON d.file = f.id AND d.field = 'date' WHERE 1" +
                      fieldsOn("f.id", query);
    if (!query.excluded.empty())
        sql += std::string(" AND f.id NOT IN ") + kExcludedFiles;
    sql += " ORDER BY d.value IS NULL, d.value DESC, f.path LIMIT ?2";
    TStatement s(*this, sql.c_str());
    s.BindQuery(query).Bind(2, std::int64_t{limit});
    std::vector<TSearchHit> out;
    while (s.Step())
        out.push_back({s.Text(0), 0, "", 0});
    return out;
}

bool TSQLiteSearchIndex::MoveFile(const std::string &from, const std::string &to, const std::string &nameText) {
    TStatement find(*this, "SELECT id FROM files WHERE path = ?1");
    find.Bind(1, from);
    if (!find.Step())
        return false;
    const std::int64_t id = find.Int(0);
    RemoveFile(to);
    TStatement name(*this, "SELECT id, page, text, run FROM pages WHERE file = ?1 AND page = ?2");
    name.Bind(1, id).Bind(2, std::int64_t{kNamePage});
    const TPageText newName{kNamePage, nameText};
    if (name.Step()) {
        // The name's run is written anew with the new name, so that it keeps no trace of the old.
        TPageTexts texts(*this);
        DeleteFtsRow(name.Int(0), texts.Of(name, 1, 2, 3));
        const std::int64_t run = name.Int(3);
        std::vector<TPageText> pages = texts.RunPages(run);
        std::replace_if(pages.begin(), pages.end(), [](const TPageText &p) { return p.page == kNamePage; }, newName);
        TStatement(*this, "UPDATE page_runs SET text = ?1 WHERE id = ?2").BindBlob(1, PackPageRun(pages)).Bind(2, run).Run();
        TStatement(*this, "DELETE FROM pages WHERE id = ?1").Bind(1, name.Int(0)).Run();
        InsertPageRow(id, newName, run);
    } else {
        InsertPages(id, {&newName, 1});
    }
    TStatement(*this, "UPDATE files SET path = ?1 WHERE id = ?2").Bind(1, to).Bind(2, id).Run();
    StoreWordCounts();
    return true;
}

std::vector<TSearchHit> TSQLiteSearchIndex::Search(const TSearchQuery &query, int limit) {
    std::vector<TSearchHit> out;
    if (query.Empty() || limit <= 0)
        return out;
    if (query.FieldsOnly() || (!facts_ && !query.fields.empty()))
        return FilesByFacts(query, limit);
    const std::string sql = "SELECT f.path, p.page, p.text, " + std::string(RunColumn()) + " FROM (SELECT id, r FROM " +
                            newestMatches(query, wordList_) +
                            " ORDER BY r LIMIT ?2) m JOIN pages p ON p.id = m.id JOIN files f ON f.id = p.file"
                            " ORDER BY m.r, f.path, p.page";
    TStatement s(*this, sql.c_str());
    s.BindQuery(query).Bind(2, std::int64_t{limit}).Bind(3, std::int64_t{kRankedMatches});
    TPageTexts texts(*this);
    while (s.Step()) {
        const int page = static_cast<int>(s.Int(1));
        out.push_back({s.Text(0), page < 0 ? 0 : page, MakeSnippet(texts.Of(s, 1, 2, 3), query)});
    }
    return out;
}

std::vector<TSearchHit> TSQLiteSearchIndex::SearchFiles(const TSearchQuery &query, int limit) {
    std::vector<TSearchHit> out;
    if (query.Empty() || limit <= 0)
        return out;
    if (query.FieldsOnly() || (!facts_ && !query.fields.empty()))
        return FilesByFacts(query, limit);
    // The ranked rows are grouped here, not by window functions in SQL: those sort the rows twice
    // in temporary tables, a fifth of the time of a word on every page.
    struct TRow {
        std::int64_t id = 0, file = 0;
        int page = 0;
        double rank = 0;
    };
    struct TFile {
        TRow shown;  // pages before the name, then by rank, then by page
        double best = 0;
        int pages = 0;
    };
    std::map<std::int64_t, TFile> files;
    {
        TStatement s(*this, ("SELECT m.id, q.file, q.page, m.r FROM " + newestMatches(query, wordList_) +
                             " m JOIN pages q ON q.id = m.id").c_str());
        s.BindQuery(query).Bind(3, std::int64_t{kRankedMatches});
        const auto key = [](const TRow &r) { return std::tuple(r.page < 0, r.rank, r.page); };
        while (s.Step()) {
            const TRow row{s.Int(0), s.Int(1), static_cast<int>(s.Int(2)), s.Double(3)};
            const auto [at, fresh] = files.try_emplace(row.file, TFile{row, row.rank, 0});
            TFile &f = at->second;
            f.best = std::min(f.best, row.rank);
            f.pages += row.page >= 0;
            if (!fresh && key(row) < key(f.shown))
                f.shown = row;
        }
    }
    std::vector<const TFile *> best;
    for (const auto &[id, f] : files)
        best.push_back(&f);
    const auto byRank = [](const TFile *a, const TFile *b) {
        return std::tuple(a->best, a->shown.file) < std::tuple(b->best, b->shown.file);
    };
    const std::size_t shown = std::min(best.size(), static_cast<std::size_t>(limit));
    std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(shown), best.end(), byRank);
    best.resize(shown);
    std::vector<std::pair<double, TSearchHit>> hits;
    TPageTexts texts(*this);
    TStatement row(*this, (std::string("SELECT f.path, p.page, p.text, ") + RunColumn() +
                           " FROM pages p JOIN files f ON f.id = p.file WHERE p.id = ?1").c_str());
    for (const TFile *f : best) {
        row.Reset().Bind(1, f->shown.id);
        if (!row.Step())
            continue;
        hits.push_back({f->best, {row.Text(0), std::max(0, f->shown.page), MakeSnippet(texts.Of(row, 1, 2, 3), query),
                                  std::max(0, f->pages - 1)}});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first, a.second.path) < std::tie(b.first, b.second.path);
    });
    for (auto &[rank, hit] : hits)
        out.push_back(std::move(hit));
    return out;
}

bool TSQLiteSearchIndex::FileMatches(const TSearchQuery &query, const std::string &path) {
    if (query.Empty() || (!facts_ && !query.fields.empty()))
        return false;
    std::string sql = query.FieldsOnly() ? "SELECT 1 FROM files f WHERE f.path = ?2"
                                         : "SELECT 1 FROM fts JOIN pages p ON p.id = fts.rowid JOIN files f ON f.id = p.file"
                                           " WHERE fts MATCH ?1 AND f.path = ?2";
    if (!query.excluded.empty())
        sql += std::string(" AND f.id NOT IN ") + kExcludedFiles;
    sql += fieldsOn("f.id", query);
    TStatement s(*this, (sql + " LIMIT 1").c_str());
    s.BindQuery(query).Bind(2, path);
    return s.Step();
}

}  // namespace search
