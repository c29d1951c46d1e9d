#include "search/index/pg_search_index.h"

#include "search/index/fact_filter_sql.h"
#include "search/index/index_schema.h"
#include "search/index/pq_library.h"
#include "search/index/snippet.h"
#include "search/index/ts_expression.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace search {

namespace {

// Matching pages ranked for one query at most, as in the embedded index.
constexpr int kRankedMatches = 5000;
// The page of a file's row that holds the words of its name and folder.
constexpr int kNamePage = -1;
// Held while the tables are made or brought up to date, so that two indexers starting together
// do not collide (earlier versions take it too).
constexpr const char *kSchemaLock = "4242065001";

// The tables as version 2 (kOldestMigrated) made them: a new index starts from here and takes the
// steps below, as an older one does. Paths and page texts are bytes (a file name need not be
// UTF-8): bytea, compared byte by byte.
const char *const kBaseTables[] = {
    "CREATE TABLE IF NOT EXISTS orvik_index_version(version integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS orvik_files(id bigserial PRIMARY KEY, path bytea NOT NULL UNIQUE,"
    " size bigint NOT NULL, mtime bigint NOT NULL, reason text NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS orvik_pages(id bigserial PRIMARY KEY,"
    " file bigint NOT NULL REFERENCES orvik_files(id) ON DELETE CASCADE, page integer NOT NULL,"
    " body bytea NOT NULL, words tsvector NOT NULL)",
    "CREATE INDEX IF NOT EXISTS orvik_pages_file ON orvik_pages(file)",
    "CREATE INDEX IF NOT EXISTS orvik_pages_words ON orvik_pages USING gin(words)",
};

// The step to each version after kOldestMigrated, additive only, as in the embedded index.
// 3: orvik_files.reason holds a fault's code; the version moves to a table of its own, beside the
// old marker that earlier programs read.
const char *const kToVersion3[] = {
    "CREATE TABLE IF NOT EXISTS orvik_schema(version integer NOT NULL, readable_from integer NOT NULL)",
};
// 4: each page's places (its words with their positions, the extra words and the tails, not the
// pairs) beside its words, for phrase checks and ranks; NULL in rows an earlier version wrote.
// Kept in the row, compressed, where the server would otherwise store them apart: a check or a
// rank then reads one block, not a row and its pieces through the TOAST index.
const char *const kToVersion4[] = {
    "ALTER TABLE orvik_pages ADD COLUMN IF NOT EXISTS places tsvector",
    "ALTER TABLE orvik_pages ALTER COLUMN places SET STORAGE MAIN",
};
// 5: the facts of each file (its date, sender, kind, amount, number, IBAN), one row a fact, gone
// with their file's row.
const char *const kToVersion5[] = {
    "CREATE TABLE IF NOT EXISTS orvik_facts(file bigint NOT NULL REFERENCES orvik_files(id) ON DELETE CASCADE,"
    " field text NOT NULL, value text NOT NULL, folded text NOT NULL, cents bigint, currency text NOT NULL DEFAULT '',"
    " page integer NOT NULL DEFAULT 0, box text NOT NULL DEFAULT '', term text NOT NULL DEFAULT '',"
    " confidence double precision NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS orvik_facts_file ON orvik_facts(file)",
    "CREATE INDEX IF NOT EXISTS orvik_facts_field ON orvik_facts(field, value)",
};
// 6: nothing here; the embedded index keeps a list of its words (the server's index finds a
// prefix's words itself). 7 and 8: nothing here either (the embedded index's pair table, added
// and dropped again); nor 9 (the embedded index's runs of page texts).
constexpr std::span<const char *const> kSteps[] = {kToVersion3, kToVersion4, kToVersion5, {}, {}, {}, {}};
// Where the parameters of a query's fields start: those of its words come before, the unused
// ones sent empty.
constexpr int kFieldParams = 11;
constexpr int kPlacesFrom = 4;
constexpr int kFactsFrom = 5;
static_assert(kOldestMigrated + static_cast<int>(std::size(kSteps)) == kSchemaVersion);

// What an older index leaves that a new one is made without.
const char *const kOlderTables[] = {
    "DROP TABLE IF EXISTS orvik_facts",
    "DROP TABLE IF EXISTS orvik_pages",
    "DROP TABLE IF EXISTS orvik_files",
    "DROP TABLE IF EXISTS orvik_index_version",
};

// The files a page (or the name) of which holds a term the query leaves out (the parameter $n).
std::string excludedFiles(int n) {
    return "(SELECT file FROM orvik_pages WHERE words @@ $" + std::to_string(n) + "::tsquery)";
}

// The condition of the query's fields on a file id column, its parameters from kFieldParams on.
std::string fieldsOn(const char *fileColumn, const TSearchQuery &query) {
    return FactFilterSql(query.fields, fileColumn, "orvik_facts", kFieldParams, TSqlDialect::Postgres).sql;
}

// Whether a page's places rank it as its words do: the pairs, which only they lack, count in a
// rank only beside other terms joined by OR (with AND they stand at no place, as far as the rank
// can see).
bool rankedOnPlaces(const TSearchQuery &query, bool places) {
    if (!places)
        return false;
    for (std::span<const TQueryTerm> choice : query.Choices())
        for (const TQueryTerm &term : choice)
            if (term.words.size() > 1 && choice.size() > 1)
                return false;
    return true;
}

// The pages that match the query ($1), the newest kRankedMatches ($3); none of a file that holds
// a term the query leaves out ($4) on a page or in its name. The query is written out where it is
// used, not taken from a subquery: the planner then estimates its matches from the words and
// picks the index or the newest pages first. A query whose phrases split (TsPhraseParts) asks the
// index for their pairs ($5), which it answers without reading a row, and checks the phrases on
// the places ($6) of those pages alone; a row without places (an earlier version's) as before.
// Each page comes with its rank (r), from its places where they give the rank its words give,
// from its words otherwise; computed here, so that only the rank, not the vector, goes through
// the sort of the newest (the places of 5000 pages would spill to disk).
std::string newestMatches(const TSearchQuery &query, bool places) {
    const bool split = places && !TsPhraseParts(query).pairs.empty();
    std::string sql = std::string("(SELECT id, file, page, ts_rank(") +
                      (rankedOnPlaces(query, places) ? "coalesce(places, words)" : "words") +
                      ", $1::tsquery) AS r FROM orvik_pages WHERE ";
    sql += split ? "words @@ $5::tsquery AND CASE WHEN places IS NULL THEN words @@ $1::tsquery"
                   " ELSE places @@ $6::tsquery END"
                 : "words @@ $1::tsquery";
    if (!query.excluded.empty())
        sql += " AND file NOT IN " + excludedFiles(4);
    sql += fieldsOn("file", query);
    return sql + " ORDER BY id DESC LIMIT $3::integer) c";
}

constexpr unsigned kByteaOid = 17, kTextOid = 25;

// What a server error means to the indexer, by SQLSTATE class or code.
TIndexFault faultOf(const char *state) {
    const std::string s = state ? state : "";
    if (s == "53100")
        return TIndexFault::DiskFull;
    if (s == "25006" || s == "42501")
        return TIndexFault::ReadOnly;
    if (s == "42P01")
        return TIndexFault::Missing;
    return TIndexFault::Other;
}

TPgSearchIndex::TParam Text(std::string value) { return {std::move(value), kTextOid}; }
TPgSearchIndex::TParam Bytes(std::string value) { return {std::move(value), kByteaOid}; }

// The parameters with those of the query's fields from kFieldParams on.
std::vector<TPgSearchIndex::TParam> withFields(const TSearchQuery &query, std::vector<TPgSearchIndex::TParam> params) {
    if (query.fields.empty())
        return params;
    params.resize(kFieldParams - 1, Text(""));
    for (std::string &v : FactFilterSql(query.fields, "", "", kFieldParams, TSqlDialect::Postgres).values)
        params.push_back(Text(std::move(v)));
    return params;
}

// The parameters of a search: the query's tsquery, those between, the tsquery of the terms it
// leaves out (empty when there are none), and with phrases, the tsqueries of their two parts.
std::vector<TPgSearchIndex::TParam> queryParams(const TSearchQuery &query, std::vector<TPgSearchIndex::TParam> between,
                                                bool phraseParts = false) {
    between.insert(between.begin(), Text(TsQueryLiteral(query)));
    if (!query.excluded.empty() || phraseParts)
        between.push_back(Text(TsExcludedLiteral(query)));
    if (phraseParts) {
        const TTsPhraseParts parts = TsPhraseParts(query);
        between.push_back(Text(parts.pairs.empty() ? TsQueryLiteral(query) : parts.pairs));
        between.push_back(Text(parts.places));
    }
    return withFields(query, std::move(between));
}

// A stable key for a path's advisory lock, the same on every workstation (FNV-1a).
std::string lockKey(const std::string &path) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path)
        h = (h ^ c) * 1099511628211ull;
    return std::to_string(static_cast<std::int64_t>(h));
}

}  // namespace

