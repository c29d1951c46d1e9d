#include "renderserver/thumbnail_workers.h"

#include "pdf/base/worker_pool.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace renderserver {

std::size_t ResidentBytes() {
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
    std::fclose(statm);
    return read ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

namespace {

// The run's count of thumbnails in progress; a worker that the memory holds back waits for one of
// them to end.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
    bool over = false;  // take gave nothing: no worker starts another
};

// One thumbnail ended; after a failure no other starts.
void finish(Running &running, bool failed) {
    std::lock_guard lock(running.mutex);
    --running.count;
    running.over = running.over || failed;
    running.ended.notify_all();
}

}  // namespace

void MakeThumbnails(pdf::TWorkerPool &pool, const std::function<std::optional<foundation::TStreamStorage>()> &take,
                    const std::function<void(const foundation::TStreamStorage &job)> &make,
                    const ThumbnailMemory &memory) {
    const auto inUse = memory.inUse ? memory.inUse : ResidentBytes;
    Running running;
    const auto serve = [&] {
        for (;;) {
            std::optional<foundation::TStreamStorage> job;
            {
                std::unique_lock lock(running.mutex);
                // Checked before every start, so memory the running ones have grown to counts.
                running.ended.wait(lock, [&] {
                    return running.over || running.count == 0 ||
                           inUse() + memory.reserve * static_cast<std::size_t>(running.count + 1) <= memory.cap;
                });
                if (running.over)
                    return;
                job = take();
                if (!job) {
                    running.over = true;
                    running.ended.notify_all();
                    return;
                }
                ++running.count;
            }
            bool failed = true;
            try {
                make(*job);
                failed = false;
            } catch (...) {
                finish(running, failed);
                throw;
            }
            finish(running, failed);
        }
    };
    pool.Run([&](int) { serve(); }, serve);
}

}  // namespace renderserver
