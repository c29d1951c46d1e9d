#include "search/index/sqlite_busy_wait.h"

#include "platform/clock.h"

#include <sqlite3.h>

#include <algorithm>

namespace search {
namespace {

// A wait that may be called off looks again this often.
constexpr std::chrono::milliseconds kBusyStep{10};
// A statement asks whether it should stop after this many of its steps (a fraction of a millisecond).
constexpr int kStepsBetweenStopChecks = 1000;

}  // namespace

void TSQLiteBusyWait::Install(sqlite3 *db, int busyTimeoutMs) {
    if (!stop_.stop_possible()) {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        return;
    }
    busyTimeoutMs_ = busyTimeoutMs;
    sqlite3_busy_handler(db, &TSQLiteBusyWait::OnBusy, this);
    sqlite3_progress_handler(db, kStepsBetweenStopChecks, &TSQLiteBusyWait::OnProgress, this);
}

int TSQLiteBusyWait::OnBusy(void *self, int count) {
    auto &wait = *static_cast<TSQLiteBusyWait *>(self);
    const platform::Clock::TimePoint now = platform::clock().now();
    if (count == 0)
        wait.busySince_ = now;
    const auto left = std::chrono::milliseconds(wait.busyTimeoutMs_) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(now - wait.busySince_);
    if (wait.stop_.stop_requested() || left <= std::chrono::milliseconds::zero())
        return 0;
    platform::clock().sleep(std::min<platform::Clock::Duration>(kBusyStep, left));
    return 1;
}

int TSQLiteBusyWait::OnProgress(void *self) {
    return static_cast<TSQLiteBusyWait *>(self)->stop_.stop_requested() ? 1 : 0;
}

}  // namespace search