bool IsServerUri(const std::string &db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

void CheckServerUri(const std::string &uri) {
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(uri.c_str(), &error);
    if (!options) {
        const std::string why = error ? error : PqLibraryFault();
        PQfreemem(error);
        throw TIndexError(TIndexFault::Other, "Datenbank-Angabe nicht lesbar: " + why);
    }
    bool password = false;
    for (const PQconninfoOption *o = options; o->keyword; ++o)
        password = password || (std::string(o->keyword) == "password" && o->val && *o->val);
    PQconninfoFree(options);
    if (password)
        throw TIndexError(TIndexFault::Other,
                          "Die Datenbank-Angabe enthält ein Kennwort; das sähe jeder Benutzer in der Prozessliste. "
                          "Das Kennwort gehört in ~/.pgpass oder in die Einstellungsdatei (nur für Sie lesbar, 0600).");
}

class TPgSearchIndex::TResult {
public:
    explicit TResult(PGresult *result) : result_(result) {}
    int Rows() const { return PQntuples(result_.get()); }
    std::string Value(int row, int col) const {
        return {PQgetvalue(result_.get(), row, col), static_cast<std::size_t>(PQgetlength(result_.get(), row, col))};
    }
    std::int64_t Int(int row, int col) const { return std::stoll(Value(row, col)); }
    ExecStatusType Status() const { return PQresultStatus(result_.get()); }
    const char *State() const { return PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE); }

private:
    struct TClear {
        void operator()(PGresult *r) const { PQclear(r); }
    };
    std::unique_ptr<PGresult, TClear> result_;
};

