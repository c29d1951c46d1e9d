#pragma once

#include "search/index/fts5_expression.h"
#include "search/index/index_schema.h"
#include "search/index/search_index.h"
#include "search/index/sqlite_busy_wait.h"
#include "search/index/word_list_counts.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <stop_token>

struct sqlite3;
struct sqlite3_stmt;

namespace search {

struct TFactRow;

// The index in one SQLite database with FTS5, written ahead (WAL) so that readers never wait
// for the writer. All SQL of the SQLite back end lives in this class, every value bound.
class TSQLiteSearchIndex final : public TSearchIndex {
public:
    enum class TMode { Read, Write };
    // Write creates the database (file mode 0600) and its tables, or brings an older index's up to
    // date with its rows; Read needs it to exist. Raises TIndexError; a damaged database raises
    // TIndexFault::Corrupt, one of a newer version TIndexFault::Newer (and is not written to). A busy database is
    // waited for up to busyTimeoutMs (scripts wait long; the search field asks from a worker). Once
    // stop is requested (from any thread), a wait for a busy database ends and a running statement
    // is interrupted: both raise TIndexError, so a reader whose answer nobody wants any more stops.
    static constexpr int kBusyTimeoutMs = 60000;
    TSQLiteSearchIndex(const std::filesystem::path &file, TMode mode, int busyTimeoutMs = kBusyTimeoutMs,
                       std::stop_token stop = {});
    ~TSQLiteSearchIndex() override;
    TSQLiteSearchIndex(const TSQLiteSearchIndex &) = delete;
    TSQLiteSearchIndex &operator=(const TSQLiteSearchIndex &) = delete;

    // Removes the database with its WAL and shared-memory files.
    static void Delete(const std::filesystem::path &file);
    // Why file is no database to build an index in, or "" when it is: missing, empty, or this
    // program's index by its version marker (damaged or not past that). Reads only.
    static std::string NotAnIndexReason(const std::filesystem::path &file);

    void Begin() override;
    void Commit() override;
    std::vector<TFileEntry> FilesUnder(const std::string &folder) override;
    void PutFile(const TFileEntry &file, const std::string &nameText, const std::vector<TPageText> &pages) override;
    void RemoveFile(const std::string &path) override;
    bool MoveFile(const std::string &from, const std::string &to, const std::string &nameText) override;
    bool PutFacts(const std::string &path, const facts::TDocumentFacts &facts) override;
    std::optional<std::vector<TPageText>> PagesOf(const std::string &path) override;
    std::optional<facts::TDocumentFacts> FactsOf(const std::string &path) override;
    std::vector<std::pair<std::string, facts::TDocumentFacts>> FactsIn(const std::string &folder) override;
    std::vector<TSearchHit> Search(const TSearchQuery &query, int limit) override;
    std::vector<TSearchHit> SearchFiles(const TSearchQuery &query, int limit) override;
    bool FileMatches(const TSearchQuery &query, const std::string &path) override;

private:
    class TStatement;
    class TPageTexts;
    // A fact's row from the statement's columns first to first + 6 (field, value, currency, page, box, term, confidence).
    static TFactRow FactRowAt(TStatement &rows, int first);
    void Exec(const char *sql);
    [[noreturn]] void Fail(int code, const std::string &doing);
    // The version the database says it has; reads only.
    TStoredSchema StoredSchema();
    // Makes the tables, or brings an older index's up to date, in one transaction.
    void UpdateTables();
    // Packs the texts of the pages written before runs into runs, file by file; whether there were any.
    bool PackOlderPages();
    // Stores the pages in runs, with their full-text rows.
    void InsertPages(std::int64_t fileId, std::span<const TPageText> pages);
    // One page's row, its text in the run given, and its full-text row.
    void InsertPageRow(std::int64_t fileId, const TPageText &page, std::int64_t run);
    const char *RunColumn() const;
    void DeletePages(std::int64_t fileId);
    // Deletes a full-text row by the text it was made of.
    void DeleteFtsRow(std::int64_t row, std::string_view text);
    // The word list's counts brought up to the rows written and deleted since the last call.
    void StoreWordCounts();
    // What the word list answers, read from this index.
    TWordList WordList();
    // The query's expression with its prefixes written out from the word list.
    TExpandedExpression Expanded(const TSearchQuery &query);
    // The files that have the facts of a query without words, newest document date first.
    std::vector<TSearchHit> FilesByFacts(const TSearchQuery &query, int limit);

    struct TCloser {
        void operator()(sqlite3 *db) const;
    };
    // Closed also when the constructor raises.
    std::unique_ptr<sqlite3, TCloser> owner_;
    sqlite3 *db_ = nullptr;
    // Whether it has the facts table (a reader may meet an index of a version before).
    bool facts_ = false;
    TSQLiteBusyWait busyWait_;
    // Whether it has the word list; what a write changed in it, until stored.
    bool wordList_ = false;
    TWordCountChanges wordChanges_;
    // Whether the pages' texts are kept in runs (from version 9 on).
    bool runs_ = false;
};

}  // namespace search
