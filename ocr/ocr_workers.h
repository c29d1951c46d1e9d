#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ocr/page_recognition.h"

// Pages recognised on worker threads while the caller goes on (a feeder keeps scanning): at most
// min(cores, 2) threads, each with its own engines (Tesseract itself on one thread each: see
// RestartWithOneOpenMPThread).
namespace ocr {

class TOcrWorkers {
public:
    // threads 0: DefaultThreads().
    explicit TOcrWorkers(TOcrOptions options, int threads = 0);
    // Drops the pages still waiting (their futures report a broken promise) and waits for the
    // pages being recognised.
    ~TOcrWorkers();
    TOcrWorkers(const TOcrWorkers &) = delete;
    TOcrWorkers &operator=(const TOcrWorkers &) = delete;

    static int DefaultThreads();
    int Threads() const { return static_cast<int>(threads_.size()); }

    // The page's result, in the order asked for by whoever waits on the futures.
    std::future<TOcrPage> Submit(platform::Dib page);

private:
    struct TJob {
        platform::Dib Page;
        std::promise<TOcrPage> Result;
    };
    void Run();

    TOcrOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TJob> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace ocr