void TPgSearchIndex::TCloser::operator()(pg_conn *conn) const { PQfinish(conn); }

TPgSearchIndex::TPgSearchIndex(const std::string &uri, const std::optional<std::string> &password, TMode mode) {
    CheckServerUri(uri);
    std::vector<const char *> keys = {"connect_timeout", "application_name", "dbname"};
    std::vector<const char *> values = {"10", "orvik-search", uri.c_str()};
    if (password) {
        keys.push_back("password");
        values.push_back(password->c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_.reset(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK)
        throw TIndexError(TIndexFault::Other, std::string("Datenbank nicht erreichbar: ") +
                                                  (conn_ ? PQerrorMessage(conn_.get())
                                                         : PqLibraryFault().empty() ? "kein Speicher" : PqLibraryFault()));
    Run("SET client_min_messages = warning", {});
    if (mode == TMode::Write) {
        UpdateTables();
        places_ = true;
        facts_ = true;
        return;
    }
    const TStoredSchema stored = StoredSchema();
    CheckReadable(stored, "Der gemeinsame Index ist noch nicht aufgebaut");
    places_ = stored.version >= kPlacesFrom;
    facts_ = stored.version >= kFactsFrom;
}

TPgSearchIndex::~TPgSearchIndex() = default;

int TPgSearchIndex::ServerProcess() const { return PQbackendPID(conn_.get()); }

// Every parameter goes as bytes, typed text or bytea (numbers as text, cast in the SQL); results
// come back as bytes too.
TPgSearchIndex::TResult TPgSearchIndex::Run(const char *sql, const std::vector<TParam> &params) {
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    for (const TParam &p : params) {
        values.push_back(p.bytes.data());
        lengths.push_back(static_cast<int>(p.bytes.size()));
        formats.push_back(1);
        types.push_back(p.type);
    }
    TResult result(PQexecParams(conn_.get(), sql, static_cast<int>(values.size()), types.data(), values.data(),
                                lengths.data(), formats.data(), 1));
    const ExecStatusType status = result.Status();
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const TIndexFault fault = faultOf(result.State());
        std::string message = std::string("Gemeinsamer Index: ") + PQerrorMessage(conn_.get());
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        // The connection stays usable (a claim can still be released): what the transaction did is undone.
        if (PQtransactionStatus(conn_.get()) == PQTRANS_INERROR)
            PQclear(PQexec(conn_.get(), "ROLLBACK"));
        if (fault == TIndexFault::DiskFull)
            message = "Datenträger des Datenbank-Servers voll – Index angehalten";
        else if (fault == TIndexFault::ReadOnly)
            message = "Index nicht beschreibbar – Index angehalten (" + message + ")";
        throw TIndexError(fault, message);
    }
    return result;
}

TStoredSchema TPgSearchIndex::StoredSchema() {
    const TResult tables = Run("SELECT (to_regclass('orvik_schema') IS NOT NULL)::text,"
                               " (to_regclass('orvik_index_version') IS NOT NULL)::text",
                               {});
    if (tables.Value(0, 0) == "true") {
        const TResult marker = Run("SELECT version::text, readable_from::text FROM orvik_schema", {});
        CheckMarkerRows(marker.Rows());
        return {marker.Int(0, 0), marker.Int(0, 1)};
    }
    if (tables.Value(0, 1) != "true")
        return {};
    // Written before the schema table. Without its one row it is older, as earlier versions took it.
    const TResult old = Run("SELECT version::text FROM orvik_index_version", {});
    const std::int64_t version = old.Rows() == 1 ? old.Int(0, 0) : 1;
    return {version, version};
}

void TPgSearchIndex::UpdateTables() {
    Begin();
    Run("SELECT pg_advisory_xact_lock($1::bigint)", {Text(kSchemaLock)});
    const TStoredSchema stored = StoredSchema();
    TSchemaPlan plan;
    try {
        plan = WriterPlan(stored);
    } catch (const TIndexError &) {
        Run("ROLLBACK", {});
        throw;
    }
    if (plan == TSchemaPlan::Use) {
        Commit();
        return;
    }
    std::int64_t from = stored.version;
    if (plan == TSchemaPlan::Build) {
        if (stored.version > 0)
            for (const char *sql : kOlderTables)
                Run(sql, {});
        for (const char *sql : kBaseTables)
            Run(sql, {});
        if (Run("SELECT 1 FROM orvik_index_version", {}).Rows() == 0)
            Run("INSERT INTO orvik_index_version(version) VALUES($1::integer)", {Text(std::to_string(kOldMarker))});
        from = kOldestMigrated;
    }
    for (std::int64_t v = from; v < kSchemaVersion; ++v)
        for (const char *sql : kSteps[v - kOldestMigrated])
            Run(sql, {});
    Run("DELETE FROM orvik_schema", {});
    Run("INSERT INTO orvik_schema(version, readable_from) VALUES($1::integer, $2::integer)",
        {Text(std::to_string(kSchemaVersion)), Text(std::to_string(kReadableFrom))});
    Commit();
}

void TPgSearchIndex::Begin() { Run("BEGIN", {}); }
void TPgSearchIndex::Commit() { Run("COMMIT", {}); }

std::vector<TFileEntry> TPgSearchIndex::FilesUnder(const std::string &folder) {
    const TPathRange range = PathsBelow(folder);
    const TResult r = Run("SELECT path, size::text, mtime::text, reason FROM orvik_files WHERE path >= $1 AND path < $2",
                          {Bytes(range.from), Bytes(range.to)});
    std::vector<TFileEntry> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({r.Value(i, 0), {r.Int(i, 1), r.Int(i, 2)}, StoredFault(r.Value(i, 3))});
    return out;
}

void TPgSearchIndex::InsertPage(const std::string &fileId, int page, const std::string &text) {
    TTsVectors vectors = TsVectorLiterals(text);
    Run("INSERT INTO orvik_pages(file, page, body, words, places)"
        " VALUES($1::bigint, $2::integer, $3, $4::tsvector, $5::tsvector)",
        {Text(fileId), Text(std::to_string(page)), Bytes(text), Text(std::move(vectors.words)),
         Text(std::move(vectors.places))});
}

// An upsert: indexers on two workstations storing the same file meet on its row, one after the other.
void TPgSearchIndex::PutFile(const TFileEntry &file, const std::string &nameText, const std::vector<TPageText> &pages) {
    const TResult row = Run("INSERT INTO orvik_files(path, size, mtime, reason) VALUES($1, $2::bigint, $3::bigint, $4)"
                            " ON CONFLICT (path) DO UPDATE SET size = excluded.size, mtime = excluded.mtime,"
                            " reason = excluded.reason RETURNING id::text",
                            {Bytes(file.path), Text(std::to_string(file.stamp.size)),
                             Text(std::to_string(file.stamp.mtimeNs)), Text(std::string(StoredFaultCode(file.fault)))});
    const std::string id = row.Value(0, 0);
    Run("DELETE FROM orvik_pages WHERE file = $1::bigint", {Text(id)});
    InsertPage(id, kNamePage, nameText);
    for (const TPageText &page : pages)
        InsertPage(id, page.page, page.text);
}

void TPgSearchIndex::RemoveFile(const std::string &path) {
    Run("DELETE FROM orvik_files WHERE path = $1", {Bytes(path)});
}

bool TPgSearchIndex::MoveFile(const std::string &from, const std::string &to, const std::string &nameText) {
    if (from != to)
        RemoveFile(to);
    const TResult row = Run("UPDATE orvik_files SET path = $2 WHERE path = $1 RETURNING id::text", {Bytes(from), Bytes(to)});
    if (row.Rows() == 0)
        return false;
    const std::string id = row.Value(0, 0);
    Run("DELETE FROM orvik_pages WHERE file = $1::bigint AND page = $2::integer", {Text(id), Text(std::to_string(kNamePage))});
    InsertPage(id, kNamePage, nameText);
    return true;
}

bool TPgSearchIndex::PutFacts(const std::string &path, const facts::TDocumentFacts &facts) {
    const TResult row = Run("SELECT id::text FROM orvik_files WHERE path = $1", {Bytes(path)});
    if (row.Rows() == 0)
        return false;
    const std::string id = row.Value(0, 0);
    Run("DELETE FROM orvik_facts WHERE file = $1::bigint", {Text(id)});
    for (const TFactRow &f : RowsOfFacts(facts))
        Run("INSERT INTO orvik_facts(file, field, value, folded, cents, currency, page, box, term, confidence)"
            " VALUES($1::bigint, $2, $3, $4, nullif($5, '')::bigint, $6, $7::integer, $8, $9, $10::integer / 100.0)",
            {Text(id), Text(f.field), Text(f.value), Text(f.folded), Text(f.cents ? std::to_string(*f.cents) : ""),
             Text(f.currency), Text(std::to_string(f.page)), Text(f.box), Text(f.term),
             Text(std::to_string(std::lround(f.confidence * 100)))});
    return true;
}

std::optional<std::vector<TPageText>> TPgSearchIndex::PagesOf(const std::string &path) {
    const TResult file = Run("SELECT id::text FROM orvik_files WHERE path = $1", {Bytes(path)});
    if (file.Rows() == 0)
        return std::nullopt;
    const TResult r = Run("SELECT page::text, body FROM orvik_pages WHERE file = $1::bigint AND page >= 0 ORDER BY page",
                          {Text(file.Value(0, 0))});
    std::vector<TPageText> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({static_cast<int>(r.Int(i, 0)), r.Value(i, 1)});
    return out;
}

std::optional<facts::TDocumentFacts> TPgSearchIndex::FactsOf(const std::string &path) {
    const TResult file = Run("SELECT id::text FROM orvik_files WHERE path = $1", {Bytes(path)});
    if (file.Rows() == 0)
        return std::nullopt;
    facts::TDocumentFacts out;
    if (!facts_)
        return out;
    const TResult r = Run("SELECT field, value, currency, page::text, box, term, round(confidence * 100)::bigint::text"
                          " FROM orvik_facts WHERE file = $1::bigint",
                          {Text(file.Value(0, 0))});
    for (int i = 0; i < r.Rows(); ++i)
        AddFactRow(out, FactRowAt(r, i, 0));
    return out;
}

TFactRow TPgSearchIndex::FactRowAt(const TResult &r, int i, int first) {
    TFactRow row;
    row.field = r.Value(i, first);
    row.value = r.Value(i, first + 1);
    row.currency = r.Value(i, first + 2);
    row.page = static_cast<int>(r.Int(i, first + 3));
    row.box = r.Value(i, first + 4);
    row.term = r.Value(i, first + 5);
    row.confidence = static_cast<double>(r.Int(i, first + 6)) / 100;
    return row;
}

std::vector<std::pair<std::string, facts::TDocumentFacts>> TPgSearchIndex::FactsIn(const std::string &folder) {
    std::vector<std::pair<std::string, facts::TDocumentFacts>> out;
    if (!facts_)
        return out;
    const TPathRange range = PathsBelow(folder);
    const TResult r = Run("SELECT f.path, d.field, d.value, d.currency, d.page::text, d.box, d.term,"
                          " round(d.confidence * 100)::bigint::text"
                          " FROM orvik_files f JOIN orvik_facts d ON d.file = f.id WHERE f.path >= $1 AND f.path < $2"
                          " ORDER BY f.path",
                          {Bytes(range.from), Bytes(range.to)});
    for (int i = 0; i < r.Rows(); ++i)
        AddFolderFactRow(out, range, r.Value(i, 0), FactRowAt(r, i, 1));
    return out;
}

std::vector<TSearchHit> TPgSearchIndex::FilesByFacts(const TSearchQuery &query, int limit) {
    if (!facts_)
        return {};
    std::string sql = "SELECT f.path FROM orvik_files f LEFT JOIN orvik_facts d ON d.file = f.id AND d.field = 'date'"
                      " WHERE true" + fieldsOn("f.id", query);
    if (!query.excluded.empty())
        sql += " AND f.id NOT IN " + excludedFiles(4);
    sql += " ORDER BY d.value IS NULL, d.value COLLATE \"C\" DESC, f.path LIMIT $2::integer";
    const TResult r = Run(sql.c_str(), withFields(query, {Text(""), Text(std::to_string(limit)), Text(""),
                                                          Text(TsExcludedLiteral(query))}));
    std::vector<TSearchHit> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({r.Value(i, 0), 0, "", 0});
    return out;
}

std::vector<TSearchHit> TPgSearchIndex::Search(const TSearchQuery &query, int limit) {
    std::vector<TSearchHit> out;
    if (query.Empty() || limit <= 0)
        return out;
    if (query.FieldsOnly() || (!facts_ && !query.fields.empty()))
        return FilesByFacts(query, limit);
    const std::string sql = "WITH m AS (SELECT c.id, c.r FROM " + newestMatches(query, places_) +
                            " ORDER BY r DESC LIMIT $2::integer)"
                            " SELECT f.path, p.page::text, p.body FROM m JOIN orvik_pages p ON p.id = m.id"
                            " JOIN orvik_files f ON f.id = p.file ORDER BY m.r DESC, f.path, p.page";
    const TResult r =
        Run(sql.c_str(), queryParams(query, {Text(std::to_string(limit)), Text(std::to_string(kRankedMatches))}, true));
    for (int i = 0; i < r.Rows(); ++i) {
        const int page = static_cast<int>(r.Int(i, 1));
        out.push_back({r.Value(i, 0), page < 0 ? 0 : page, MakeSnippet(r.Value(i, 2), query)});
    }
    return out;
}

std::vector<TSearchHit> TPgSearchIndex::SearchFiles(const TSearchQuery &query, int limit) {
    std::vector<TSearchHit> out;
    if (query.Empty() || limit <= 0)
        return out;
    if (query.FieldsOnly() || (!facts_ && !query.fields.empty()))
        return FilesByFacts(query, limit);
    // A file's rows numbered pages first, then by rank: its first row is the one shown.
    const std::string sql =
        "WITH m AS (SELECT c.id, c.file, c.page, c.r FROM " + newestMatches(query, places_) +
        "), b AS (SELECT id, file, best, pages FROM (SELECT id, file, max(r) OVER w AS best,"
        " count(*) FILTER (WHERE page >= 0) OVER w AS pages,"
        " row_number() OVER (PARTITION BY file ORDER BY page < 0, r DESC, page) AS n FROM m WINDOW w AS (PARTITION BY file)) h"
        " WHERE n = 1 ORDER BY best DESC, file LIMIT $2::integer)"
        " SELECT f.path, p.page::text, p.body, b.pages::text FROM b JOIN orvik_pages p ON p.id = b.id"
        " JOIN orvik_files f ON f.id = b.file ORDER BY b.best DESC, f.path";
    const TResult r =
        Run(sql.c_str(), queryParams(query, {Text(std::to_string(limit)), Text(std::to_string(kRankedMatches))}, true));
    for (int i = 0; i < r.Rows(); ++i) {
        const int page = static_cast<int>(r.Int(i, 1));
        out.push_back({r.Value(i, 0), page < 0 ? 0 : page, MakeSnippet(r.Value(i, 2), query),
                       std::max(0, static_cast<int>(r.Int(i, 3)) - 1)});
    }
    return out;
}

bool TPgSearchIndex::FileMatches(const TSearchQuery &query, const std::string &path) {
    if (query.Empty())
        return false;
    if (!facts_ && !query.fields.empty())
        return false;
    std::string sql = query.FieldsOnly() ? "SELECT 1 FROM orvik_files f WHERE f.path = $2"
                                         : "SELECT 1 FROM orvik_pages p JOIN orvik_files f ON f.id = p.file"
                                           " WHERE p.words @@ $1::tsquery AND f.path = $2";
    if (!query.excluded.empty())
        sql += " AND f.id NOT IN " + excludedFiles(3);
    sql += fieldsOn("f.id", query);
    return Run((sql + " LIMIT 1").c_str(), queryParams(query, {Bytes(path)})).Rows() > 0;
}

// A session lock per path: while one indexer reads a file, another passes it by; after it, the
// stored stamp tells the other that the file is read.
bool TPgSearchIndex::Claim(const TFileEntry &file) {
    const std::string key = lockKey(file.path);
    if (Run("SELECT pg_try_advisory_lock($1::bigint)::text", {Text(key)}).Value(0, 0) != "true")
        return false;
    const TResult stored = Run("SELECT size::text, mtime::text FROM orvik_files WHERE path = $1", {Bytes(file.path)});
    if (stored.Rows() == 1 && TFileStamp{stored.Int(0, 0), stored.Int(0, 1)} == file.stamp) {
        Release(file.path);
        return false;
    }
    return true;
}

void TPgSearchIndex::Release(const std::string &path) {
    Run("SELECT pg_advisory_unlock($1::bigint)", {Text(lockKey(path))});
}

}  // namespace search
