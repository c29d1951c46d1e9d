#pragma once

#include <chrono>
#include <stop_token>

struct sqlite3;

namespace search {

// How a connection waits for a database another one keeps busy. Without a stop token: SQLite's own
// busy timeout, as the indexer and the command line have it. With one (the search field's worker):
// a wait that looks again every few milliseconds on the program's clock and ends once the stop is
// asked for or the bound has passed, and a running statement that is interrupted once the stop is
// asked for.
class TSQLiteBusyWait {
public:
    explicit TSQLiteBusyWait(std::stop_token stop) : stop_(std::move(stop)) {}
    TSQLiteBusyWait(const TSQLiteBusyWait &) = delete;
    TSQLiteBusyWait &operator=(const TSQLiteBusyWait &) = delete;

    // Sets the wait on db for at most busyTimeoutMs; the object must outlive db's use.
    void Install(sqlite3 *db, int busyTimeoutMs);

private:
    static int OnBusy(void *self, int count);
    static int OnProgress(void *self);

    std::stop_token stop_;
    int busyTimeoutMs_ = 0;
    std::chrono::steady_clock::time_point busySince_;  // of the wait under way
};

}  // namespace search
