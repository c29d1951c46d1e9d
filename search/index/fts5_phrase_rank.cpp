#include "search/index/fts5_phrase_rank.h"

#include <sqlite3.h>

namespace search {

namespace {

// SQLite's own BM25 parameters.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

fts5_api *fts5Of(sqlite3 *db) {
    fts5_api *api = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    return api;
}

// Every step as SQLite's BM25 takes it (the row's size and the mean size from the same calls, the
// instances summed with weight 1), so that two rows compare as they do there.
void phraseRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int, sqlite3_value **) {
    sqlite3_int64 rows = 0, tokens = 0;
    int instances = 0, size = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc == SQLITE_OK)
        rc = api->xInstCount(fts, &instances);
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(fts, -1, &size);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    const double meanSize = double(tokens) / double(rows);
    double frequency = 0;
    for (int i = 0; i < instances; ++i)
        frequency += 1.0;
    const double score = (frequency * (kK1 + 1.0)) / (frequency + kK1 * (1 - kB + kB * double(size) / meanSize));
    sqlite3_result_double(ctx, -1.0 * score);
}

}  // namespace

bool RegisterPhraseRank(sqlite3 *db) {
    fts5_api *api = fts5Of(db);
    return api && api->xCreateFunction(api, "orvik_phrase_rank", nullptr, phraseRank, nullptr) == SQLITE_OK;
}

}  // namespace search
