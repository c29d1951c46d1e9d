#include "search/index/fts5_phrase_rank.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// What a query's rank needs of the whole index, found at its first row and kept for the others.
struct TQueryRankData {
    double meanSize = 0;
    std::vector<double> idf;       // per term
    std::vector<int> termOfPhrase;
};

// Numbers separated by blanks.
template <typename T>
std::vector<T> numbersOf(sqlite3_value *value) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const std::string_view s = text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : "";
    std::vector<T> out;
    for (std::size_t at = 0; at < s.size();) {
        T n{};
        const auto [end, ec] = std::from_chars(s.data() + at, s.data() + s.size(), n);
        if (ec != std::errc())
            return {};
        out.push_back(n);
        at = static_cast<std::size_t>(end - s.data()) + 1;
    }
    return out;
}

// Every step as SQLite's BM25 takes it (the row's size and the mean size from the same calls, the
// instances summed with weight 1), so that two rows compare as they do there.
int rankOf(const Fts5ExtensionApi *api, Fts5Context *fts, const TQueryRankData &data, double &score) {
    int instances = 0, size = 0;
    int rc = api->xInstCount(fts, &instances);
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(fts, -1, &size);
    std::vector<double> frequency(data.idf.size(), 0.0);
    // One term: every instance is one of its phrases.
    if (frequency.size() == 1)
        frequency[0] = instances;
    for (int i = 0; i < instances && rc == SQLITE_OK && frequency.size() > 1; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        const std::size_t p = static_cast<std::size_t>(phrase);
        if (p < data.termOfPhrase.size())
            frequency[static_cast<std::size_t>(data.termOfPhrase[p])] += 1.0;
    }
    score = 0;
    for (std::size_t t = 0; t < frequency.size(); ++t)
        score += data.idf[t] * (frequency[t] * (kK1 + 1.0)) /
                 (frequency[t] + kK1 * (1 - kB + kB * double(size) / data.meanSize));
    return rc;
}

int meanSizeOf(const Fts5ExtensionApi *api, Fts5Context *fts, double &meanSize, sqlite3_int64 &rows) {
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    meanSize = double(tokens) / double(rows);
    return rc;
}

void phraseRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int, sqlite3_value **) {
    TQueryRankData data{0, {1.0}, {}};
    sqlite3_int64 rows = 0;
    int rc = meanSizeOf(api, fts, data.meanSize, rows);
    double score = 0;
    if (rc == SQLITE_OK)
        rc = rankOf(api, fts, data, score);
    if (rc != SQLITE_OK)
        return sqlite3_result_error_code(ctx, rc);
    sqlite3_result_double(ctx, -1.0 * score);
}

// The query's data from the arguments; nullptr when they do not fit the expression.
TQueryRankData *queryRankData(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_value **args) {
    auto data = std::make_unique<TQueryRankData>();
    sqlite3_int64 rows = 0;
    if (meanSizeOf(api, fts, data->meanSize, rows) != SQLITE_OK)
        return nullptr;
    const std::vector<sqlite3_int64> termRows = numbersOf<sqlite3_int64>(args[0]);
    data->termOfPhrase = numbersOf<int>(args[1]);
    if (termRows.empty() || static_cast<int>(data->termOfPhrase.size()) != api->xPhraseCount(fts))
        return nullptr;
    for (int t : data->termOfPhrase)
        if (t < 0 || static_cast<std::size_t>(t) >= termRows.size())
            return nullptr;
    // A term the list cannot count (a prefix of many words) is given as on more rows than there are.
    for (const sqlite3_int64 n : termRows) {
        const double hits = double(std::clamp<sqlite3_int64>(n, 0, rows));
        const double idf = std::log((double(rows) - hits + 0.5) / (hits + 0.5));
        data->idf.push_back(termRows.size() == 1 ? 1.0 : idf <= 0.0 ? 1e-6 : idf);
    }
    TQueryRankData *kept = data.get();
    if (api->xSetAuxdata(fts, data.release(), [](void *p) { delete static_cast<TQueryRankData *>(p); }) != SQLITE_OK)
        return nullptr;
    return kept;
}

void expandedRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int argc, sqlite3_value **args) {
    if (argc != 2)
        return sqlite3_result_error(ctx, "orvik_rank: zwei Argumente erwartet", -1);
    auto *data = static_cast<TQueryRankData *>(api->xGetAuxdata(fts, 0));
    if (!data)
        data = queryRankData(api, fts, args);
    if (!data)
        return sqlite3_result_error(ctx, "orvik_rank: Argumente passen nicht zur Suche", -1);
    double score = 0;
    if (const int rc = rankOf(api, fts, *data, score); rc != SQLITE_OK)
        return sqlite3_result_error_code(ctx, rc);
    sqlite3_result_double(ctx, -1.0 * score);
}

}  // namespace

bool RegisterPhraseRank(sqlite3 *db) {
    fts5_api *api = fts5Of(db);
    return api && api->xCreateFunction(api, "orvik_phrase_rank", nullptr, phraseRank, nullptr) == SQLITE_OK &&
           api->xCreateFunction(api, "orvik_rank", nullptr, expandedRank, nullptr) == SQLITE_OK;
}

}  // namespace search
