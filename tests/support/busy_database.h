#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

// An SQLite database held busy as another program may hold it: a connection with a write
// transaction open that keeps the file locked (exclusive locking, so even a reader of a database
// with a write-ahead log waits for it) until Release or the end of the object.
class BusyDatabase {
public:
    explicit BusyDatabase(const std::filesystem::path &file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE held(x)", nullptr, nullptr,
                         nullptr) != SQLITE_OK) {
            const std::string why = sqlite3_errmsg(db_);
            Release();
            throw std::runtime_error("cannot hold " + file.string() + ": " + why);
        }
    }
    ~BusyDatabase() { Release(); }
    BusyDatabase(const BusyDatabase &) = delete;
    BusyDatabase &operator=(const BusyDatabase &) = delete;

    // Ends the transaction unwritten and lets the file go.
    void Release() {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

private:
    sqlite3 *db_ = nullptr;
};

}  // namespace testsupport
