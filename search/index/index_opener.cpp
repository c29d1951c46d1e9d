/*
 * Chooses the backend for reading. A given file always means the embedded SQLite index. With no
 * file, the search settings decide: a named database gives the shared server index limited to the
 * settings' roots, otherwise the embedded index in its default place is used.
 */
#include "search/index/index_opener.h"

#include "facts/fact_corrections.h"

#include "search/index/index_location.h"
#include "search/index/pg_search_index.h"
#include "search/index/search_settings.h"
#include "search/index/shared_search_index.h"
#include "search/index/sqlite_search_index.h"

#include <utility>

namespace search {

std::unique_ptr<TSearchIndex> OpenIndexForReading(const std::filesystem::path &file, int busyTimeoutMs, std::stop_token stop) {
    if (file.empty()) {
        TSearchSettings settings = LoadSearchSettings(SearchSettingsFile());
        // An empty database name in the settings falls through to the default embedded file.
        if (!settings.database.empty())
            return std::make_unique<TSharedSearchIndex>(
                std::make_unique<TPgSearchIndex>(settings.database, settings.password, TPgSearchIndex::TMode::Read),
                std::move(settings.roots));
    }
    return std::make_unique<TSQLiteSearchIndex>(file.empty() ? DefaultIndexFile() : file,
                                                TSQLiteSearchIndex::TMode::Read, busyTimeoutMs, std::move(stop));
}

std::filesystem::path CorrectionsFileOf(const std::filesystem::path &file) {
    // An empty path resolves to the default embedded file, so the corrections sit beside it.
    return facts::CorrectionsFileBeside(file.empty() ? DefaultIndexFile() : file);
}

}  // namespace search
