#pragma once

#include "search/index/packed_page_text.h"
#include "search/index/page_runs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace searchtest {

// An embedded index written by this version, laid out as the versions before runs left it: each
// page's text packed in its own row, no run column, no table of runs. What a test of an older
// version's index starts from.
inline void LayOutPagesBeforeRuns(const std::filesystem::path &db) {
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt *read = nullptr, *write = nullptr;
    sqlite3_prepare_v2(raw, "SELECT p.id, p.page, r.text FROM pages p JOIN page_runs r ON r.id = p.run", -1, &read, nullptr);
    sqlite3_prepare_v2(raw, "UPDATE pages SET text = ?1 WHERE id = ?2", -1, &write, nullptr);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    while (read && write && sqlite3_step(read) == SQLITE_ROW) {
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(read, 2));
        const auto run = search::UnpackPageRun(std::string(blob, static_cast<std::size_t>(sqlite3_column_bytes(read, 2))));
        ASSERT_TRUE(run);
        for (const search::TPageText &p : *run)
            if (p.page == sqlite3_column_int(read, 1)) {
                const std::string packed = search::PackPageText(p.text);
                sqlite3_bind_blob(write, 1, packed.data(), static_cast<int>(packed.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(write, 2, sqlite3_column_int64(read, 0));
                EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
                sqlite3_reset(write);
            }
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, "ALTER TABLE pages DROP COLUMN run; DROP TABLE page_runs; COMMIT", nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
}

}  // namespace searchtest
